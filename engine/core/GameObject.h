#pragma once
// Scene objects: name, tag, layer, active flag, a Transform and an ordered list of components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace tw {

class Scene;
class World;

class GameObject final : public Object {
  // What a frame reads of every object it visits (the active flags, the components, the parent
  // and the transform) comes first, in one run of memory beside the object's header.
  std::vector<std::unique_ptr<Component>> components_;
  GameObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool live_ = false;
  bool destroyQueued_ = false;
  // Bit i: components_[i] is a Behaviour (places from 64 on are not marked; see behaviourBits).
  uint64_t behaviourBits_ = 0;

 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  // Set on the root of a template copy: the template it came from.
  std::string templateName;

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  Transform* transformPtr() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  bool CompareTag(std::string_view t) const { return tag == t; }

  World* world() const { return world_; }
  Scene* scene() const { return scene_; }
  // Objects are "live" once published into a running world; before that no hook runs.
  bool live() const { return live_; }
  bool destroyQueued() const { return destroyQueued_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T> T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  Component* GetComponentByTypeName(std::string_view typeName) const;

  // Bumped by every change to the shape of any scene: objects made, destroyed, re-parented or
  // re-ordered, shown or hidden, components added, removed, enabled or disabled. Caches built
  // from the hierarchy (the UI layout) are current while it stands still.
  static uint64_t hierarchyVersion() { return hierarchyVersion_; }
  static void HierarchyChanged() { ++hierarchyVersion_; }
  // The same counter's value at the last such change inside this object's subtree (itself and
  // its descendants): a cache built from one subtree is current while this stands still.
  uint64_t subtreeVersion() const { return subtreeVersion_; }
  // Records a change of shape at this object: in its own subtree and in every ancestor's.
  void ShapeChanged();

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Which of the first 64 components are behaviours, a bit each by place: who hears a report
  // finds its listeners without reading the other components. An object with more components
  // than that marks only the first 64.
  uint64_t behaviourBits() const { return behaviourBits_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* parent() const { return parent_; }

  // Builds trees before they go live (the content loader); live trees use World::Insert/Adopt.
  GameObject* AddChild(std::unique_ptr<GameObject> child);

  // Path of names from the scene root, "Level/Room/Door3".
  std::string path() const;
  // Descendant by a path of names relative to this object.
  GameObject* FindChild(std::string_view path) const;

 private:
  static inline uint64_t hierarchyVersion_ = 0;
  friend class Transform;
  friend class World;
  friend class Scene;
  friend class Behaviour;

  Component* Attach(std::unique_ptr<Component> c);
  void SetParentInternal(GameObject* newParent, int index);
  void PropagateActive(bool parentActive);
  void CollectActivation(bool becomingActive, std::vector<GameObject*>& changed);
  void BindTo(World* w, Scene* s);
  // A subtree just placed under `parent` (null: a root): its active flags and world matrices follow.
  void SettleUnder(GameObject* parent);
  void SetHierarchyActive(bool parentActive);
  void MarkBehaviours();

  std::vector<std::unique_ptr<GameObject>> children_;
  World* world_ = nullptr;
  Scene* scene_ = nullptr;
  uint64_t subtreeVersion_ = 0;
};

template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return owner_->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }

}  // namespace tw
