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
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace tw {

class RigidBody;
class CharacterMover;

inline constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

// Bucket hash of a grid cell.
uint64_t CellHash(int64_t x, int64_t y, int64_t z);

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

  // Solid colliders touching `box`, leaving out the colliders of `self` and its descendants.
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
    Aabb box;        // swept over this step's motion
    Vec3 motion{0};  // this step's integrated travel of its body (for the sweep)
    const GameObject* body = nullptr;
    bool trigger = false;  // the collider's flag, beside the bounds that are read with it
  };
  // A uniform grid over a list of entries, filled by counting sort: linear to build. Over a
  // compact island the cells are one dense block laid out x, y, z (z innermost), so a query reads
  // a few contiguous runs of memory; entries spread far apart fall back to hashed buckets, where
  // a bucket shared by two cells only costs a few extra bounds tests. Entries spanning many cells
  // (ground, sea) stay out of it and are visited by every query.
  struct Grid {
    float cell = 4.0f;
    size_t mask = 0;
    bool dense = false;
    int64_t x0 = 0, y0 = 0, z0 = 0, nx = 0, ny = 0, nz = 0;  // the dense block, in cells
    struct Item {
      Aabb box;  // beside the index: a bucket's bounds tests read one run of memory
      uint32_t index;
      bool trigger;  // the entry's collider is a trigger
    };
    // Bucket b's items are items[start[b], start[b + 1]), its triggers those before split[b].
    std::vector<uint32_t> start, split, cursor, solidCursor, largeIndex;
    std::vector<Item> items, large;
    struct Range {
      int64_t x0, x1, y0, y1, z0, z1;
    };
    std::vector<Range> ranges;
    // Which of the entries it holds.
    enum class Holds { All, Triggers, Solids };
    void Build(const std::vector<Entry>& entries, Holds holds = Holds::All);
    // Calls fn(j) once for each entry j in a cell that `box` touches and for each one outside the
    // grid. With kOverlapping, only for those whose box (as recorded in the grid) overlaps it;
    // with kTriggersOnly, only for triggers among those in cells.
    template <bool kOverlapping = false, bool kTriggersOnly = false, class Fn>
    void Query(const Aabb& box, std::vector<uint64_t>& visit, uint64_t stamp, Fn&& fn) const;
    // Renumbers the entries in the order the cells of `a`, then of `b`, first hold them, so that
    // entries near each other in space are near in memory; each cell keeps the order of its items.
    static void Renumber(std::vector<Entry>& entries, std::vector<uint32_t>& scratch, Grid& a, Grid& b);
  };
  // A trigger pair: the two colliders' participation ids (a < b) and the colliders.
  struct Pair {
    uint64_t a = 0, b = 0;
    ObjectRef<Collider> ca, cb;
    uint64_t seen = 0;  // the last step that found it
  };
  // Where each live pair sits in `pairs_`, by its two ids: open addressing in one array (linear
  // probing, deletion by shifting back), so the step's lookups allocate nothing once warm.
  struct PairTable {
    struct Slot {
      uint64_t a = 0, b = 0;  // a == 0: empty (ids start at 1)
      uint64_t step = 0;      // the step that last found it
      uint32_t index = 0;     // into last step's list until this step finds it, then this step's
    };
    std::vector<Slot> slots;
    size_t mask = 0, count = 0;
    size_t Home(uint64_t a, uint64_t b) const {
      return static_cast<size_t>((a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full) >> 32) & mask;
    }
    Slot* Find(uint64_t a, uint64_t b);
    void Insert(uint64_t a, uint64_t b, uint64_t step, uint32_t index);  // the key is not in it
    void Erase(Slot* s);
    void Grow();
  };
  enum class Report { Enter, Stay, Exit };
  struct Event {
    Report kind;
    uint32_t index;  // into pairs_ (enter, stay) or ended_ (exit)
  };
  void Add(Collider* c);
  void Remove(Collider* c);
  void AddBody(RigidBody* b);
  void RemoveBody(RigidBody* b);
  void MarkDirty() { dirty_ = true; }
  void Sync(World& w);
  // Brings the grid of colliders without a body up to date (rebuilt when any of them moved).
  void Refresh();
  void Rebuild();
  bool Accepts(const Collider* c, uint32_t mask, QueryTriggers q) const;
  bool Touches(const Entry& e, const Entry& o) const;
  void FindPairs();
  void Diff();
  void Dispatch();
  // Every participating collider whose bounds meet `box`, once each.
  template <class Fn> void ForEachNear(const Aabb& box, Fn&& fn);

  std::vector<Collider*> colliders_;
  std::vector<RigidBody*> bodies_;
  bool scanned_ = false;
  bool dirty_ = true;
  uint64_t seenMoves_ = ~0ull;
  uint64_t nextPairId_ = 1;
  uint64_t step_ = 0;

  std::vector<Entry> statics_;
  // The fixed triggers and the fixed solids in grids of their own: a moving solid pairs with
  // triggers only, and reads a grid a fraction of the size.
  Grid staticTriggers_, staticSolids_;
  std::vector<std::pair<Collider*, const GameObject*>> bodyColliders_;
  std::vector<Entry> moving_;
  Grid movingGrid_;
  std::vector<uint64_t> visitStatic_, visitMoving_;
  uint64_t visitStamp_ = 0;
  // The fixed colliders near each moving one, kept while its swept bounds stay inside `fat` and
  // the grid is not built again: a walker reads its few neighbours from one short run of memory
  // instead of the grid's cells each step.
  struct Near {
    Aabb fat;
    uint64_t build = 0;  // the grid build they were gathered from (0: never)
    uint32_t count = 0;  // more than kNear: too many to keep, the grid is asked every step
    bool trigger = false;  // the moving collider's flag when gathered (a solid keeps triggers only)
  };
  struct NearItem {
    Aabb box;
    uint32_t index;  // into statics_
  };
  static constexpr uint32_t kNear = 16;
  template <class Fn> void ForEachNearStatic(const Entry& e, uint32_t slot, Fn&& fn);
  std::vector<Near> near_;            // by place in bodyColliders_
  std::vector<NearItem> nearItems_;   // kNear for each of them
  std::vector<uint32_t> movingSlot_;  // the place in bodyColliders_ of each of moving_
  uint64_t staticBuild_ = 0;
  // This step's travel of each body that moved, by its object: open addressing in one array, so
  // a step allocates nothing.
  struct Motions {
    std::vector<std::pair<const GameObject*, Vec3>> slots;
    std::vector<size_t> used;  // the slots taken, so that clearing costs what was set
    size_t mask = 0;
    void Clear(size_t expected);
    void Set(const GameObject* g, const Vec3& d);
    const Vec3* Find(const GameObject* g) const;
  };
  Motions bodyMotion_;
  std::vector<std::pair<Collider*, Collider*>> found_;
  std::vector<uint32_t> renumber_;
  // Live pairs in the order of their last reports, and last step's while a step sorts them out.
  std::vector<Pair> pairs_, lastPairs_;
  std::vector<Pair> ended_;  // pairs that ended this step, held until their exits are delivered
  PairTable table_;
  std::vector<Event> events_;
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

