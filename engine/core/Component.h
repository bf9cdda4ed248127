#pragma once
// Components: the pieces of behaviour attached to a GameObject.
#include <cstdint>
#include <string>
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

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject() const { return owner_; }
  Transform* transform() const;
  World& world() const;

  // Name under which the type is registered for content files; see TW_COMPONENT.
  virtual const char* TypeName() const { return "Component"; }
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
  bool started_ = false;
  bool registered_ = false;
  std::vector<uint64_t> sequences_;
};

}  // namespace tw

// Declares the registered type name of a component class.
#define TW_COMPONENT(Type)                                      \
 public:                                                        \
  static constexpr const char* kTypeName = #Type;              \
  const char* TypeName() const override { return kTypeName; } \
                                                                \
 private:
