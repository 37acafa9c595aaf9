#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace ironshift {

class Behaviour;

// A timed sequence: a C++20 coroutine run by the engine's frame loop.
//   Coroutine Blink(float period) { while (true) { ...; co_await WaitForSeconds{period}; } }
//   StartCoroutine(Blink(0.5f));
// A sequence belongs to the behaviour that started it and dies with its
// object's deactivation or destruction. Take arguments by value.
class Coroutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Coroutine& operator=(Coroutine&& other) noexcept;
  Coroutine(const Coroutine&) = delete;
  ~Coroutine();

  // Awaiting another sequence runs it to its end before going on.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting);
  void await_resume() const noexcept {}

  Handle Release() { return std::exchange(handle_, {}); }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    std::coroutine_handle<> parent;
    Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception();
  };

 private:
  explicit Coroutine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Waits in scaled time.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const;
  void await_resume() const noexcept {}
};

// Waits in unscaled time.
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const;
  void await_resume() const noexcept {}
};

// Resumes in the next frame, after Update.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const;
  void await_resume() const noexcept {}
};

// Resumes after the next physics step.
struct WaitForFixedUpdate {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const;
  void await_resume() const noexcept {}
};

// Resumes in the first frame (after Update) in which the predicate holds.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(std::coroutine_handle<>) const;
  void await_resume() const noexcept {}
};

}  // namespace ironshift
