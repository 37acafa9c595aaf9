#pragma once

// Engine-internal: the timed-sequence and delayed-call schedulers.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/object.h"

namespace ironshift {

class Behaviour;

enum class WaitKind { None, NextFrame, Scaled, Realtime, FixedUpdate, Until };

struct CoroutineTask {
  uint64_t id = 0;
  Behaviour* owner = nullptr;
  ObjectHandle ownerHandle;
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;  // the innermost sequence being awaited
  WaitKind wait = WaitKind::None;
  double until = 0.0;
  std::function<bool()> predicate;
  bool finished = false;
  bool failed = false;
  bool killed = false;
  int running = 0;  // resumes on the stack; a killed task is freed when 0
};

class CoroutineScheduler {
 public:
  ~CoroutineScheduler();
  uint64_t Start(Behaviour* owner, Coroutine routine);
  void Stop(uint64_t id);
  void StopAll(const Behaviour* owner);
  // Resumes every task waiting on one of these kinds whose wait is over.
  void ResumeFrameWaits();
  void ResumeFixedWaits();
  std::size_t size() const { return tasks_.size(); }
  void Clear();

  static CoroutineTask* Current();

 private:
  void Resume(CoroutineTask& task);
  void Sweep();
  std::vector<std::unique_ptr<CoroutineTask>> tasks_;
  uint64_t nextId_ = 1;
  int resuming_ = 0;
};

struct InvokeEntry {
  ObjectHandle target;
  std::string operation;
  double due = 0.0;
  float repeatRate = -1.0f;
  bool cancelled = false;
};

class InvokeScheduler {
 public:
  void Add(Behaviour* target, const std::string& op, float delay, float repeatRate);
  void Cancel(const Behaviour* target);
  void Cancel(const Behaviour* target, const std::string& op);
  bool IsInvoking(const Behaviour* target, const std::string& op) const;
  void RunDue();
  void Clear() { entries_.clear(); }

 private:
  std::vector<InvokeEntry> entries_;
};

}  // namespace ironshift
