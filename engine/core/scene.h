#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ironshift {

class GameObject;
class Transform;

// One loaded scene: it owns its objects (templates included) and keeps its
// root objects in hierarchy order.
class Scene {
 public:
  Scene(int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  // Live scenes run their objects' hooks; a scene being built does not yet.
  bool isLive() const { return live_; }
  const std::vector<Transform*>& roots() const { return roots_; }
  // A root's place in roots() (-1 for a transform that is not one), found in
  // a table kept until the root list next changes.
  int RootIndex(const Transform* t) const;
  std::vector<GameObject*> rootGameObjects() const;
  std::size_t objectCount() const { return objects_.size(); }

  // Work for a scene load: `work` runs on a worker thread during an
  // asynchronous load (inline for a plain one) and must not touch objects;
  // `finish` then runs on the main thread before the scene goes live.
  void AddLoadJob(std::function<void()> work, std::function<void()> finish = {});

 private:
  friend class GameObject;
  friend class Transform;
  friend class Engine;
  friend class SceneManager;
  friend struct InstantiateAccess;
  friend void DontDestroyOnLoad(GameObject*);
  struct LoadJob {
    std::function<void()> work;
    std::function<void()> finish;
  };

  void Adopt(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> Release(GameObject* object);
  void AddRoot(Transform* t, int index = -1);
  void RemoveRoot(Transform* t);
  // Moves an object and its subtree into another scene (or template state).
  static void MoveSubtree(GameObject* root, Scene* to, bool asTemplate);

  int buildIndex_;
  std::string name_;
  bool live_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Transform*> roots_;
  mutable std::unordered_map<const Transform*, int> rootIndex_;
  mutable bool rootIndexValid_ = false;
  std::vector<LoadJob> loadJobs_;
};

// The progress of an asynchronous scene load: 0 to 0.9 while the worker builds,
// 1 once the scene is live.
class AsyncOperation {
 public:
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }

 private:
  friend class Engine;
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> done_{false};
};

using SceneBuilder = std::function<void(Scene&)>;

// The build list and scene loads. A load replaces the loaded scene at the end
// of the frame; the objects kept across loads stay.
class SceneManager {
 public:
  static void Register(int buildIndex, std::string name, SceneBuilder builder);
  static void ClearBuildList();
  static int sceneCountInBuildSettings();
  // -1 when no scene of that name is in the build list.
  static int BuildIndexOf(std::string_view name);
  static std::string NameOf(int buildIndex);

  // False (with a log line) when the scene is not in the build list.
  static bool LoadScene(int buildIndex);
  static bool LoadScene(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static Scene& GetActiveScene();

  // Runs the builder of a build index into a scene (the engine's loader uses it).
  static void BuildInto(int buildIndex, Scene& scene);
};

}  // namespace ironshift
