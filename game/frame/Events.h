#pragma once
// A multicast event: an immutable list of handlers, swapped in whole by compare-and-swap.
// A handler is identified by its target and method, so unsubscribing with the same pair removes
// it. A raise walks the list it read when it began: handlers that subscribe or unsubscribe during
// a raise change only later raises. A handler whose target object was destroyed without
// unsubscribing is skipped instead of being called on freed memory.
//
// Raises, subscriptions and handlers all run on the main thread, so a raise takes no lock: it
// loads the list pointer and holds the list by a plain (non-atomic) count while it walks it; a
// swap that retires the list frees it only once the last raise walking it lets go.
//
// `Subscribe<&T::Method>(target)` names the method at compile time: each handler is then one
// indirect call into a thunk the method is inlined into, as cheap as calling a std::function.
// `Subscribe(target, &T::Method)` goes through the member pointer (a second indirect call).
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <type_traits>
#include <vector>

#include "engine/core/EventStats.h"
#include "engine/core/Object.h"

namespace tw::game {

namespace event_detail {
template <class M> struct MethodOf {};
template <class C, class... A> struct MethodOf<void (C::*)(A...)> {
  using Class = C;
};
}  // namespace event_detail

template <class... Args>
class Event {
  template <auto Method> using MethodClass = typename event_detail::MethodOf<decltype(Method)>::Class;

 public:
  // `name` is what raise counts are kept under (the raise method's name); a static string.
  constexpr explicit Event(const char* name) : name_(name) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { Release(list_.load(std::memory_order_relaxed)); }

  template <auto Method> void Subscribe(MethodClass<Method>* target) {
    if (target) Add(MakeFixed<Method>(target, true));
  }
  template <auto Method> void Unsubscribe(MethodClass<Method>* target) {
    if (target) Remove(MakeFixed<Method>(target, false));
  }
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
    if (!count_) [[unlikely]]
      FindCount();
    ++*count_;
    List* l = list_.load(std::memory_order_acquire);
    if (!l) return;
    ++l->holds;  // kept alive while walked, even if a handler swaps it out
    for (const Handler& h : l->handlers) {
      if (Dead(h)) continue;
      h.call(h, args...);
    }
    Release(l);
  }

  size_t handlerCount() const {
    List* l = list_.load(std::memory_order_acquire);
    return l ? l->handlers.size() : 0;
  }
  const char* name() const { return name_; }

 private:
  static constexpr size_t kMethodBytes = 2 * sizeof(void*);
  // What a raise reads comes first; the rest identifies the handler when unsubscribing.
  struct Handler {
    void (*call)(const Handler&, Args...) = nullptr;
    void* target = nullptr;
    std::shared_ptr<LifeToken> life;  // set when the target is a scene object or component
    const std::type_info* type = nullptr;
    alignas(void*) unsigned char method[kMethodBytes] = {};

    bool Same(const Handler& o) const {
      return target == o.target && *type == *o.type && std::memcmp(method, o.method, kMethodBytes) == 0;
    }
  };
  // Never changed once published. `holds`: the event's own hold plus one per raise walking it.
  struct List {
    std::vector<Handler> handlers;
    mutable uint32_t holds = 1;
  };

  // The target is only looked at when subscribing: an unsubscribe may name a target that is gone.
  // Both kinds of handler are identified alike, so either way of subscribing undoes the other.
  template <class T> static Handler Identify(T* target, void (T::*method)(Args...), bool subscribing) {
    using M = void (T::*)(Args...);
    static_assert(sizeof(M) <= kMethodBytes);
    Handler h;
    h.target = target;
    h.type = &typeid(T);
    std::memcpy(h.method, &method, sizeof(M));
    if constexpr (std::is_base_of_v<Object, T>)
      if (subscribing) h.life = static_cast<const Object*>(target)->life();
    return h;
  }
  template <class T> static Handler Make(T* target, void (T::*method)(Args...), bool subscribing) {
    using M = void (T::*)(Args...);
    Handler h = Identify(target, method, subscribing);
    h.call = [](const Handler& self, Args... args) {
      M m;
      std::memcpy(&m, self.method, sizeof(M));
      (static_cast<T*>(self.target)->*m)(args...);
    };
    return h;
  }
  template <auto Method> static Handler MakeFixed(MethodClass<Method>* target, bool subscribing) {
    using T = MethodClass<Method>;
    Handler h = Identify<T>(target, Method, subscribing);
    h.call = [](const Handler& self, Args... args) { (static_cast<T*>(self.target)->*Method)(args...); };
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

  // Out of line: the first raise of an event finds its counter once.
  [[gnu::noinline, gnu::cold]] void FindCount() const { count_ = EventStats::Slot(name_); }
  static bool Dead(const Handler& h) { return h.life && !h.life->object; }
  static void Release(const List* l) {
    if (l && --l->holds == 0) delete l;
  }
  // The current handlers without those whose target is gone.
  static List* LiveCopy(const List* cur) {
    auto* next = new List;
    if (!cur) return next;
    next->handlers.reserve(cur->handlers.size() + 1);
    for (const Handler& h : cur->handlers)
      if (!Dead(h)) next->handlers.push_back(h);
    return next;
  }
  // Publishes `next` if the field still holds `cur`; the retired list goes once no raise walks it.
  bool Swap(List*& cur, List* next) {
    if (list_.compare_exchange_weak(cur, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
      Release(cur);
      return true;
    }
    delete next;
    return false;
  }

  void Add(Handler h) {
    List* cur = list_.load(std::memory_order_acquire);
    for (;;) {
      List* next = LiveCopy(cur);
      next->handlers.push_back(h);
      if (Swap(cur, next)) return;
    }
  }
  void Remove(const Handler& h) {
    List* cur = list_.load(std::memory_order_acquire);
    for (;;) {
      if (!cur) return;
      List* next = LiveCopy(cur);
      auto& v = next->handlers;
      // The most recent copy goes first.
      for (auto r = v.rbegin(); r != v.rend(); ++r)
        if (r->Same(h)) {
          v.erase(std::next(r).base());
          break;
        }
      if (v.size() == cur->handlers.size()) {  // not subscribed: nothing changes
        delete next;
        return;
      }
      if (Swap(cur, next)) return;
    }
  }

  const char* name_;
  mutable int64_t* count_ = nullptr;
  std::atomic<List*> list_{nullptr};
};

}  // namespace tw::game
