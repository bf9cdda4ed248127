#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace tw {

void Transform::MarkDirty() {
  if (dirty_) return;  // a dirty node's descendants are dirty too
  dirty_ = true;
  version_ = ++versionCounter_;
  if (watched_) ++watchedMoves_;
  if (reported_) {
    reported_ = false;
    if (movedSlot_ < 0) {
      movedSlot_ = static_cast<int32_t>(Moved().size());
      Moved().push_back(this);
    }
  }
  for (auto& ch : gameObject()->children_) ch->transform_->MarkDirty();
}

Transform::~Transform() {
  if (movedSlot_ >= 0) Moved()[movedSlot_] = nullptr;
}

std::vector<Transform*>& Transform::Moved() {
  // Never destroyed: transforms may die during static destruction.
  static auto* moved = new std::vector<Transform*>();
  return *moved;
}

void Transform::ClearMoved() {
  for (Transform* t : Moved())
    if (t) t->movedSlot_ = -1;
  Moved().clear();
}

void Transform::MarkReachDirty() {
  if (reachDirty_) return;  // a dirty node's descendants are dirty too
  reachDirty_ = true;
  reachVersion_ = ++versionCounter_;
  for (auto& ch : gameObject()->children_) ch->transform_->MarkReachDirty();
}

Transform::Reach Transform::ReachFromRoot() const {
  if (reachDirty_) {
    float s = std::max({std::fabs(localScale_.x), std::fabs(localScale_.y), std::fabs(localScale_.z)});
    if (Transform* p = parent()) {
      Reach up = p->ReachFromRoot();
      if (restless_) {
        reach_ = {this, 0, up.scale * s};  // measured from its own place, which keeps changing
      } else {
        // With room to grow, so a limb swinging a little further does not set it off again.
        float length = glm::length(localPosition_);
        if (length > reachLength_) reachLength_ = length * 1.25f + 0.01f;
        reach_ = {up.root, up.reach + up.scale * reachLength_, up.scale * s};
      }
    } else {
      reach_ = {this, 0, s};
    }
    reachDirty_ = false;
  }
  return reach_;
}

void Transform::Reparented() {
  reachLength_ = 0;  // under a new parent the old positions say nothing
  reachGrowths_ = 0;
  restless_ = false;
  reachDirty_ = false;  // force the walk
  MarkReachDirty();
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
  // The reach holds the longest local position seen, so a limb swinging within it keeps it; a
  // transform that keeps going further (walking under a still parent) becomes a root of the reach
  // of what is below it, so its steps change nothing there.
  if (restless_ || !gameObject()->parent_ || glm::dot(p, p) <= reachLength_ * reachLength_) return;
  if (++reachGrowths_ > kRestlessAfter) {
    restless_ = true;
    reachDirty_ = false;  // force the walk: everything below gets the new root
  }
  MarkReachDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
  MarkReachDirty();
}

const Mat4& Transform::localToWorld() const {
  if (dirty_) {
    // translate * rotate * scale, written out: the rotation's columns scaled, the position last.
    Mat4 local = glm::mat4_cast(localRotation_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = Vec4(localPosition_, 1.0f);
    Transform* p = parent();
    if (p) {
      // Both are affine (last row 0 0 0 1), so the parent's last column only adds to the position.
      const Mat4& pw = p->localToWorld();
      for (int j = 0; j < 3; ++j) world_[j] = pw[0] * local[j][0] + pw[1] * local[j][1] + pw[2] * local[j][2];
      world_[3] = pw[0] * local[3][0] + pw[1] * local[3][1] + pw[2] * local[3][2] + pw[3];
    } else {
      world_ = local;
    }
    dirty_ = false;
  }
  return world_;
}

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }

// Multiplies the quaternions up the chain instead of reading the matrix, whose columns also carry
// scale.
Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation_ * q;
  return q;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent(); p; p = p->parent()) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(const Vec3& p) {
  Transform* par = parent();
  SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
  Transform* par = parent();
  SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
  Vec3 d = worldPoint - position();
  // Closer than 1e-6 there is no usable direction, and LookRotation would return identity; the old
  // rotation stays.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(LookRotation(d, up));
}

Transform* Transform::parent() const {
  GameObject* p = gameObject()->parent_;
  return p ? p->transform_ : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  // The world values have to be read before the parent changes.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  gameObject()->SetParentInternal(newParent ? newParent->gameObject() : nullptr, -1);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3(1);
    // World scale 2 under a parent scale of 4 gives local 0.5; an axis where the parent is 0 keeps
    // the world value to avoid dividing by zero.
    SetLocalScale(Vec3(ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z));
  } else {
    dirty_ = false;  // force the walk: the new parent changes every world value below
    MarkDirty();
  }
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children_.size()); }

Transform* Transform::GetChild(int index) const {
  auto& ch = gameObject()->children_;
  if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
  return ch[index]->transform_;
}

Transform* Transform::Find(std::string_view path) const {
  GameObject* g = gameObject()->FindChild(path);
  return g ? g->transform_ : nullptr;
}

int Transform::GetSiblingIndex() const {
  GameObject* g = gameObject();
  auto& v = g->parent_ ? g->parent_->children_ : g->scene_->roots_;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == g) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  GameObject* g = gameObject();
  if (!g->parent_ && !g->scene_) return;
  auto& v = g->parent_ ? g->parent_->children_ : g->scene_->roots_;
  int cur = GetSiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
  if (cur == index) return;
  g->ShapeChanged();
  auto self = std::move(v[cur]);
  v.erase(v.begin() + cur);
  // The index is the final place, counted after removal: moving A to 2 in [A, B, C] leaves [B, C],
  // then [B, C, A].
  v.insert(v.begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() {
  GameObject* g = gameObject();
  if (!g->parent_ && !g->scene_) return;
  auto& v = g->parent_ ? g->parent_->children_ : g->scene_->roots_;
  SetSiblingIndex(static_cast<int>(v.size()) - 1);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == other) return true;
  return false;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent()) t = t->parent();
  return const_cast<Transform*>(t);
}

}  // namespace tw
