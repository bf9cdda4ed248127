#pragma once
// A multicast event: an immutable list of handlers, swapped in whole by compare-and-swap.
// A handler is identified by its target and method, so unsubscribing with the same pair removes
// it. A raise walks the list it read when it began: handlers that subscribe or unsubscribe during
// a raise change only later raises. A handler whose target object was destroyed without
// unsubscribing is skipped instead of being called on freed memory.
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <type_traits>
#include <vector>

#include "engine/core/EventStats.h"
#include "engine/core/Object.h"

namespace tw::game {

template <class... Args>
class Event {
 public:
  // `name` is what raise counts are kept under (the raise method's name); a static string.
  constexpr explicit Event(const char* name) : name_(name) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class T> void Subscribe(T* target, void (T::*method)(Args...)) {
    if (target && method) Add(Make(target, method, true));
  }
  template <class T> void Unsubscribe(T* target, void (T::*method)(Args...)) {
    if (target && method) Remove(Make(target, method, false));
  }
  // Plain functions, identified by the function.
  void Subscribe(void (*fn)(Args...)) {
    if (fn) Add(MakeFree(fn));
  }
  void Unsubscribe(void (*fn)(Args...)) {
    if (fn) Remove(MakeFree(fn));
  }

  void Raise(Args... args) const {
    if (!count_) count_ = EventStats::Slot(name_);
    ++*count_;
    std::shared_ptr<const List> snapshot = list_.load(std::memory_order_acquire);
    if (!snapshot) return;
    for (const Handler& h : *snapshot) {
      if (Dead(h)) continue;
      h.call(h, args...);
    }
  }

  size_t handlerCount() const {
    auto l = list_.load(std::memory_order_acquire);
    return l ? l->size() : 0;
  }
  const char* name() const { return name_; }

 private:
  static constexpr size_t kMethodBytes = 2 * sizeof(void*);
  struct Handler {
    void* target = nullptr;
    const std::type_info* type = nullptr;
    alignas(void*) unsigned char method[kMethodBytes] = {};
    void (*call)(const Handler&, Args...) = nullptr;
    std::shared_ptr<LifeToken> life;  // set when the target is a scene object or component

    bool Same(const Handler& o) const {
      return target == o.target && *type == *o.type && std::memcmp(method, o.method, kMethodBytes) == 0;
    }
  };
  using List = std::vector<Handler>;

  // The target is only looked at when subscribing: an unsubscribe may name a target that is gone.
  template <class T> static Handler Make(T* target, void (T::*method)(Args...), bool subscribing) {
    using M = void (T::*)(Args...);
    static_assert(sizeof(M) <= kMethodBytes);
    Handler h;
    h.target = target;
    h.type = &typeid(T);
    std::memcpy(h.method, &method, sizeof(M));
    h.call = [](const Handler& self, Args... args) {
      M m;
      std::memcpy(&m, self.method, sizeof(M));
      (static_cast<T*>(self.target)->*m)(args...);
    };
    if constexpr (std::is_base_of_v<Object, T>)
      if (subscribing) h.life = static_cast<const Object*>(target)->life();
    return h;
  }
  static Handler MakeFree(void (*fn)(Args...)) {
    using F = void (*)(Args...);
    Handler h;
    h.type = &typeid(F);
    std::memcpy(h.method, &fn, sizeof(F));
    h.call = [](const Handler& self, Args... args) {
      F f;
      std::memcpy(&f, self.method, sizeof(F));
      f(args...);
    };
    return h;
  }

  static bool Dead(const Handler& h) { return h.life && !h.life->object; }
  // The current handlers without those whose target is gone.
  static std::shared_ptr<List> LiveCopy(const std::shared_ptr<const List>& cur) {
    auto next = std::make_shared<List>();
    if (!cur) return next;
    next->reserve(cur->size() + 1);
    for (const Handler& h : *cur)
      if (!Dead(h)) next->push_back(h);
    return next;
  }

  void Add(Handler h) {
    std::shared_ptr<const List> cur = list_.load(std::memory_order_acquire);
    for (;;) {
      auto next = LiveCopy(cur);
      next->push_back(h);
      std::shared_ptr<const List> n = std::move(next);
      if (list_.compare_exchange_weak(cur, n, std::memory_order_acq_rel)) return;
    }
  }
  void Remove(const Handler& h) {
    std::shared_ptr<const List> cur = list_.load(std::memory_order_acquire);
    for (;;) {
      if (!cur) return;
      auto next = LiveCopy(cur);
      // The most recent copy goes first.
      for (auto r = next->rbegin(); r != next->rend(); ++r)
        if (r->Same(h)) {
          next->erase(std::next(r).base());
          break;
        }
      if (next->size() == cur->size()) return;  // not subscribed: nothing changes
      std::shared_ptr<const List> n = std::move(next);
      if (list_.compare_exchange_weak(cur, n, std::memory_order_acq_rel)) return;
    }
  }

  const char* name_;
  mutable int64_t* count_ = nullptr;
  std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace tw::game
