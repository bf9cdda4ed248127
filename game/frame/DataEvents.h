#pragma once
// Events that live in data assets, wired to reactions in content rather than in code:
// a VoidEvent asset, and VoidEventListener components whose response names methods to call.
#include <string>
#include <vector>

#include "engine/content/Asset.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw::game {

// The payload of events without data.
struct Void {
  void Reflect(Fields&) {}
};

template <class T>
class IGameEventListener {
 public:
  virtual ~IGameEventListener() = default;
  virtual void OnEventRaised(T item) = 0;
};

template <class T>
class BaseEvent : public Asset {
 public:
  void RegisterListener(IGameEventListener<T>* listener) {
    if (!listener) return;
    for (auto* l : _eventListeners)
      if (l == listener) return;
    _eventListeners.push_back(listener);
  }
  void UnregisterListener(IGameEventListener<T>* listener) {
    for (auto it = _eventListeners.begin(); it != _eventListeners.end(); ++it)
      if (*it == listener) {
        _eventListeners.erase(it);
        return;
      }
  }
  // The most recently registered listener hears it first. A listener may unregister (itself
  // or others) while it is being told.
  void Raise(T item) {
    for (size_t i = _eventListeners.size(); i-- > 0;) {
      if (i >= _eventListeners.size()) continue;
      _eventListeners[i]->OnEventRaised(item);
    }
  }
  const std::vector<IGameEventListener<T>*>& listeners() const { return _eventListeners; }

 private:
  std::vector<IGameEventListener<T>*> _eventListeners;
};

class VoidEvent : public BaseEvent<Void> {
  TW_ASSET(VoidEvent)
 public:
  using BaseEvent<Void>::Raise;
  void Raise() { BaseEvent<Void>::Raise(Void{}); }
};

// One wired call: a method of a component on a scene object, bound by name.
struct ResponseCall {
  ObjectRef<GameObject> target;
  std::string component;
  std::string method;
  void Reflect(Fields& f) { f("target", target)("component", component)("method", method); }
};

// The content-wired callback list of a VoidEventListener; calls take no arguments.
struct VoidResponse {
  std::vector<ResponseCall> calls;
  void Reflect(Fields& f) { f("calls", calls); }
  bool empty() const { return calls.empty(); }
  void Invoke(Void) const;
};

template <class T, class E, class UER>
class BaseEventListener : public Behaviour, public IGameEventListener<T> {
 public:
  E* gameEvent = nullptr;
  UER eventResponse;

  void OnEnable() override {
    if (GameEvent()) GameEvent()->RegisterListener(this);
  }
  void OnDisable() override {
    if (GameEvent()) GameEvent()->UnregisterListener(this);
  }
  void OnEventRaised(T item) override {
    if (!eventResponse.empty()) eventResponse.Invoke(item);
  }
  void Reflect(Fields& f) override { f("gameEvent", gameEvent)("eventResponse", eventResponse); }

 private:
  E* GameEvent() const { return gameEvent; }
};

class VoidEventListener : public BaseEventListener<Void, VoidEvent, VoidResponse> {
  TW_COMPONENT(VoidEventListener)
};

}  // namespace tw::game
