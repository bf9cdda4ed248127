#pragma once
// A component's event subscriptions, written once: each Add subscribes and remembers how to undo
// it, Clear (called from OnDisable) releases them all, and the destructor releases what is left.
//
//   void Foo::OnEnable() {
//     subs_.Add<&Foo::AddCoinAction>(EventManager::OnAddCoinAction, this);
//   }
//   void Foo::OnDisable() { subs_.Clear(); }
//
// The method is a template argument so that the event calls it without a member pointer.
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

  template <auto Method, class T, class... Args>
  void Add(Event<Args...>& event, T* target) {
    event.template Subscribe<Method>(target);
    undo_.push_back([&event, target] { event.template Unsubscribe<Method>(target); });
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
