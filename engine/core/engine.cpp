/*
 * Drives the running engine. Each frame advances the clock, calls behaviours' hooks and the
 * systems in a set sequence, and leaves destruction and scene loads to the end, so objects marked
 * during a frame stay in memory until its hooks have run. Behaviours move from activation through
 * Awake and OnEnable to a pending-start queue, and join the per-frame hook lists only after Start.
 * Hook lists, destroy queues, tags and load requests live in the shared Impl, while flags and
 * slots on the objects record where each one stands. Hooks can change the very lists being walked,
 * so most loops here work on copies, swapped-out batches or indexes.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/engine_impl.h"

namespace ironshift {
namespace {
// The constructor sets this and the destructor clears it as its last step, so hooks that run
// during teardown can still call Current().
Engine* current = nullptr;
}  // namespace

namespace {
// Runs every behaviour of a hook list, skipping those not yet started.
template <class F>
void Walk(Engine::Impl& impl, int list, const char* hookName, F&& call) {
  HookList& l = impl.lists[list];
  ++impl.walking;
  // The count is fixed before the walk, so a behaviour that a hook adds is first called in the
  // next walk. Items are read by index because such an addition may reallocate the vector.
  const std::size_t count = l.items.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = l.items[i];
    // A null is the hole left by RemoveFromHookLists, possibly made earlier in this same walk.
    if (!b) continue;
    try {
      call(b);
    } catch (const std::exception& e) {
      Engine::ReportFailure(b, hookName, e);
    }
  }
  --impl.walking;
}

}  // namespace

Engine::Engine(EngineConfig config) : config_(config), impl_(std::make_unique<Impl>()) {
  // Thrown before current is set. A constructor that throws gets no destructor call, so the engine
  // already running stays registered.
  if (current) throw std::logic_error("an engine is already running");
  current = this;
  Time::Reset();
  Random::InitState(config.seed);
  active_ = std::make_unique<Scene>(-1, "");
  active_->live_ = true;
  kept_ = std::make_unique<Scene>(-1, "DontDestroyOnLoad");
  kept_->live_ = true;
  // Unlike the other two scenes this one is not set live, so RefreshActive finds its root objects
  // inactive and they get no Awake.
  assets_ = std::make_unique<Scene>(-1, "Assets");
}

Engine::~Engine() {
  // The worker reads the jobs of the loading scene, so it must end before that scene is unloaded
  // below.
  if (impl_->worker.joinable()) impl_->worker.join();
  impl_->coroutines.Clear();
  impl_->invokes.Clear();
  if (impl_->loading) UnloadScene(impl_->loading);
  UnloadScene(active_);
  UnloadScene(kept_);
  UnloadScene(assets_);
  // Systems go after the scenes, because UnloadScene notifies every system.
  systems_.clear();
  systemIndex_.clear();
  current = nullptr;
}

Engine& Engine::Current() {
  if (!current) throw std::logic_error("no engine is running");
  return *current;
}

bool Engine::Exists() { return current != nullptr; }

std::size_t Engine::coroutineCount() const { return impl_->coroutines.size(); }

void Engine::AddEndOfFrameCallback(std::function<void()> callback) {
  impl_->endOfFrame.push_back(std::move(callback));
}

// A null component is allowed and gives a message without class and object, as for end-of-frame
// callbacks and scene load jobs.
void Engine::ReportFailure(const Component* where, const char* hook, const std::exception& e) {
  std::string kind = dynamic_cast<const MissingReferenceError*>(&e) ? "missing reference" : "failure";
  if (where)
    Log::ErrorF(kind, " in ", hook, " of ", where->type().name, " on '", where->gameObject()->name, "': ", e.what());
  else
    Log::ErrorF(kind, " in ", hook, ": ", e.what());
}

// ---------------------------------------------------------------------------
// The frame

void Engine::Frame(float unscaledDelta) {
  Impl& impl = *impl_;
  // 1. Time.
  float unscaled = std::clamp(unscaledDelta, 0.0f, Time::maximumDeltaTime);
  // Written as a test that NaN fails too.
  const float scale = Time::timeScale > 0.0f ? std::min(Time::timeScale, Time::kMaxTimeScale) : 0.0f;
  float scaled = unscaled * scale;
  ++Time::frameCount;
  Time::unscaledDeltaTime = unscaled;
  Time::deltaTime = scaled;
  Time::unscaledTimeAsDouble += unscaled;
  Time::timeAsDouble += scaled;
  Time::unscaledTime = static_cast<float>(Time::unscaledTimeAsDouble);
  Time::realtimeSinceStartup = Time::unscaledTime;
  Time::time = static_cast<float>(Time::timeAsDouble);

  // 2. Input.
  for (auto& s : systems_) s->OnInput();

  // 3. Pending starts.
  RunPendingStarts();

  // 4. Physics steps.
  impl.fixedAccumulator += scaled;
  // Scaled time collects in the accumulator and is spent in whole steps. With a step of 0.02 and
  // 0.05 collected, two steps run and 0.01 carries over to the next frame.
  const double step = Time::fixedDeltaTime;
  int steps = 0;
  // The small tolerance lets a step run when rounding leaves the sum just short of it. That can
  // push the accumulator slightly below zero, which is reset after the loop. A step of zero or
  // less skips the loop, which would otherwise not end.
  while (step > 0 && impl.fixedAccumulator >= step - 1e-7) {
    // Reached only when another step is still due. With a limit of 20, a step of 0.02 and 0.5
    // collected, 0.4 is simulated and the last 0.1 is dropped, so a slow frame does not burden the
    // following ones.
    if (steps == config_.maxPhysicsStepsPerFrame) {
      impl.fixedAccumulator = 0.0;
      break;
    }
    impl.fixedAccumulator -= step;
    ++steps;
    Time::inFixedTimeStep = true;
    // Code that reads deltaTime inside a physics step sees the step length. The frame's own value
    // is put back after each step, before Update and animation read it.
    Time::deltaTime = Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    Walk(impl, kListFixedUpdate, "FixedUpdate", [](Behaviour* b) { b->FixedUpdate(); });
    for (auto& s : systems_) s->OnFixedStep(Time::fixedDeltaTime);
    impl.coroutines.ResumeFixedWaits();
    Time::inFixedTimeStep = false;
    Time::deltaTime = scaled;
  }
  if (impl.fixedAccumulator < 0) impl.fixedAccumulator = 0;

  // 5. Update, delayed calls, timed sequences.
  Walk(impl, kListUpdate, "Update", [](Behaviour* b) { b->Update(); });
  impl.invokes.RunDue();
  impl.coroutines.ResumeFrameWaits();

  // 6. Animation.
  for (auto& s : systems_) s->OnAnimate(Time::deltaTime);

  // 7. LateUpdate.
  Walk(impl, kListLateUpdate, "LateUpdate", [](Behaviour* b) { b->LateUpdate(); });

  // 8. Particles and tweens.
  for (auto& s : systems_) s->OnAdvance();

  // 9. Render and the GUI pass.
  for (auto& s : systems_) s->OnRender();
  Walk(impl, kListGUI, "OnGUI", [this](Behaviour* b) {
    for (auto& s : systems_) s->OnBeforeGUIHook();
    b->OnGUI();
  });
  for (auto& s : systems_) s->OnAfterGUI();

  // 10. End of frame.
  for (std::size_t i = 0; i < impl.delayedDestroys.size();) {
    if (impl.delayedDestroys[i].due <= Time::timeAsDouble + 1e-9) {
      Object* o = impl.delayedDestroys[i].target.Resolve();
      impl.delayedDestroys.erase(impl.delayedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
      // At most one of these casts succeeds, and a null target fails both, so its entry is simply
      // dropped.
      if (auto* go = dynamic_cast<GameObject*>(o)) MarkDestroyed(go);
      if (auto* c = dynamic_cast<Component*>(o)) MarkDestroyed(c);
    } else {
      ++i;
    }
  }
  ProcessDestroyQueue();
  ProcessSceneLoad();
  // Runs after destruction and scene loads, so the holes they made are closed before the next
  // frame walks the lists.
  CompactHookLists(impl);
  for (auto& s : systems_) s->OnEndOfFrame();
  for (auto& callback : impl.endOfFrame) Engine::Guard(nullptr, "end of frame", callback);
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void Engine::RunSeconds(float scaledSeconds) {
  // The margin avoids an extra frame when rounding leaves the clock just short of the target. For
  // 0.1 seconds at 1/60 per frame and time scale 1, six frames run.
  const double end = Time::timeAsDouble + scaledSeconds - 1e-7;
  do {
    // At a time scale of zero the clock would never reach the end, so the loop stops after the
    // current frame.
    Frame();
  } while (Time::timeAsDouble < end && Time::timeScale > 0.0f);
}

// ---------------------------------------------------------------------------
// Hook lists

void Engine::CompactHookLists(Impl& impl) {
  // Moving items during a walk would make it skip or repeat behaviours, so the holes wait for a
  // later call.
  if (impl.walking > 0) return;
  for (int id = 0; id < kListCount; ++id) {
    HookList& l = impl.lists[id];
    if (l.holes == 0) continue;
    std::size_t out = 0;
    for (std::size_t i = 0; i < l.items.size(); ++i) {
      Behaviour* b = l.items[i];
      if (!b) continue;
      // Survivors slide down in order and their stored slots follow. From A, hole, C the list
      // becomes A, C, and C's slot changes from 2 to 1; a stale slot would make a later removal
      // blank another behaviour.
      l.items[out] = b;
      b->listSlots_[id] = static_cast<int32_t>(out);
      ++out;
    }
    l.items.resize(out);
    l.holes = 0;
  }
}

void Engine::AddToHookLists(Behaviour* b) {
  uint32_t hooks = b->type().hooks;
  for (int id = 0; id < kListCount; ++id) {
    // A slot of -1 means the behaviour is not in that list. Testing it makes a repeated add
    // harmless, which RunPendingStarts relies on.
    if (!(hooks & kListHooks[id]) || b->listSlots_[id] >= 0) continue;
    HookList& l = impl_->lists[id];
    b->listSlots_[id] = static_cast<int32_t>(l.items.size());
    l.items.push_back(b);
  }
}

void Engine::RemoveFromHookLists(Behaviour* b) {
  for (int id = 0; id < kListCount; ++id) {
    int32_t slot = b->listSlots_[id];
    if (slot < 0) continue;
    HookList& l = impl_->lists[id];
    // The entry is blanked rather than erased, so the slots of other behaviours and the index of a
    // running walk stay valid.
    l.items[static_cast<std::size_t>(slot)] = nullptr;
    ++l.holes;
    b->listSlots_[id] = -1;
  }
  // Holes are closed once a frame, not per removal: tearing down a scene
  // would otherwise cost the square of its behaviours.
}

// ---------------------------------------------------------------------------
// Activation

void Engine::RefreshActive(GameObject* go) {
  // A child follows its parent's state. Only a root looks at its scene and at deferred activation,
  // so holding back the roots holds back everything below them.
  bool parentActive = go->transform_->parent_ ? go->transform_->parent_->gameObject()->activeInHierarchy_
                                              : (go->scene_ && go->scene_->live_ && !activationDeferred());
  bool should = go->activeSelf_ && !go->isTemplate_ && !go->destroyMarked_ && parentActive;
  // Calling this again without a change does nothing, so callers may refresh freely after altering
  // any of the inputs.
  if (should == go->activeInHierarchy_) return;
  if (should)
    Activate(go);
  else
    Deactivate(go);
}

void Engine::Activate(GameObject* go) {
  go->activeInHierarchy_ = true;
  // Awake or OnEnable may add components, so the size is read again on each pass, and the loop
  // stops if a hook deactivates this object.
  for (std::size_t i = 0; i < go->components_.size() && go->activeInHierarchy_; ++i)
    AwakeAndEnable(go->components_[i].get());
  if (!go->activeInHierarchy_) return;
  // Hooks of one child may reparent others, so the loop uses a copy and skips those that have
  // since left this parent.
  std::vector<Transform*> children = go->transform_->children_;
  for (Transform* child : children)
    if (child->parent_ == go->transform_) RefreshActive(child->gameObject());
}

void Engine::Deactivate(GameObject* go) {
  go->activeInHierarchy_ = false;
  for (std::size_t i = 0; i < go->components_.size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(go->components_[i].get());
    if (!b) continue;
    DisableBehaviour(b);
    // Coroutines stop when the object is deactivated, whereas DisableBehaviour alone leaves them
    // running. Delayed calls are not cancelled here, only on destruction.
    impl_->coroutines.StopAll(b);
  }
  std::vector<Transform*> children = go->transform_->children_;
  for (Transform* child : children)
    if (child->parent_ == go->transform_) RefreshActive(child->gameObject());
}

void Engine::AwakeAndEnable(Component* c) {
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b || c->destroyMarked_) return;
  if (!b->awoken_) {
    // Set before the call, so Awake runs at most once even if it throws or causes this object to
    // be activated again.
    b->awoken_ = true;
    if (b->HasHook(kHookAwake)) Guard(b, "Awake", [b] { b->Awake(); });
  }
  // Tested after Awake, which may have disabled the behaviour or deactivated its object. Awake
  // also runs for a disabled behaviour on an active object, but OnEnable does not.
  if (b->enabled_ && c->gameObject()->activeInHierarchy_) EnableBehaviour(b);
}

void Engine::EnableBehaviour(Behaviour* b) {
  if (b->running_) return;
  // Set before OnEnable, so a nested enable returns at once and OnEnable may itself disable the
  // behaviour.
  b->running_ = true;
  // A behaviour joins the per-frame hooks once it has started, so the loops
  // that call them need no test.
  if (b->started_)
    AddToHookLists(b);
  else
    pendingStart_.emplace_back(b);
  if (b->HasHook(kHookOnEnable)) Guard(b, "OnEnable", [b] { b->OnEnable(); });
}

void Engine::DisableBehaviour(Behaviour* b) {
  if (!b->running_) return;
  b->running_ = false;
  // Leaves the lists before OnDisable runs, so a walk in progress will not reach this behaviour
  // afterwards.
  RemoveFromHookLists(b);
  if (b->HasHook(kHookOnDisable)) Guard(b, "OnDisable", [b] { b->OnDisable(); });
}

void Engine::RunPendingStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Ref<Behaviour>> batch;
    // Behaviours enabled by a Start go into the emptied queue and are started by the next turn of
    // the outer loop, within this same call.
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
      Behaviour* b = ref.get();
      // Enabling, disabling and enabling again before the first start queues a behaviour twice,
      // and the started test drops the second entry. One that is disabled by now is skipped
      // unstarted and is queued again when next enabled.
      if (!b || b->started_ || !b->running_) continue;
      b->started_ = true;
      if (b->HasHook(kHookStart)) Guard(b, "Start", [b] { b->Start(); });
      // Start may have disabled the behaviour, which then must stay out of the lists. If Start
      // disabled and enabled it again, EnableBehaviour has already added it and this call changes
      // nothing.
      if (b->running_) AddToHookLists(b);
    }
  }
}

void Engine::MakeLive(Scene& scene) {
  scene.live_ = true;
  // Awake and OnEnable may add, reparent or move roots, so a copy is walked and each entry is
  // checked to still be a root of this scene.
  std::vector<Transform*> roots = scene.roots_;
  for (Transform* r : roots)
    if (r->parent_ == nullptr && r->gameObject()->scene_ == &scene) RefreshActive(r->gameObject());
}

DeferActivation::DeferActivation() { ++Engine::Current().deferActivation_; }

DeferActivation::~DeferActivation() {
  Engine& e = Engine::Current();
  // Scopes may nest, and only the end of the outermost one activates. Roots that are already
  // active are left as they are.
  if (--e.deferActivation_ == 0) e.MakeLive(e.activeScene());
}

// ---------------------------------------------------------------------------
// Tags

// Each object knows its place in its tag's list, so leaving it is O(1);
// queries sort by hierarchy order, so the list's own order does not matter.
void Engine::LeaveTagList(const std::string& tag, GameObject* go) {
  auto it = impl_->tags.find(tag);
  if (it == impl_->tags.end()) return;
  std::vector<GameObject*>& list = it->second;
  std::size_t slot = go->tagSlot_;
  // Covers an object that is not in this list, whose slot is out of range or belongs to another
  // object.
  if (slot >= list.size() || list[slot] != go) return;
  // The last object fills the gap. When A leaves A, B, C the list becomes C, B and C's slot
  // becomes 0. If the leaving object is itself the last, it is written onto itself, so its slot
  // must be cleared only after this.
  list[slot] = list.back();
  list[slot]->tagSlot_ = slot;
  list.pop_back();
  go->tagSlot_ = SIZE_MAX;
}

// The object's tag must already hold the new value, since the old one is passed in only to find
// the list to leave.
void Engine::RegisterTag(GameObject* go, const std::string& oldTag) {
  LeaveTagList(oldTag, go);
  auto& list = impl_->tags[go->tag_];
  go->tagSlot_ = list.size();
  list.push_back(go);
}

void Engine::UnregisterTag(GameObject* go) { LeaveTagList(go->tag_, go); }

std::vector<GameObject*> Engine::TaggedObjects(std::string_view tag) const {
  auto it = impl_->tags.find(std::string(tag));
  if (it == impl_->tags.end()) return {};
  // Returns a copy, so a caller may retag or destroy objects while going through it. Objects
  // marked for destruction stay listed until they are actually destroyed.
  return it->second;
}

// ---------------------------------------------------------------------------
// Destruction

void Engine::ScheduleDestroy(GameObject* go, float delay) {
  if (delay <= 0.0f)
    MarkDestroyed(go);
  else
    impl_->delayedDestroys.push_back({go->handle(), Time::timeAsDouble + delay});
}

void Engine::ScheduleDestroy(Component* c, float delay) {
  if (delay <= 0.0f)
    MarkDestroyed(c);
  else
    impl_->delayedDestroys.push_back({c->handle(), Time::timeAsDouble + delay});
}

void Engine::MarkDestroyed(GameObject* go) {
  // A second request is ignored, so an object is queued only once. Marking does not deactivate it;
  // its hooks go on until the queue is processed.
  if (go->destroyMarked_) return;
  go->destroyMarked_ = true;
  impl_->destroyQueue.emplace_back(go);
}

void Engine::MarkDestroyed(Component* c) {
  if (c->destroyMarked_) return;
  if (dynamic_cast<Transform*>(c)) {
    Log::ErrorF("cannot destroy the transform of '", c->gameObject()->name, "'; destroy the object instead");
    return;
  }
  c->destroyMarked_ = true;
  impl_->componentDestroyQueue.emplace_back(c);
}

void Engine::ProcessDestroyQueue() {
  // OnDisable and OnDestroy may mark more objects. Each pass swaps the queues out, so new entries
  // collect separately, and the loop ends once a pass adds nothing.
  while (!impl_->destroyQueue.empty() || !impl_->componentDestroyQueue.empty()) {
    std::vector<Ref<Component>> components;
    components.swap(impl_->componentDestroyQueue);
    for (auto& ref : components)
      if (Component* c = ref.get()) DestroyComponentNow(c);
    std::vector<Ref<GameObject>> objects;
    objects.swap(impl_->destroyQueue);
    for (auto& ref : objects)
      if (GameObject* go = ref.get()) DestroyNow(go);
  }
}

namespace {
// Lists a parent before its children: a chain of A, B, C gives A, B, C. DestroyNow depends on this
// when it frees from the back.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform()->children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

void Engine::DestroyNow(GameObject* go) {
  go->destroyMarked_ = true;
  if (go->activeInHierarchy_) Deactivate(go);
  std::vector<GameObject*> subtree;
  CollectSubtree(go, subtree);
  for (GameObject* o : subtree) {
    o->destroyMarked_ = true;
    if (o->activeInHierarchy_) Deactivate(o);
    for (auto& c : o->components_) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (!b) continue;
      impl_->coroutines.StopAll(b);
      impl_->invokes.Cancel(b);
      // A behaviour that never had Awake gets no OnDestroy, so the two hooks stay paired.
      if (b->awoken_ && b->HasHook(kHookOnDestroy)) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
    }
  }
  // OnDestroy may have reparented things; detach the root from what holds it now.
  Transform* t = go->transform_;
  if (t->parent_) {
    std::erase(t->parent_->children_, t);
    t->parent_ = nullptr;
  } else if (go->scene_ && !go->isTemplate_) {
    go->scene_->RemoveRoot(t);
  }
  // The hierarchy is collected again because the hooks above may have changed it since the first
  // list was made.
  subtree.clear();
  CollectSubtree(go, subtree);
  std::vector<std::unique_ptr<GameObject>> owned;
  for (GameObject* o : subtree) {
    UnregisterTag(o);
    // Ownership passes from the scene to the local list, so nothing is freed until the whole
    // subtree has left its scene and the tag lists.
    if (o->scene_) owned.push_back(o->scene_->Release(o));
  }
  // Children first, so nothing reaches a freed parent.
  while (!owned.empty()) owned.pop_back();
}

void Engine::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    DisableBehaviour(b);
    impl_->coroutines.StopAll(b);
    impl_->invokes.Cancel(b);
    if (b->awoken_ && b->HasHook(kHookOnDestroy)) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
  }
  auto& list = go->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
  if (it != list.end()) {
    // The component is moved out before its entry is erased, so its destructor runs only after the
    // object's list is whole again.
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
  }
}

// ---------------------------------------------------------------------------
// Scene loads

void Engine::RequestSceneLoad(int buildIndex, std::shared_ptr<AsyncOperation> op) {
  impl_->loadRequests.push_back({buildIndex, std::move(op)});
}

void Engine::UnloadScene(std::unique_ptr<Scene>& scene) {
  if (!scene) return;
  for (auto& s : systems_) s->OnSceneUnloading(*scene);
  // With the scene no longer live, refreshing the roots deactivates the whole tree. OnDisable thus
  // runs throughout the scene before the first OnDestroy below.
  scene->live_ = false;
  std::vector<Transform*> roots = scene->roots_;
  for (Transform* r : roots) RefreshActive(r->gameObject());
  for (auto& o : scene->objects_)
    for (auto& c : o->components_) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (!b) continue;
      impl_->coroutines.StopAll(b);
      impl_->invokes.Cancel(b);
      if (b->awoken_ && b->HasHook(kHookOnDestroy)) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
    }
  // A separate pass after the hooks, so an OnDestroy can still find other objects of the scene by
  // tag.
  for (auto& o : scene->objects_) UnregisterTag(o.get());
  // Break the hierarchy before freeing so no destructor walks into freed parents.
  scene->roots_.clear();
  scene->rootIndexValid_ = false;
  for (auto& o : scene->objects_) {
    o->transform_->parent_ = nullptr;
    o->transform_->children_.clear();
  }
  scene.reset();
}

bool Engine::loadingAsync() const { return impl_->loading != nullptr; }

void Engine::ProcessSceneLoad() {
  Impl& impl = *impl_;
  auto build = [&](int index) -> std::unique_ptr<Scene> {
    auto scene = std::make_unique<Scene>(index, SceneManager::NameOf(index));
    // While this is set, constructionScene() returns the new scene, so objects made by the builder
    // go there and not into the active scene.
    building_ = scene.get();
    SceneManager::BuildInto(index, *scene);
    building_ = nullptr;
    return scene;
  };
  auto activate = [&](std::unique_ptr<Scene> scene) {
    // Finish steps run on the calling thread with the new scene as the construction scene, so
    // objects they make belong to it.
    building_ = scene.get();
    for (auto& job : scene->loadJobs_)
      if (job.finish) Guard(nullptr, "scene load", job.finish);
    scene->loadJobs_.clear();
    building_ = nullptr;
    // The old scene is torn down before the new one goes live, so its OnDisable and OnDestroy come
    // before the new scene's Awake. The kept scene is not touched and survives the load.
    UnloadScene(active_);
    active_ = std::move(scene);
    MakeLive(*active_);
    ++sceneLoads_;
    Log::InfoF("scene ", active_->buildIndex(), " \"", active_->name(), "\" loaded");
  };

  // An asynchronous load in flight finishes first.
  if (impl.loading) {
    int total = static_cast<int>(impl.loading->loadJobs_.size());
    int done = impl.jobsDone.load();
    bool finished = impl.workerFinished.load() || config_.waitForLoads;
    // The pacer may change both values, so the count is clamped below before it becomes progress.
    if (asyncLoadPacer_) asyncLoadPacer_(done, finished);
    // Jobs account for the first 0.9 of the progress, so 2 of 4 done gives 0.45. The rest is added
    // once the scene is active.
    if (total > 0)
      impl.loadingOp->progress_ = 0.9f * static_cast<float>(std::clamp(done, 0, total)) / static_cast<float>(total);
    if (!finished) return;
    // Waits if the worker is still busy, as it can be when waitForLoads or the pacer declared the
    // load finished early.
    impl.worker.join();
    std::shared_ptr<AsyncOperation> op = std::move(impl.loadingOp);
    // Moving the scene out empties impl.loading, so hooks run by the activation already see no
    // load in flight. The operation is marked done only after those hooks.
    activate(std::move(impl.loading));
    op->progress_ = 1.0f;
    op->done_ = true;
  }

  while (!impl.loadRequests.empty()) {
    // The request is copied and removed first, because hooks run by activate may append new
    // requests to this vector. Those are handled by later turns of the loop.
    PendingLoad request = impl.loadRequests.front();
    impl.loadRequests.erase(impl.loadRequests.begin());
    if (!request.op) {
      std::unique_ptr<Scene> scene = build(request.buildIndex);
      for (auto& job : scene->loadJobs_)
        if (job.work) Guard(nullptr, "scene load", job.work);
      activate(std::move(scene));
      continue;
    }
    impl.loading = build(request.buildIndex);
    impl.loadingOp = request.op;
    // Both are reset before the thread starts, or the next frame could read the results of an
    // earlier load.
    impl.jobsDone = 0;
    impl.workerFinished = false;
    Scene* scene = impl.loading.get();
    // The worker holds a plain pointer to a scene that impl.loading owns, so the scene and its job
    // list must stay in place until the join.
    impl.worker = std::thread([&impl, scene] {
      for (auto& job : scene->loadJobs_) {
        if (job.work) {
          // An exception that leaves a thread's function ends the process, so a failing job is
          // logged here and the next one goes on.
          try {
            job.work();
          } catch (const std::exception& e) {
            Log::ErrorF("failure in a scene load job: ", e.what());
          }
        }
        // Failed jobs and jobs without work count too, so the count reaches the total.
        ++impl.jobsDone;
      }
      impl.workerFinished = true;
    });
    return;  // the rest waits for this one
  }
}

}  // namespace ironshift

namespace ironshift {

void RegisterEngineGlobals() {
  RegisterGlobal("Scene", [](Describer& d) {
    // The getter looks up the active scene on each read, so the value follows scene loads.
    d.Property<int>("buildIndex", [] { return SceneManager::GetActiveScene().buildIndex(); });
    d.Property<std::string>("name", [] { return SceneManager::GetActiveScene().name(); });
  });
  RegisterGlobal("Time", [](Describer& d) {
    d.CheckedProperty<float>("timeScale", [] { return Time::timeScale; }, [](float v, std::string& error) {
      // Written as a negated range test so that NaN is refused along with values out of range. A
      // refusal fills in the error and leaves the time scale unchanged.
      if (!(v >= 0.0f && v <= Time::kMaxTimeScale))
        return error = "the time scale runs from 0 to " + FormatFloat(Time::kMaxTimeScale) + ", got " + FormatFloat(v),
               false;
      Time::timeScale = v;
      return true;
    });
    d.Property<float>("time", [] { return Time::time; });
    d.Property<float>("unscaledTime", [] { return Time::unscaledTime; });
    d.Property<float>("deltaTime", [] { return Time::deltaTime; });
    d.Property<float>("fixedDeltaTime", [] { return Time::fixedDeltaTime; });
    d.Property<int>("frameCount", [] { return Time::frameCount; });
  });
}

}  // namespace ironshift
