#pragma once
// A component's event subscriptions, written once: each Add subscribes and remembers how to undo
// it, Clear (called from OnDisable) releases them all, and the destructor releases what is left.
//
//   void Foo::OnEnable() {
//     subs_.Add(EventManager::OnAddCoinAction, this, &Foo::AddCoinAction);
//   }
//   void Foo::OnDisable() { subs_.Clear(); }
#include <functional>
#include <vector>

#include "game/frame/Events.h"

namespace tw::game {

class Subscriptions {
 public:
  Subscriptions() = default;
  Subscriptions(const Subscriptions&) = delete;
  Subscriptions& operator=(const Subscriptions&) = delete;
  ~Subscriptions() { Clear(); }

  template <class T, class... Args>
  void Add(Event<Args...>& event, T* target, void (T::*method)(Args...)) {
    event.Subscribe(target, method);
    undo_.push_back([&event, target, method] { event.Unsubscribe(target, method); });
  }
  template <class... Args>
  void Add(Event<Args...>& event, void (*fn)(Args...)) {
    event.Subscribe(fn);
    undo_.push_back([&event, fn] { event.Unsubscribe(fn); });
  }

  void Clear() {
    auto undo = std::move(undo_);
    undo_.clear();
    for (auto& u : undo) u();
  }
  bool empty() const { return undo_.empty(); }

 private:
  std::vector<std::function<void()>> undo_;
};

}  // namespace tw::game
