/*
 * Drives timed sequences, written as C++ coroutines, and delayed calls of named operations. Start
 * runs a sequence up to its first wait; the awaited object notes in the current task what it waits
 * for, and the Resume...Waits passes continue the task once that is met. In a task, root is the
 * outermost frame, which owns the rest, and leaf is the one to resume next. Stopping and
 * cancelling only set marks; entries are removed later, when no running code depends on them.
 */
#include "engine/core/coroutine.h"

#include <algorithm>
#include <exception>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace ironshift {
namespace {
// Set by Resume for as long as a sequence runs, which is how an awaited object finds its task
// without being given it.
thread_local CoroutineTask* currentTask = nullptr;

CoroutineTask& RunningTask(const char* what) {
  if (!currentTask) throw std::logic_error(std::string(what) + " awaited outside a started sequence");
  return *currentTask;
}
}  // namespace

// A frame has one owner: the old one is destroyed and the source is left empty, so no frame is
// destroyed twice.
Coroutine& Coroutine::operator=(Coroutine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Coroutine::~Coroutine() {
  if (handle_) handle_.destroy();
}

// Remembers who is waiting and makes the inner sequence the one to resume. Returning its handle
// starts it at once, without going back to the scheduler.
std::coroutine_handle<> Coroutine::await_suspend(std::coroutine_handle<> awaiting) {
  handle_.promise().parent = awaiting;
  RunningTask("a sequence").leaf = handle_;
  return handle_;
}

// A finished inner sequence continues its parent directly. After a failure the parent is not
// continued, so the whole task ends; the no-op handle returns control to Resume.
std::coroutine_handle<> Coroutine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  CoroutineTask* task = currentTask;
  std::coroutine_handle<> parent = finished.promise().parent;
  if (task && parent && !task->failed) {
    task->leaf = parent;
    return parent;
  }
  if (task) task->finished = true;
  return std::noop_coroutine();
}

// Runs while the exception is being handled, so the bare throw can sort it by type. The failed
// mark is set before FinalAwaiter reads it.
void Coroutine::promise_type::unhandled_exception() {
  CoroutineTask* task = currentTask;
  try {
    throw;
  } catch (const std::exception& e) {
    Engine::ReportFailure(task ? task->owner : nullptr, "timed sequence", e);
  } catch (...) {
    Log::Error("unknown failure in a timed sequence");
  }
  if (task) task->failed = true;
}

void WaitForSeconds::await_suspend(std::coroutine_handle<>) const {
  CoroutineTask& t = RunningTask("WaitForSeconds");
  t.wait = WaitKind::Scaled;
  t.until = Time::timeAsDouble + seconds;
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<>) const {
  CoroutineTask& t = RunningTask("WaitForSecondsRealtime");
  t.wait = WaitKind::Realtime;
  t.until = Time::unscaledTimeAsDouble + seconds;
}

void NextFrame::await_suspend(std::coroutine_handle<>) const {
  CoroutineTask& t = RunningTask("NextFrame");
  t.wait = WaitKind::NextFrame;
  // Stores the present frame, not the next one. A wait begun in frame 10 is not due in a later
  // pass of frame 10, but is in frame 11.
  t.until = Time::frameCount;
}

void WaitForFixedUpdate::await_suspend(std::coroutine_handle<>) const {
  RunningTask("WaitForFixedUpdate").wait = WaitKind::FixedUpdate;
}

void WaitUntil::await_suspend(std::coroutine_handle<>) const {
  CoroutineTask& t = RunningTask("WaitUntil");
  t.wait = WaitKind::Until;
  t.predicate = predicate;
}

CoroutineTask* CoroutineScheduler::Current() { return currentTask; }

CoroutineScheduler::~CoroutineScheduler() { Clear(); }

// Destroys frames without looking at running, so it must not be called from inside a sequence.
void CoroutineScheduler::Clear() {
  for (auto& t : tasks_)
    if (t->root) t->root.destroy();
  tasks_.clear();
}

uint64_t CoroutineScheduler::Start(Behaviour* owner, Coroutine routine) {
  Coroutine::Handle h = routine.Release();
  if (!h) return 0;
  auto task = std::make_unique<CoroutineTask>();
  task->id = nextId_++;
  task->owner = owner;
  task->ownerHandle = owner ? owner->handle() : ObjectHandle{};
  task->root = h;
  task->leaf = h;
  CoroutineTask* raw = task.get();
  tasks_.push_back(std::move(task));
  // The body runs here up to its first wait. raw stays good even if the body starts more
  // sequences, as a growing tasks_ moves the pointers and not the tasks.
  Resume(*raw);
  // Read before Sweep, which frees the task if it has already finished. The id returned then
  // matches no task, and stopping it does nothing.
  uint64_t id = raw->id;
  if (resuming_ == 0) Sweep();
  return id;
}

void CoroutineScheduler::Resume(CoroutineTask& task) {
  if (task.finished || task.killed) return;
  // Sequences can start others, so the outer task is put back afterwards.
  CoroutineTask* saved = currentTask;
  currentTask = &task;
  task.wait = WaitKind::None;
  task.predicate = nullptr;
  // While this is above 0 Sweep leaves the task alone. A sequence that stops itself therefore runs
  // on to its next wait and is destroyed after that.
  ++task.running;
  ++resuming_;
  task.leaf.resume();
  --resuming_;
  --task.running;
  currentTask = saved;
  if (task.failed) task.finished = true;
}

void CoroutineScheduler::Stop(uint64_t id) {
  for (auto& t : tasks_)
    if (t->id == id) t->killed = true;
  if (resuming_ == 0) Sweep();
}

