#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Door::Swing() {
//     co_await Seconds(3);       // game time
//     co_await NextFrame();      // after the next frame's updates
//     co_await FrameEnd();       // at the end of this frame
//     co_await PhysicsStep();    // after the next physics step
//     co_await Until([&] { return open; });
//   }
//   StartRoutine(Swing());
//
// A routine starts at once and runs to its first co_await inside StartRoutine; it ends when it
// returns, when StopRoutine names it, or when its component is destroyed or its object
// deactivated. The awaitables work only inside a Routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, Until, FrameEnd, PhysicsStep };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;           // Seconds: the game clock at which to resume
    int64_t suspendedFrame = 0;    // the frame the routine last waited in
    int64_t suspendedStep = 0;     // the physics step count when it last waited
    std::function<bool()> until;   // Until: resume when this answers true

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }  // the game throws nothing
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  // Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

// Names one running routine, for StopRoutine. 0 is none.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

namespace detail {
// The clock readings an awaitable stamps on its routine; defined by the World.
double RoutineNow();
int64_t RoutineFrame();
int64_t RoutinePhysicsSteps();

struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = kind;
    p.suspendedFrame = RoutineFrame();
    p.suspendedStep = RoutinePhysicsSteps();
    p.wakeTime = RoutineNow() + seconds;
    p.until = std::move(until);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline detail::WaitAwaiter Seconds(double seconds) { return {WaitKind::Seconds, seconds, {}}; }
inline detail::WaitAwaiter FrameEnd() { return {WaitKind::FrameEnd, 0, {}}; }
inline detail::WaitAwaiter PhysicsStep() { return {WaitKind::PhysicsStep, 0, {}}; }
inline detail::WaitAwaiter Until(std::function<bool()> condition) {
  return {WaitKind::Until, 0, std::move(condition)};
}

}  // namespace engine
