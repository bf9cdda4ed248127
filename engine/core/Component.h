#pragma once
// Components: the pieces of behaviour attached to a GameObject.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/time/Sequence.h"

namespace tw {

class GameObject;
class Transform;
class Collider;
class Fields;
class World;
class ContentIssues;

// The per-frame hooks of a behaviour; the frame loop visits a behaviour only in the ones it overrides.
enum UpdatePhase : uint8_t { kPhaseUpdate = 1, kPhaseFixedUpdate = 2, kPhaseLateUpdate = 4, kAllPhases = 7 };

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject() const { return owner_; }
  Transform* transform() const;
  World& world() const;

  // Name under which the type is registered for content files; see TW_COMPONENT.
  virtual const char* TypeName() const { return "Component"; }
  // The address that identifies the most derived TW_COMPONENT class (null without one).
  virtual const void* TypeTag() const { return nullptr; }
  // The UpdatePhase bits this component needs (see TW_COMPONENT).
  virtual uint8_t UpdatePhases() const { return 0; }
  // The one table of fields (and bound methods) used by the loader, the scenario runner,
  // saving of records and method binding.
  virtual void Reflect(Fields&) {}
  // Invariants of authored fields, checked when a scene or template is loaded.
  virtual void Validate(ContentIssues&) const {}

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  bool CompareTag(const std::string& tag) const;

  bool awoken() const { return awoken_; }
  // Whether this is a Behaviour: one virtual call, where a dynamic_cast compares type names.
  bool isBehaviour() const { return IsBehaviour(); }

 protected:
  // Engine-level hooks for non-behaviour components (colliders, renderers).
  virtual void OnAttach() {}
  virtual void OnActivate() {}    // the object became active in hierarchy (or the component enabled)
  virtual void OnDeactivate() {}  // the reverse
  virtual void OnDestroyComponent() {}
  virtual void InternalAwake() { awoken_ = true; }
  virtual bool IsBehaviour() const { return false; }
  virtual bool IsEnabledFlag() const { return true; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  bool awoken_ = false;
  bool destroyQueued_ = false;
};

// A component with an enabled flag, the lifecycle hooks and sequences.
class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  // A class without TW_COMPONENT is visited in every phase.
  uint8_t UpdatePhases() const override { return kAllPhases; }

  SequenceHandle StartSequence(Sequence seq);
  void StopSequence(SequenceHandle h);
  void StopAllSequences();
  bool IsRunning(SequenceHandle h) const;

  // Lifecycle. Awake once when the object is first active; OnEnable/OnDisable each time;
  // Start once before the first Update.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

 protected:
  bool IsBehaviour() const override { return true; }
  bool IsEnabledFlag() const override { return enabled_; }

 private:
  friend class GameObject;
  friend class World;
  bool enabled_ = true;
  // OnEnable was delivered and OnDisable not since: each hook comes once per enabled stretch,
  // however the activations nest (an Awake that shows an object the load reaches later).
  bool enableHeard_ = false;
  bool started_ = false;
  bool registered_ = false;
  bool queuedStart_ = false;
  uint8_t phases_ = 0;
  uint64_t serial_ = 0;  // registration order
  // Places in the world's lists: all behaviours, then one per phase.
  uint32_t slots_[4] = {0, 0, 0, 0};
  std::vector<uint64_t> sequences_;
};

namespace detail {
template <class Update, class Fixed, class Late> constexpr uint8_t PhaseBits() {
  using None = void (Behaviour::*)();
  return (std::is_same_v<Update, None> ? 0 : kPhaseUpdate) | (std::is_same_v<Fixed, None> ? 0 : kPhaseFixedUpdate) |
         (std::is_same_v<Late, None> ? 0 : kPhaseLateUpdate);
}
}  // namespace detail

// `c` as a T, or null. A final class that declares its own TW_COMPONENT is told by its tag (one
// compare, no dynamic_cast, no name comparison); anything else by dynamic_cast.
template <class T> T* ComponentCast(Component* c) {
  if constexpr (std::is_final_v<T> && requires { typename T::TwTagged; }) {
    if constexpr (std::is_same_v<typename T::TwTagged, T>)
      return c->TypeTag() == &T::kTypeTag ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  } else {
    return dynamic_cast<T*>(c);
  }
}

}  // namespace tw

// Declares the registered type name of a component class, its type tag (GetComponent<T> compares
// it) and the update phases it overrides (`&T::Update` names Behaviour's own when T does not
// override it). A subclass that overrides a hook must declare TW_COMPONENT itself.
#define TW_COMPONENT(Type)                                                                                    \
 public:                                                                                                      \
  static constexpr const char* kTypeName = #Type;                                                            \
  static constexpr char kTypeTag = 0;                                                                        \
  using TwTagged = Type;                                                                                     \
  const char* TypeName() const override { return kTypeName; }                                               \
  const void* TypeTag() const override { return &kTypeTag; }                                                \
  uint8_t UpdatePhases() const override {                                                                    \
    return []<class TwSelf>(const TwSelf*) -> uint8_t {                                                       \
      if constexpr (std::is_base_of_v<::tw::Behaviour, TwSelf>)                                               \
        return ::tw::detail::PhaseBits<decltype(&TwSelf::Update), decltype(&TwSelf::FixedUpdate),            \
                                       decltype(&TwSelf::LateUpdate)>();                                      \
      else                                                                                                    \
        return 0;                                                                                             \
    }(this);                                                                                                  \
  }                                                                                                           \
                                                                                                              \
 private:
