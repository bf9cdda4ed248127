#pragma once
// The physics system of a world: trigger reports at every fixed step, rigid-body integration,
// and the scene queries (overlap sphere, sphere check, ray and line casts) behind `Physics`.
//
// Trigger rule: two overlapping colliders form a pair when at least one of them is a trigger and
// at least one belongs to a moving body (a CharacterMover, or a RigidBody on its object or a
// parent; navigation agents carry a kinematic RigidBody). Colliders of one body never pair with
// each other. Each pair hears OnTriggerEnter the first step it overlaps, OnTriggerStay every step
// after and OnTriggerExit the first step it no longer does. A collider that is disabled,
// deactivated or destroyed leaves its pairs silently (no exit); coming back while still
// overlapping is a fresh enter. Reports go to the enabled behaviours of both colliders' objects
// (and of the body's object when the collider sits on a child of it), after the whole step has
// been detected, so handlers may destroy or disable anything.
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace tw {

class RigidBody;
class CharacterMover;

inline constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

// Whether a query sees trigger colliders; UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

class PhysicsWorld : public WorldSystem {
 public:
  PhysicsWorld() = default;
  ~PhysicsWorld() override;

  Vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;

  void FixedStep(World& w, float dt) override;

  // Queries, on the colliders' current positions.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers q = QueryTriggers::UseGlobal);
  bool CheckSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggers q = QueryTriggers::UseGlobal);
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = kAllLayers, QueryTriggers q = QueryTriggers::UseGlobal);

  // Solid colliders near `box`, leaving out the colliders of `self` and its descendants.
  template <class Fn> void ForEachSolid(const Aabb& box, const GameObject* self, Fn&& fn);

  // Trigger pairs currently overlapping (for tests and the debug overlay).
  size_t pairCount() const { return pairs_.size(); }
  size_t colliderCount() const { return colliders_.size(); }

 private:
  friend class Collider;
  friend class RigidBody;
  friend struct Physics;

  struct Entry {
    Collider* collider;
    WorldShape shape;
    Aabb box;         // swept over this step's motion
    Vec3 motion{0};   // this step's integrated travel of its body (for the sweep)
    const GameObject* body = nullptr;
    bool trigger;
    bool large;
  };
  struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
  };
  struct Pair {
    ObjectRef<Collider> a, b;
    uint64_t seen = 0;
  };
  enum class Report { Enter, Stay, Exit };
  struct Event {
    Report kind;
    ObjectRef<Collider> a, b;
  };

  void Add(Collider* c);
  void Remove(Collider* c);
  void AddBody(RigidBody* b);
  void RemoveBody(RigidBody* b);
  void Sync(World& w);
  bool Accepts(const Collider* c, uint32_t mask, QueryTriggers q) const;
  void Gather();
  void BuildGrid();
  void FindPairs();
  bool Touches(const Entry& e, const Entry& o) const;
  void Diff();
  void Dispatch();
  uint64_t CellKey(int x, int y, int z) const;
  template <class Fn> void ForCells(const Aabb& box, Fn&& fn) const;

  std::vector<Collider*> colliders_;
  std::vector<RigidBody*> bodies_;
  bool scanned_ = false;
  uint64_t nextPairId_ = 1;
  uint64_t step_ = 0;

  // Per-step scratch, kept to reuse its memory.
  std::vector<Entry> entries_;
  std::vector<uint32_t> large_;
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> cellItems_;
  std::vector<uint64_t> visit_;
  uint64_t visitStamp_ = 0;
  std::unordered_map<const GameObject*, Vec3> bodyMotion_;
  std::vector<std::pair<uint32_t, uint32_t>> found_;
  std::unordered_map<PairKey, Pair, PairKeyHash> pairs_;
  std::vector<Event> events_;
  float cellSize_ = 4.0f;
};

// Game-facing short forms on the current world's physics.
struct Physics {
  static Vec3 gravity();
  static void SetGravity(const Vec3& g);
  static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                              QueryTriggers q = QueryTriggers::UseGlobal);
  static bool CheckSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                          QueryTriggers q = QueryTriggers::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask = kAllLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = std::numeric_limits<float>::infinity(),
                      uint32_t layerMask = kAllLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  static bool Linecast(const Vec3& from, const Vec3& to, RaycastHit& hit, uint32_t layerMask = kAllLayers,
                       QueryTriggers q = QueryTriggers::UseGlobal);
  static bool Linecast(const Vec3& from, const Vec3& to, uint32_t layerMask = kAllLayers,
                       QueryTriggers q = QueryTriggers::UseGlobal);
  static PhysicsWorld* world();
};

template <class Fn> void PhysicsWorld::ForEachSolid(const Aabb& box, const GameObject* self, Fn&& fn) {
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider* c = colliders_[i];
    if (c->isTrigger || !c->participating()) continue;
    const WorldShape& s = c->worldShape();
    if (!s.bounds().Overlaps(box)) continue;
    bool own = false;
    for (const GameObject* g = c->gameObject(); g; g = g->parent())
      if (g == self) {
        own = true;
        break;
      }
    if (!own) fn(*c, s);
  }
}

}  // namespace tw
