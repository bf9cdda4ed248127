#pragma once
// The scene singleton base: `class LevelManager : public Singleton<LevelManager>`.
// The first instance created or found is the instance; later ones remove themselves when they
// wake. Derived classes run Singleton::Awake() first and stop when isInstance() is false.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace tw::game {

template <class T>
class Singleton : public Behaviour {
 public:
  // The instance; found in the scene or, when there is none, made on a new object named after T.
  static T* Instance() {
    if (T* t = _instance.get()) return t;
    World* w = World::Current();
    if (!w) return nullptr;
    T* found = w->template FindObjectOfType<T>();
    if (!found) found = w->CreateObject(T::kTypeName)->template AddComponent<T>();
    if (!_instance.get()) _instance.reset(found);
    return _instance.get();
  }

  bool isInstance() const { return _instance.get() == this; }

  void Awake() override {
    if (T* cur = _instance.get(); cur && cur != this) {
      world().Destroy(this);
      return;
    }
    _instance.reset(static_cast<T*>(this));
    if (dontDestroy) world().DontDestroyOnLoad(gameObject());
  }

 protected:
  bool dontDestroy = true;
  // Reads as empty once the instance is destroyed, so a stale one is never handed out.
  static inline ObjectRef<T> _instance;
};

}  // namespace tw::game
