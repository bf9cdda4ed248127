#pragma once
// Timed sequences: C++20 coroutines that wait on the frame loop.
//
//   Sequence Grow() { co_await Wait(0.1f); ...; co_await WaitUntil([&]{ return ready; }); }
//   handle = StartSequence(Grow());
//
// A sequence runs at once up to its first wait, then resumes on the main thread between frames,
// at most once per frame. It belongs to a Behaviour and is destroyed (its frame freed) when that
// Behaviour is disabled, deactivated or destroyed, so it never resumes on a dead component.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/time/Time.h"

namespace tw {

class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind : uint8_t { None, Seconds, RealSeconds, Until, Frame, Child };

  struct promise_type {
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::function<bool()> predicate;
    int64_t suspendFrame = -1;
    Handle child{};   // innermost-first chain of awaited sub-sequences
    Handle parent{};

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        if (h.promise().parent) return h.promise().parent;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (h_) h_.destroy();
  }

  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a sequence runs it as a sub-step of the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    parent.promise().kind = WaitKind::Child;
    parent.promise().child = h_;
    h_.promise().parent = parent;
    return h_;
  }
  void await_resume() noexcept {
    if (h_ && h_.promise().parent) h_.promise().parent.promise().child = {};
  }

 private:
  Handle h_{};
};

namespace detail {
struct WaitAwaiter {
  Sequence::WaitKind kind;
  double seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept {
    auto& p = h.promise();
    p.kind = kind;
    p.suspendFrame = Time::frameCount;
    if (kind == Sequence::WaitKind::Seconds) p.until = Time::time + seconds;
    if (kind == Sequence::WaitKind::RealSeconds) p.until = Time::unscaledTime + seconds;
    if (kind == Sequence::WaitKind::Until) p.predicate = std::move(predicate);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of scaled time (at least until the next frame).
inline detail::WaitAwaiter Wait(double seconds) { return {Sequence::WaitKind::Seconds, seconds, {}}; }
// Waits this many seconds of unscaled time.
inline detail::WaitAwaiter WaitRealtime(double seconds) {
  return {Sequence::WaitKind::RealSeconds, seconds, {}};
}
// Re-tests the condition once per frame, from the next frame on.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> pred) {
  return {Sequence::WaitKind::Until, 0, std::move(pred)};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> pred) {
  return {Sequence::WaitKind::Until, 0, [p = std::move(pred)] { return !p(); }};
}
inline detail::WaitAwaiter NextFrame() { return {Sequence::WaitKind::Frame, 0, {}}; }

struct SequenceHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const SequenceHandle&) const = default;
};

}  // namespace tw
