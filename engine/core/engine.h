#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace ironshift {

// An engine module that takes part in the frame (physics, animation, input,
// rendering...). The engine calls each stage on every system in the order the
// systems were added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // 2. Poll devices or the script; dispatch pointer events.
  virtual void OnInput() {}
  // 4. After FixedUpdate in each physics step: step the world, send contacts.
  virtual void OnFixedStep(float step) { (void)step; }
  // 6. Animation.
  virtual void OnAnimate(float deltaTime) { (void)deltaTime; }
  // 8. Particles and tweens.
  virtual void OnAdvance() {}
  // 9. Draw; then OnGUI hooks run; then OnAfterGUI.
  virtual void OnRender() {}
  // Before each behaviour's OnGUI, so one behaviour's drawing state (colour,
  // rotation, groups) never leaks into the next.
  virtual void OnBeforeGUIHook() {}
  virtual void OnAfterGUI() {}
  // 10. After destruction and scene loads.
  virtual void OnEndOfFrame() {}
  // A scene is about to be unloaded (its objects are still there).
  virtual void OnSceneUnloading(Scene& scene) { (void)scene; }
};

struct EngineConfig {
  bool headless = true;
  // The frame time of a headless run.
  float fixedFrameTime = 1.0f / 60.0f;
  uint64_t seed = 0;
  // At most this many physics steps in one frame; the rest of the time is dropped.
  int maxPhysicsStepsPerFrame = 20;
  // An asynchronous scene load finishes at the end of the frame after it
  // starts, however long its worker takes: a script then sees the same frames
  // on any machine.
  bool waitForLoads = false;
};

// The one running engine: scenes, the frame, hook lists, timed sequences,
// delayed calls and the systems. Make one to run; destroying it ends the run.
class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool Exists();

  const EngineConfig& config() const { return config_; }

  // One frame with the given unscaled delta (measured when windowed).
  void Frame(float unscaledDelta);
  // One frame of the configured headless frame time.
  void Frame() { Frame(config_.fixedFrameTime); }
  void RunFrames(int count);
  // Frames until that much scaled time has passed (at least one frame).
  void RunSeconds(float scaledSeconds);

  Scene& activeScene() { return *active_; }
  Scene& keptScene() { return *kept_; }
  Scene& assetScene() { return *assets_; }
  // The scene that new objects go into: the one being built, else the active one.
  Scene& constructionScene() { return building_ ? *building_ : *active_; }

  template <class T>
  T* GetSystem() const {
    auto it = systemIndex_.find(std::type_index(typeid(T)));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = s.get();
    systemIndex_[std::type_index(typeid(T))] = raw;
    systems_.push_back(std::move(s));
    return *raw;
  }
  template <class T>
  T& GetOrAddSystem() {
    if (T* s = GetSystem<T>()) return *s;
    return AddSystem<T>();
  }

  // Run once at the end of every frame (the settings store's flush, for one).
  void AddEndOfFrameCallback(std::function<void()> callback);

  // Says, each frame an asynchronous load is in flight, how far it has got:
  // given the worker's own count of jobs done and whether it has finished, it
  // may change both. A recorded session writes them down and its replay gives
  // them back, so the load ends on the same frame. A load said finished waits
  // for the worker.
  using AsyncLoadPacer = std::function<void(int& jobsDone, bool& finished)>;
  void SetAsyncLoadPacer(AsyncLoadPacer pacer) { asyncLoadPacer_ = std::move(pacer); }

  // Logs a caught failure of a hook or callback with object, class and hook.
  static void ReportFailure(const Component* where, const char* hook, const std::exception& e);
  // Runs f, catching and logging what it throws.
  template <class F>
  static bool Guard(const Component* where, const char* hook, F&& f) {
    try {
      f();
      return true;
    } catch (const std::exception& e) {
      ReportFailure(where, hook, e);
      return false;
    }
  }

  int pendingStartCount() const { return static_cast<int>(pendingStart_.size()); }
  std::size_t coroutineCount() const;
  // Scenes made live since the engine started; a reload of the same scene counts.
  uint64_t sceneLoadCount() const { return sceneLoads_; }
  // An asynchronous load is in flight.
  bool loadingAsync() const;

  struct Impl;
  struct PendingLoad;
  Impl& impl() { return *impl_; }
  Scene* buildingScene() const { return building_; }

  // Object life, used by the object model itself: activation, deactivation and
  // destruction. Game code uses SetActive, SetEnabled and Destroy.
  void Activate(GameObject* go);
  void Deactivate(GameObject* go);
  void RefreshActive(GameObject* go);
  void EnableBehaviour(Behaviour* b);
  void DisableBehaviour(Behaviour* b);
  void AwakeAndEnable(Component* c);
  void MarkDestroyed(GameObject* go);
  void MarkDestroyed(Component* c);
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void ProcessDestroyQueue();
  void ProcessSceneLoad();
  void UnloadScene(std::unique_ptr<Scene>& scene);
  void MakeLive(Scene& scene);
  void RunPendingStarts();
  void AddToHookLists(Behaviour* b);
  void RemoveFromHookLists(Behaviour* b);
  bool activationDeferred() const { return deferActivation_ > 0; }
  void RegisterTag(GameObject* go, const std::string& oldTag);
  void UnregisterTag(GameObject* go);
  void LeaveTagList(const std::string& tag, GameObject* go);
  std::vector<GameObject*> TaggedObjects(std::string_view tag) const;
  void RequestSceneLoad(int buildIndex, std::shared_ptr<AsyncOperation> op);
  void ScheduleDestroy(GameObject* go, float delay);
  void ScheduleDestroy(Component* c, float delay);

 private:
  friend class DeferActivation;
  static void CompactHookLists(Impl& impl);
  EngineConfig config_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Scene> active_;
  uint64_t sceneLoads_ = 0;
  AsyncLoadPacer asyncLoadPacer_;
  std::unique_ptr<Scene> kept_;
  std::unique_ptr<Scene> assets_;
  Scene* building_ = nullptr;
  std::vector<Ref<Behaviour>> pendingStart_;
  int deferActivation_ = 0;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unordered_map<std::type_index, EngineSystem*> systemIndex_;
};

// Holds back Awake and OnEnable of objects made in the active scene until the
// scope ends, so a test or a tool can set designer fields first, as a scene
// builder does.
class DeferActivation {
 public:
  DeferActivation();
  ~DeferActivation();
  DeferActivation(const DeferActivation&) = delete;
  DeferActivation& operator=(const DeferActivation&) = delete;
};

}  // namespace ironshift

namespace ironshift {
// Makes Scene.buildIndex, Scene.name and the Time clock reachable by name.
void RegisterEngineGlobals();
}  // namespace ironshift
