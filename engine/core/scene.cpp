/*
 * Holds a scene's objects and root order, and the build list from which scenes are made. Ownership
 * moves between scenes through Release and Adopt, which keep each object's sceneSlot_ equal to its
 * index in objects_, while the root list holds plain pointers and is updated separately.
 * SceneManager finds a scene by index or name and passes load requests to the engine; BuildInto
 * runs the registered builder.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {
struct BuildEntry {
  std::string name;
  SceneBuilder builder;
};
// Created on first use, so a Register call made during static initialisation finds the map ready.
std::map<int, BuildEntry>& BuildList() {
  static std::map<int, BuildEntry> list;
  return list;
}
}  // namespace

Scene::Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  // Free children before parents; the engine has run the hooks already.
  roots_.clear();
  while (!objects_.empty()) objects_.pop_back();
}

std::vector<GameObject*> Scene::rootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (Transform* t : roots_) out.push_back(t->gameObject());
  return out;
}

void Scene::AddLoadJob(std::function<void()> work, std::function<void()> finish) {
  loadJobs_.push_back({std::move(work), std::move(finish)});
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
  object->scene_ = this;
  object->sceneSlot_ = objects_.size();
  objects_.push_back(std::move(object));
}

// Takes an object out in constant time by moving the last one into its place, so objects_ does not
// keep its order. Releasing A from [A, B, C] leaves [C, B], and C's slot becomes 0. Returns null
// when this scene does not hold the object.
std::unique_ptr<GameObject> Scene::Release(GameObject* object) {
  std::size_t slot = object->sceneSlot_;
  if (slot >= objects_.size() || objects_[slot].get() != object) return nullptr;
  std::unique_ptr<GameObject> out = std::move(objects_[slot]);
  // For the last object the slot is already empty here, and writing sceneSlot_ through it would
  // dereference null.
  if (slot + 1 != objects_.size()) {
    objects_[slot] = std::move(objects_.back());
    objects_[slot]->sceneSlot_ = slot;
  }
  objects_.pop_back();
  out->scene_ = nullptr;
  return out;
}

int Scene::RootIndex(const Transform* t) const {
  if (!rootIndexValid_) {
    rootIndex_.clear();
    rootIndex_.reserve(roots_.size());
    for (std::size_t i = 0; i < roots_.size(); ++i) rootIndex_.emplace(roots_[i], static_cast<int>(i));
    rootIndexValid_ = true;
  }
  const auto it = rootIndex_.find(t);
  return it == rootIndex_.end() ? -1 : it->second;
}

void Scene::AddRoot(Transform* t, int index) {
  rootIndexValid_ = false;
  // A negative or too large index appends: with three roots, -1 and 3 both mean the end.
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    roots_.push_back(t);
  else
    roots_.insert(roots_.begin() + index, t);
}

void Scene::RemoveRoot(Transform* t) {
  rootIndexValid_ = false;
  std::erase(roots_, t);
}

void Scene::MoveSubtree(GameObject* root, Scene* to, bool asTemplate) {
  // The list grows while it is walked, so it ends up holding the root and all its descendants,
  // parents before children.
  std::vector<GameObject*> subtree{root};
  for (std::size_t i = 0; i < subtree.size(); ++i)
    for (Transform* c : subtree[i]->transform()->children()) subtree.push_back(c->gameObject());
  for (GameObject* go : subtree) {
    // Set before the scene check, since a move within one scene may change the template state
    // alone.
    go->isTemplate_ = asTemplate;
    if (go->scene_ == to) continue;
    std::unique_ptr<GameObject> owned = go->scene_ ? go->scene_->Release(go) : nullptr;
    if (owned) to->Adopt(std::move(owned));
  }
}

void SceneManager::Register(int buildIndex, std::string name, SceneBuilder builder) {
  BuildList()[buildIndex] = {std::move(name), std::move(builder)};
}

void SceneManager::ClearBuildList() { BuildList().clear(); }

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(BuildList().size()); }

// The map is ordered by index, so when two scenes share a name the lower index wins.
int SceneManager::BuildIndexOf(std::string_view name) {
  for (const auto& [index, entry] : BuildList())
    if (entry.name == name) return index;
  return -1;
}

std::string SceneManager::NameOf(int buildIndex) {
  auto it = BuildList().find(buildIndex);
  return it == BuildList().end() ? std::string() : it->second.name;
}

void SceneManager::BuildInto(int buildIndex, Scene& scene) {
  auto it = BuildList().find(buildIndex);
  // An unknown index or an empty builder leaves the scene as it was.
  if (it == BuildList().end() || !it->second.builder) return;
  Engine::Guard(nullptr, "scene build", [&] { it->second.builder(scene); });
}

bool SceneManager::LoadScene(int buildIndex) {
  if (!BuildList().count(buildIndex)) {
    Log::ErrorF("LoadScene: no scene with build index ", buildIndex, " in the build list");
    return false;
  }
  Engine::Current().RequestSceneLoad(buildIndex, nullptr);
  return true;
}

bool SceneManager::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Log::ErrorF("LoadScene: no scene named \"", name, "\" in the build list");
    return false;
  }
  return LoadScene(index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (!BuildList().count(buildIndex)) {
    Log::ErrorF("LoadSceneAsync: no scene with build index ", buildIndex, " in the build list");
    return nullptr;
  }
  // The caller and the engine share this object, so either may let go of it first. A plain load
  // passes null instead.
  auto op = std::make_shared<AsyncOperation>();
  Engine::Current().RequestSceneLoad(buildIndex, op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Log::ErrorF("LoadSceneAsync: no scene named \"", name, "\" in the build list");
    return nullptr;
  }
  return LoadSceneAsync(index);
}

Scene& SceneManager::GetActiveScene() { return Engine::Current().activeScene(); }

}  // namespace ironshift