template <bool kOverlapping, bool kTriggersOnly, class Fn>
void PhysicsWorld::Grid::Query(const Aabb& box, std::vector<uint64_t>& visit, uint64_t stamp, Fn&& fn) const {
  auto visitOnce = [&](uint32_t j) {
    if (visit[j] == stamp) return;
    visit[j] = stamp;
    fn(j);
  };
  auto consider = [&](const Item& it) {
    if (kTriggersOnly && !it.trigger) return;
    if (!kOverlapping || it.box.Overlaps(box)) visitOnce(it.index);
  };
  for (const Item& it : large) consider(it);  // a solid's query skips large solids too
  if (items.empty()) return;
  auto cellOf = [&](float v) {
    float c = v / cell;
    if (!(c == c)) return int64_t{0};
    return static_cast<int64_t>(std::floor(std::clamp(c, -1e9f, 1e9f)));
  };
  int64_t x0 = cellOf(box.min.x), x1 = cellOf(box.max.x), y0 = cellOf(box.min.y), y1 = cellOf(box.max.y);
  int64_t z0 = cellOf(box.min.z), z1 = cellOf(box.max.z);
  if (dense) {
    // Only the part inside the block holds anything; each x, y is one run over z.
    x0 = std::max(x0, this->x0), x1 = std::min(x1, this->x0 + nx - 1);
    y0 = std::max(y0, this->y0), y1 = std::min(y1, this->y0 + ny - 1);
    z0 = std::max(z0, this->z0), z1 = std::min(z1, this->z0 + nz - 1);
    if (x0 > x1 || y0 > y1 || z0 > z1) return;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        size_t row = static_cast<size_t>(((x - this->x0) * ny + (y - this->y0)) * nz - this->z0);
        if (kTriggersOnly) {
          for (size_t c = row + z0; c <= row + z1; ++c)
            for (uint32_t p = start[c], end = split[c]; p < end; ++p) consider(items[p]);
        } else {
          for (uint32_t p = start[row + z0], end = start[row + z1 + 1]; p < end; ++p) consider(items[p]);
        }
      }
    return;
  }
  if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > static_cast<int64_t>(mask + 1)) {
    // A query larger than the table: every bucket once.
    for (const Item& it : items) consider(it);
    return;
  }
  for (int64_t x = x0; x <= x1; ++x)
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t z = z0; z <= z1; ++z) {
        size_t b = CellHash(x, y, z) & mask;
        for (uint32_t p = start[b], end = kTriggersOnly ? split[b] : start[b + 1]; p < end; ++p) consider(items[p]);
      }
}

template <class Fn> void PhysicsWorld::ForEachNear(const Aabb& box, Fn&& fn) {
  Refresh();
  ++visitStamp_;
  auto onStatic = [&](uint32_t j) {
    Collider* c = statics_[j].collider;
    if (c->participating() && c->worldShape().bounds().Overlaps(box)) fn(*c, c->worldShape());
  };
  staticTriggers_.Query(box, visitStatic_, visitStamp_, onStatic);
  staticSolids_.Query(box, visitStatic_, visitStamp_, onStatic);
  for (auto& [c, body] : bodyColliders_)
    if (c->participating() && c->worldShape().bounds().Overlaps(box)) fn(*c, c->worldShape());
}

template <class Fn> void PhysicsWorld::ForEachSolid(const Aabb& box, const GameObject* self, Fn&& fn) {
  ForEachNear(box, [&](Collider& c, const WorldShape& s) {
    if (c.isTrigger) return;
    for (const GameObject* g = c.gameObject(); g; g = g->parent())
      if (g == self) return;
    fn(c, s);
  });
}

}  // namespace tw
