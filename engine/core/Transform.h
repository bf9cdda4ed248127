#pragma once
// Position, rotation and scale of a GameObject relative to its parent; world values derived.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tw {

class Transform final : public Component {
 public:
  ~Transform() override;
  const char* TypeName() const override { return "Transform"; }

  // Local values.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }
  void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(EulerDegrees(deg)); }

  // World values.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  Vec3 eulerAngles() const { return ToEulerDegrees(rotation()); }
  void SetEulerAngles(const Vec3& deg) { SetRotation(EulerDegrees(deg)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  // Changes whenever the world matrix may have changed (this transform or a parent moved), so
  // caches derived from localToWorld() can tell they are stale without recomputing it.
  uint64_t version() const { return version_; }
  // The world matrix is stale (moved since last read); the version changes again only after a read.
  bool dirty() const { return dirty_; }
  // Changes whenever any transform changes.
  static uint64_t globalVersion() { return versionCounter_; }
  // Watched transforms (the physics' static colliders) count their moves in one shared counter,
  // so "did any of them move?" is one compare instead of a walk over all of them.
  void SetWatched(bool on) { watched_ = on; }
  static uint64_t watchedMoves() { return watchedMoves_; }
  // A reported transform lists itself once, the first time it moves after its world matrix was
  // read, and stops being reported: so an index over still things hears of the few that started
  // moving without visiting the rest. The reader takes the list (entries of destroyed transforms
  // are null) and calls ClearMoved().
  void SetReported(bool on) { reported_ = on; }
  bool reported() const { return reported_; }
  static const std::vector<Transform*>& moved() { return Moved(); }
  static void ClearMoved();

  // Bounds that hold whatever the rotations below the root are: a point p of this transform's
  // space lies within reach + scale * |p| of the root's world position. The root is the topmost
  // ancestor, or the nearest one (or this) whose local position kept growing. The bounds change
  // only when a local position below the root grows past the longest one seen, a scale or the
  // parenting changes, so a walking and posing character keeps them.
  struct Reach {
    const Transform* root;
    float reach, scale;
  };
  Reach ReachFromRoot() const;
  // Changes whenever ReachFromRoot() may have changed.
  uint64_t reachVersion() const { return reachVersion_; }

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  void SetForward(const Vec3& f) { SetRotation(LookRotation(f)); }

  void LookAt(const Vec3& worldPoint, const Vec3& up = kUp);
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(const Vec3& eulerDeg) { SetLocalRotation(localRotation_ * EulerDegrees(eulerDeg)); }

  Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
  Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

  // Hierarchy.
  Transform* parent() const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  // Finds a descendant by a path of names ("Model/Axe").
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;
  Transform* root() const;

 private:
  friend class GameObject;
  friend class World;
  void MarkDirty();
  void MarkReachDirty();
  void Reparented();
  static std::vector<Transform*>& Moved();

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  uint64_t version_ = 0;
  bool watched_ = false;
  bool reported_ = false;
  int32_t movedSlot_ = -1;
  mutable bool reachDirty_ = true;
  mutable Reach reach_{nullptr, 0, 1};
  uint64_t reachVersion_ = 0;
  mutable float reachLength_ = 0;  // the local position's length the reach allows (only grows under one parent)
  int32_t reachGrowths_ = 0;      // times the local position outgrew it
  bool restless_ = false;         // outgrew it too often: a root of the reach below
  static constexpr int32_t kRestlessAfter = 8;
  static inline uint64_t versionCounter_ = 0;
  static inline uint64_t watchedMoves_ = 0;
};

}  // namespace tw
