/*
 * Keeps the object tree: who owns each object and component, which objects are active, and which
 * version stamps tell caches that the shape changed. An object's effective flag is its own
 * activeSelf_ combined with its parent's effective flag, and it is stored in activeInHierarchy_ so
 * that reads need no walk. SetActive and re-parenting update that flag down the subtree first and
 * then hand the changed objects to the world. Before an object is live the same calls only change
 * the data, and no activation reaches the world.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace tw {

GameObject::GameObject(std::string n) : name(std::move(n)) {
  // The transform is placed directly, not through Attach, so it is always first in the list and
  // gets no OnAttach here. components_ owns it; transform_ only borrows it.
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->owner_ = this;
  components_.push_back(std::move(t));
}

void GameObject::ShapeChanged() {
  HierarchyChanged();
  // Stamps this object and its ancestors with the new count. If the counter goes from 7 to 8 at
  // Level/Room/Door, all three read 8, while a sibling of Door keeps its old stamp.
  for (GameObject* g = this; g; g = g->parent_) g->subtreeVersion_ = hierarchyVersion_;
}

GameObject::~GameObject() {
  MarkDead();
  ShapeChanged();
  // Children first, then components in reverse order of attachment.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  ShapeChanged();
  components_.push_back(std::move(c));
  // The size already includes the new component, so the third one sets bit 2. Past 64 the shift
  // would be as wide as the type, which is undefined.
  if (components_.size() <= 64 && raw->IsBehaviour()) behaviourBits_ |= uint64_t{1} << (components_.size() - 1);
  raw->OnAttach();
  if (live_ && world_) {
    if (raw->IsBehaviour()) world_->RegisterBehaviour(static_cast<Behaviour*>(raw));
    if (activeInHierarchy_) {
      raw->InternalAwake();
      if (raw->IsBehaviour()) {
        auto* b = static_cast<Behaviour*>(raw);
        b->Awake();
        // The conditions are read after Awake because that hook may disable the component, queue
        // its destruction, hide the object or cause OnEnable to be delivered already.
        if (b->enabled_ && !b->destroyQueued_ && activeInHierarchy_ && !b->enableHeard_) {
          b->enableHeard_ = true;
          b->OnEnable();
        }
      }
      if (raw->IsEnabledFlag()) raw->OnActivate();
    }
  }
  return raw;
}

void GameObject::MarkBehaviours() {
  behaviourBits_ = 0;
  for (size_t i = 0; i < components_.size() && i < 64; ++i)
    if (components_[i]->IsBehaviour()) behaviourBits_ |= uint64_t{1} << i;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (typeName == c->TypeName()) return c.get();
  return nullptr;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  ShapeChanged();
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  PropagateActive(parentActive);
}

void GameObject::PropagateActive(bool parentActive) {
  bool h = activeSelf_ && parentActive;
  // Showing an object under a hidden parent stops here: its own flag is on, but the effective one
  // stays false until the parent is shown.
  if (h == activeInHierarchy_) return;
  std::vector<GameObject*> changed;
  CollectActivation(h, changed);
  if (!live_ || !world_) return;
  if (h)
    world_->Activate(changed);
  else
    world_->Deactivate(changed);
}

void GameObject::CollectActivation(bool becomingActive, std::vector<GameObject*>& changed) {
  activeInHierarchy_ = becomingActive;
  changed.push_back(this);
  // A child switched off by itself is inactive either way, so its whole subtree is left out.
  for (auto& ch : children_)
    if (ch->activeSelf_) ch->CollectActivation(becomingActive, changed);
}

void GameObject::BindTo(World* w, Scene* s) {
  world_ = w;
  scene_ = s;
  live_ = true;
  for (auto& ch : children_) ch->BindTo(w, s);
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  GameObject* c = child.get();
  ShapeChanged();
  c->parent_ = this;
  c->scene_ = scene_;
  children_.push_back(std::move(child));
  c->SettleUnder(this);
  if (live_ && world_) world_->Publish(c);
  return c;
}

void GameObject::SettleUnder(GameObject* parent) {
  SetHierarchyActive(parent ? parent->activeInHierarchy_ : true);
  transform_->dirty_ = false;  // force the walk: every world value below changes
  transform_->MarkDirty();
  transform_->Reparented();
}

void GameObject::SetHierarchyActive(bool parentActive) {
  activeInHierarchy_ = activeSelf_ && parentActive;
  for (auto& ch : children_) ch->SetHierarchyActive(activeInHierarchy_);
}

std::string GameObject::path() const {
  if (!parent_) return name;
  return parent_->path() + "/" + name;
}

// An empty path gives this object, and empty or "." parts are skipped. "../Hall" steps to the
// parent, then takes its first child named Hall. A missing name, or ".." above a root, gives null.
GameObject* GameObject::FindChild(std::string_view p) const {
  const GameObject* cur = this;
  while (!p.empty() && cur) {
    size_t slash = p.find('/');
    std::string_view part = p.substr(0, slash);
    p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      continue;
    }
    const GameObject* next = nullptr;
    for (auto& ch : cur->children_)
      if (ch->name == part) {
        next = ch.get();
        break;
      }
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

void GameObject::SetParentInternal(GameObject* newParent, int index) {
  if (newParent == parent_ && index < 0) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // never parent under a descendant
  ShapeChanged();  // here and under the old parent
  // Take ownership out of the current container.
  std::unique_ptr<GameObject> self;
  // Ownership moves into self before the slot is erased; erasing a slot that still owned the
  // object would destroy it in the middle of this call.
  auto take = [&](std::vector<std::unique_ptr<GameObject>>& v) {
    auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == this; });
    if (it != v.end()) {
      self = std::move(*it);
      v.erase(it);
    }
  };
  if (parent_)
    take(parent_->children_);
  else if (scene_)
    take(scene_->roots_);
  if (!self) return;  // not owned by anything we know (still being built)
  auto& dest = newParent ? newParent->children_ : scene_->roots_;
  // The index counts places after the object was taken out: moving A to 1 in A, B, C gives B, A,
  // C. A negative or too large index appends.
  if (index < 0 || index > static_cast<int>(dest.size())) index = static_cast<int>(dest.size());
  dest.insert(dest.begin() + index, std::move(self));
  parent_ = newParent;
  ShapeChanged();  // under the new parent
  transform_->Reparented();
  if (newParent && newParent->scene_ != scene_) scene_ = newParent->scene_;
  PropagateActive(newParent ? newParent->activeInHierarchy_ : true);
}

}  // namespace tw