void CoroutineScheduler::StopAll(const Behaviour* owner) {
  for (auto& t : tasks_)
    if (t->owner == owner) t->killed = true;
  if (resuming_ == 0) Sweep();
}

void CoroutineScheduler::Sweep() {
  auto dead = [](const std::unique_ptr<CoroutineTask>& t) {
    return (t->finished || t->killed) && t->running == 0;
  };
  // Destroying a frame can run destructors that stop other sequences; take the
  // dead ones out first.
  std::vector<std::unique_ptr<CoroutineTask>> doomed;
  for (auto& t : tasks_)
    if (dead(t)) doomed.push_back(std::move(t));
  // Moving a task out left a null pointer behind, and those are what is removed here.
  tasks_.erase(std::remove(tasks_.begin(), tasks_.end(), nullptr), tasks_.end());
  for (auto& t : doomed)
    if (t->root) t->root.destroy();
}

void CoroutineScheduler::ResumeFrameWaits() {
  // Sequences started during the pass are appended past count and wait for the next pass; they
  // have already run up to their first wait.
  const std::size_t count = tasks_.size();
  for (std::size_t i = 0; i < count && i < tasks_.size(); ++i) {
    CoroutineTask& t = *tasks_[i];
    if (t.finished || t.killed) continue;
    // A sequence ends with its owner: once the handle no longer resolves, the task is not resumed
    // again.
    if (!t.ownerHandle.Resolve()) {
      t.killed = true;
      continue;
    }
    bool due = false;
    switch (t.wait) {
      case WaitKind::None:
      case WaitKind::NextFrame: due = t.until < Time::frameCount; break;
      // The small margin absorbs rounding: a wait until 2.5 is over at 2.4999999995 and does not
      // cost another frame.
      case WaitKind::Scaled: due = Time::timeAsDouble >= t.until - 1e-9; break;
      case WaitKind::Realtime: due = Time::unscaledTimeAsDouble >= t.until - 1e-9; break;
      case WaitKind::Until: {
        // Becomes true only if the predicate returns true or is empty; otherwise the sequence goes
        // on waiting.
        bool ok = false;
        Engine::Guard(t.owner, "WaitUntil", [&] { ok = !t.predicate || t.predicate(); });
        due = ok;
        break;
      }
      // Left to ResumeFixedWaits.
      case WaitKind::FixedUpdate: break;
    }
    if (due) Resume(t);
  }
  Sweep();
}

void CoroutineScheduler::ResumeFixedWaits() {
  const std::size_t count = tasks_.size();
  for (std::size_t i = 0; i < count && i < tasks_.size(); ++i) {
    CoroutineTask& t = *tasks_[i];
    // A sequence that waits for the fixed update again while being resumed is not run twice, as
    // the index has moved past it.
    if (t.finished || t.killed || t.wait != WaitKind::FixedUpdate) continue;
    if (!t.ownerHandle.Resolve()) {
      t.killed = true;
      continue;
    }
    Resume(t);
  }
  Sweep();
}

void InvokeScheduler::Add(Behaviour* target, const std::string& op, float delay, float repeatRate) {
  // A negative delay counts as 0 and falls due at the next RunDue.
  entries_.push_back({target->handle(), op, Time::timeAsDouble + std::max(0.0f, delay), repeatRate, false});
}

void InvokeScheduler::Cancel(const Behaviour* target) {
  // Entries are only marked, because this may be called from an operation while RunDue is going
  // through the list by index.
  for (auto& e : entries_)
    if (e.target == target->handle()) e.cancelled = true;
}

void InvokeScheduler::Cancel(const Behaviour* target, const std::string& op) {
  for (auto& e : entries_)
    if (e.target == target->handle() && e.operation == op) e.cancelled = true;
}

bool InvokeScheduler::IsInvoking(const Behaviour* target, const std::string& op) const {
  for (const auto& e : entries_)
    if (!e.cancelled && e.target == target->handle() && e.operation == op) return true;
  return false;
}

void InvokeScheduler::RunDue() {
  // Calls may add or cancel invokes; work on indices over a stable snapshot size.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (entries_[i].cancelled || Time::timeAsDouble < entries_[i].due - 1e-9) continue;
    auto* target = dynamic_cast<Behaviour*>(entries_[i].target.Resolve());
    if (!target) {
      entries_[i].cancelled = true;
      continue;
    }
    // A copy, since the operation may add entries and so move the list. The entry is also
    // rescheduled or used up before the call, so a cancel made by the operation itself holds.
    std::string op = entries_[i].operation;
    if (entries_[i].repeatRate > 0.0f) {
      // Keep the cadence of the schedule, not of the frames that happen to run it.
      entries_[i].due += entries_[i].repeatRate;
      // With a rate of 0.5 and a call due at 2.0, running at 2.1 sets the next to 2.5. Running at
      // 3.2 sets it to 3.2, so missed calls are not all made up for.
      if (entries_[i].due < Time::timeAsDouble) entries_[i].due = Time::timeAsDouble;
    } else {
      entries_[i].cancelled = true;
    }
    // The entry has already been moved on, so a call that falls due on an inactive object is
    // dropped and not put off.
    if (!target->gameObject()->activeInHierarchy()) continue;
    MemberFinder finder(op);
    finder.Visit(*target);
    const OperationRef* found = finder.operation();
    if (!found) {
      Log::ErrorF("Invoke: ", target->DebugName(), " has no operation '", op, "'");
      continue;
    }
    Engine::Guard(target, op.c_str(), [&] {
      std::string error;
      if (!found->invoke(Value(), error)) Log::ErrorF("Invoke ", op, ": ", error);
    });
  }
  // Done after the loop, so the indices above stay valid throughout the pass.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const InvokeEntry& e) { return e.cancelled; }),
                 entries_.end());
}

}  // namespace ironshift
