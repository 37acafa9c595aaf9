#pragma once

// Engine-internal: the state behind Engine, shared by the core's own files.

#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scheduler.h"

namespace ironshift {

enum HookListId { kListUpdate, kListFixedUpdate, kListLateUpdate, kListGUI, kListCount };
constexpr Hook kListHooks[kListCount] = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate, kHookOnGUI};

// The behaviours that run one hook, in the order they were enabled. Removal
// leaves a hole that is closed once no walk is in progress, so a behaviour
// may disable itself or others from inside the hook.
struct HookList {
  std::vector<Behaviour*> items;
  std::size_t holes = 0;
};

struct Engine::PendingLoad {
  int buildIndex = -1;
  std::shared_ptr<AsyncOperation> op;  // null for a plain load
};

struct Engine::Impl {
  HookList lists[kListCount];
  int walking = 0;
  CoroutineScheduler coroutines;
  InvokeScheduler invokes;
  std::vector<Ref<GameObject>> destroyQueue;
  std::vector<Ref<Component>> componentDestroyQueue;
  struct Delayed {
    ObjectHandle target;
    double due;
  };
  std::vector<Delayed> delayedDestroys;
  std::vector<std::function<void()>> endOfFrame;
  std::unordered_map<std::string, std::vector<GameObject*>> tags;

  std::vector<PendingLoad> loadRequests;
  // An asynchronous load in flight.
  std::unique_ptr<Scene> loading;
  std::shared_ptr<AsyncOperation> loadingOp;
  std::thread worker;
  std::atomic<int> jobsDone{0};
  std::atomic<bool> workerFinished{false};
  double fixedAccumulator = 0.0;
};

}  // namespace ironshift
