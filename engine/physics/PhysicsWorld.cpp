/*
 * Tracks the registered colliders and bodies, reports trigger overlaps once per fixed step and
 * answers overlap and ray queries. A step moves the bodies, brings the grids of static colliders
 * up to date, builds a fresh grid of the moving ones, collects touching pairs, compares them with
 * the last step's pairs and only then calls the handlers. Static grids are rebuilt only when
 * marked dirty or when a watched transform has moved. Pairs are keyed by the colliders'
 * participation ids, not their addresses. The Physics functions at the end forward to the current
 * world's system and give neutral results when there is none.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/RigidBody.h"

namespace tw {

namespace {

// Entries spanning more cells than this stay out of the grid.
constexpr int64_t kMaxCellsPerCollider = 64;

// Cell coordinate of a position, safe for far away or broken (NaN) values.
int64_t CellOf(float v, float size) {
  float c = v / size;
  if (!(c == c)) return 0;
  // Floor rather than truncation keeps the cells on either side of zero apart: -0.5 goes to cell
  // -1 and 0.5 to cell 0. The clamp keeps the value within what the integer cast can represent.
  return static_cast<int64_t>(std::floor(std::clamp(c, -1e9f, 1e9f)));
}

}  // namespace

// The multiplications wrap around modulo 2^64 by design. The last shift folds high bits into the
// low ones, which are all that the bucket mask keeps.
uint64_t CellHash(int64_t x, int64_t y, int64_t z) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
  return h ^ (h >> 29);
}

// The world does not own its colliders and bodies; clearing the back pointers keeps any that
// outlive it from reaching into a dead registry.
PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : colliders_) c->registry_ = nullptr;
  for (RigidBody* b : bodies_) b->registry_ = nullptr;
}

// ---------------------------------------------------------------- registry

void PhysicsWorld::Add(Collider* c) {
  // Adding twice is harmless, which lets Sync offer objects that have already registered
  // themselves.
  if (c->registry_) return;
  c->registry_ = this;
  c->registryIndex_ = colliders_.size();
  colliders_.push_back(c);
  dirty_ = true;
}

void PhysicsWorld::Remove(Collider* c) {
  if (c->registry_ != this) return;
  size_t i = c->registryIndex_;
  if (i < colliders_.size() && colliders_[i] == c) {
    // The last element fills the gap, so removal takes constant time but changes the order of the
    // list. The moved collider's stored index must be updated as well, or its own removal would
    // later miss.
    colliders_[i] = colliders_.back();
    colliders_[i]->registryIndex_ = i;
    colliders_.pop_back();
  }
  c->registry_ = nullptr;
  // Giving up the identity makes Diff drop this collider's pairs without an exit report, and a
  // later return starts new ones.
  c->pairId_ = 0;
  dirty_ = true;
}

void PhysicsWorld::AddBody(RigidBody* b) {
  if (b->registry_) return;
  b->registry_ = this;
  b->registryIndex_ = bodies_.size();
  bodies_.push_back(b);
  dirty_ = true;
}

void PhysicsWorld::RemoveBody(RigidBody* b) {
  if (b->registry_ != this) return;
  size_t i = b->registryIndex_;
  if (i < bodies_.size() && bodies_[i] == b) {
    bodies_[i] = bodies_.back();
    bodies_[i]->registryIndex_ = i;
    bodies_.pop_back();
  }
  b->registry_ = nullptr;
  // Colliders under this body may now count as static, so the split between static and moving has
  // to be made again.
  dirty_ = true;
}

// The scan runs once per world system; later arrivals have to come in through Add and AddBody.
void PhysicsWorld::Sync(World& w) {
  if (scanned_) return;
  scanned_ = true;
  // Objects that went live before this system was added.
  for (Collider* c : w.FindObjectsOfType<Collider>())
    if (c->gameObject()->live()) Add(c);
  for (RigidBody* b : w.FindObjectsOfType<RigidBody>())
    if (b->gameObject()->live()) AddBody(b);
}

// ---------------------------------------------------------------- grids

void PhysicsWorld::Grid::Build(const std::vector<Entry>& entries, Holds holds) {
  large.clear();
  largeIndex.clear();
  ranges.resize(entries.size());
  int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
  size_t held = 0;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (holds != Holds::All && entries[i].trigger != (holds == Holds::Triggers)) {
      // The reversed range makes both passes below skip the entry.
      ranges[i] = Range{0, -1, 0, -1, 0, -1};
      continue;
    }
    ++held;
    const Aabb& b = entries[i].box;
    Range r{CellOf(b.min.x, cell), CellOf(b.max.x, cell), CellOf(b.min.y, cell),
            CellOf(b.max.y, cell), CellOf(b.min.z, cell), CellOf(b.max.z, cell)};
    int64_t cells = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) * (r.z1 - r.z0 + 1);
    // A box over 4 x 4 x 4 = 64 cells still goes into the grid, while one over 5 x 5 x 5 = 125
    // goes to the separate list, so a huge floor does not fill thousands of buckets.
    if (cells <= 0 || cells > kMaxCellsPerCollider) {
      largeIndex.push_back(i);
      r.x1 = r.x0 - 1;  // empty range: not in any cell
    } else {
      lo[0] = std::min(lo[0], r.x0), hi[0] = std::max(hi[0], r.x1);
      lo[1] = std::min(lo[1], r.y0), hi[1] = std::max(hi[1], r.y1);
      lo[2] = std::min(lo[2], r.z0), hi[2] = std::max(hi[2], r.z1);
    }
    ranges[i] = r;
  }
  // Dense when the block of cells is not much larger than the table of buckets would be.
  size_t buckets = 64;
  while (buckets < held * 2) buckets <<= 1;
  dense = false;
  // True only if at least one entry got a real cell range; otherwise lo and hi still hold their
  // starting extremes and must not be subtracted.
  if (lo[0] <= hi[0]) {
    double block = double(hi[0] - lo[0] + 1) * double(hi[1] - lo[1] + 1) * double(hi[2] - lo[2] + 1);
    // Computed in double because the product of three wide spans could overflow an integer.
    if (block <= double(buckets) * 2) {
      dense = true;
      x0 = lo[0], y0 = lo[1], z0 = lo[2];
      nx = hi[0] - lo[0] + 1, ny = hi[1] - lo[1] + 1, nz = hi[2] - lo[2] + 1;
      buckets = static_cast<size_t>(nx * ny * nz);
    }
  }
  mask = dense ? 0 : buckets - 1;
  auto item = [&](uint32_t i) { return Item{entries[i].box, i, entries[i].trigger}; };
  for (uint32_t i : largeIndex) large.push_back(item(i));
  auto each = [&](const Range& r, auto&& fn) {
    for (int64_t x = r.x0; x <= r.x1; ++x)
      for (int64_t y = r.y0; y <= r.y1; ++y) {
        if (dense) {
          // The unsigned value may wrap below zero here, and adding z brings it back. With x and y
          // at their lowest and z0 = 5, row stands for -5 and the cell z = 5 lands in bucket 0.
          size_t row = static_cast<size_t>(((x - x0) * ny + (y - y0)) * nz - z0);
          for (int64_t z = r.z0; z <= r.z1; ++z) fn(row + z);
        } else {
          // Different cells may share a bucket, even two cells of one entry. The entry is then
          // both counted and stored twice, so the two passes still agree.
          for (int64_t z = r.z0; z <= r.z1; ++z) fn(CellHash(x, y, z) & mask);
        }
      }
  };
  // Each bucket holds its triggers first, then its solids: a solid's query reads the triggers only.
  start.assign(buckets + 1, 0);
  split.assign(buckets, 0);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    bool trigger = entries[i].trigger;
    each(ranges[i], [&](size_t k) {
      ++start[k + 1];
      if (trigger) ++split[k];
    });
  }
  // Turns counts into offsets. Two buckets with 2 and 3 items, one trigger in each, give start =
  // 0, 2, 5 and, after the next loop, split = 1, 3: triggers lie from start to split, solids from
  // split to the next start.
  for (size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  items.resize(start[buckets]);
  cursor.resize(buckets);
  solidCursor.resize(buckets);
  for (size_t b = 0; b < buckets; ++b) {
    cursor[b] = start[b];
    split[b] += start[b];
    solidCursor[b] = split[b];
  }
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (ranges[i].x1 < ranges[i].x0) continue;
    Item it = item(i);
    std::vector<uint32_t>& at = it.trigger ? cursor : solidCursor;
    // Must visit the same buckets as the counting pass, or the cursors would run into a
    // neighbouring bucket.
    each(ranges[i], [&](size_t k) { items[at[k]++] = it; });
  }
}

// Reorders the entries by first appearance in the buckets, so that entries near each other in
// space also sit near each other in memory. Items in the order 7, 2, 7, 5 give 7 the number 0, 2
// the number 1 and 5 the number 2. Entries and both grids have to change together, since the items
// refer to entries by index.
void PhysicsWorld::Grid::Renumber(std::vector<Entry>& entries, std::vector<uint32_t>& to, Grid& a, Grid& b) {
  constexpr uint32_t kNone = UINT32_MAX;
  to.assign(entries.size(), kNone);
  uint32_t next = 0;
  for (Grid* g : {&a, &b})
    for (const Item& it : g->items)
      if (to[it.index] == kNone) to[it.index] = next++;
  for (uint32_t& t : to)
    if (t == kNone) t = next++;  // outside every cell
  auto renumber = [&](Item& it) { it.index = to[it.index]; };
  for (Grid* g : {&a, &b}) {
    for (Item& it : g->items) renumber(it);
    for (Item& it : g->large) renumber(it);  // the list keeps its order
  }
  std::vector<Entry> sorted(entries.size());
  for (uint32_t i = 0; i < entries.size(); ++i) sorted[to[i]] = entries[i];
  entries.swap(sorted);
}

void PhysicsWorld::Refresh() {
  uint64_t now = Transform::watchedMoves();
  if (now != seenMoves_) dirty_ = true;  // a static collider (or a parent of one) moved
  if (dirty_) Rebuild();
}

void PhysicsWorld::Rebuild() {
  dirty_ = false;
  // Which objects are moving bodies: a collider on one of them (or below one) moves with it.
  std::unordered_map<const GameObject*, bool> bodyObjects;
  // Bodies count here whether active or not, so switching one on or off does not alter the split.
  for (RigidBody* b : bodies_) bodyObjects[b->gameObject()] = true;
  for (Collider* c : colliders_)
    if (c->isBody()) bodyObjects[c->gameObject()] = true;
  statics_.clear();
  bodyColliders_.clear();
  // Only what goes into the grid is watched: a disabled collider (a piece flying with it off)
  // moves without setting the grid to be built again.
  for (Collider* c : colliders_) c->transform()->SetWatched(false);
  for (Collider* c : colliders_) {
    const GameObject* body = nullptr;
    // Climbs from the collider's own object, so the nearest body above it wins when bodies are
    // nested.
    for (const GameObject* g = c->gameObject(); g && !body; g = g->parent())
      if (bodyObjects.count(g)) body = g;
    if (body) {
      // Kept even while disabled, because FixedStep asks each of these again in every step whether
      // it participates.
      bodyColliders_.emplace_back(c, body);
      continue;
    }
    if (!c->enabled()) continue;  // enabling it again marks the grid dirty
    // Set only after the earlier loop has cleared every flag. Colliders can share a transform, and
    // clearing in this loop would let a disabled one switch off the watch its enabled neighbour
    // needs.
    c->transform()->SetWatched(true);
    const WorldShape& s = c->worldShape();
    statics_.push_back({c, s, s.bounds(), Vec3(0), nullptr, c->isTrigger});
  }
  staticTriggers_.Build(statics_, Grid::Holds::Triggers);
  staticSolids_.Build(statics_, Grid::Holds::Solids);
  // Has to follow both builds, as the new order is read from their items.
  Grid::Renumber(statics_, renumber_, staticTriggers_, staticSolids_);
  visitStatic_.assign(statics_.size(), 0);
  // Cached neighbour lists hold indices into the old statics_, and the new build number makes them
  // invalid.
  ++staticBuild_;
  near_.assign(bodyColliders_.size(), Near{});
  nearItems_.resize(bodyColliders_.size() * kNear);
  seenMoves_ = Transform::watchedMoves();
}

// ---------------------------------------------------------------- fixed step

void PhysicsWorld::Motions::Clear(size_t expected) {
  size_t n = 16;
  while (n < expected * 2) n <<= 1;
  // The table is at least twice the expected size, so a probe always meets a free slot. If it is
  // already big enough, only the slots used last time are cleared, not the whole table.
  if (n > slots.size()) {
    slots.assign(n, {nullptr, Vec3(0)});
    mask = n - 1;
  } else {
    for (size_t i : used) slots[i].first = nullptr;
  }
  used.clear();
}

void PhysicsWorld::Motions::Set(const GameObject* g, const Vec3& d) {
  // Shift binds tighter than the mask, so this takes the mixed bits above the lowest 20 and then
  // cuts them to the table size.
  size_t i = std::hash<const GameObject*>()(g) * 0x9E3779B97F4A7C15ull >> 20 & mask;
  while (slots[i].first && slots[i].first != g) i = (i + 1) & mask;
  if (!slots[i].first) used.push_back(i);
  slots[i] = {g, d};
}

const Vec3* PhysicsWorld::Motions::Find(const GameObject* g) const {
  if (slots.empty()) return nullptr;
  size_t i = std::hash<const GameObject*>()(g) * 0x9E3779B97F4A7C15ull >> 20 & mask;
  for (; slots[i].first; i = (i + 1) & mask)
    if (slots[i].first == g) return &slots[i].second;
  return nullptr;
}

// Bodies move before shapes are read, so each entry holds the shape at the end of the step
// together with the travel that led there. Handlers run last, when the search and the comparison
// are complete.
void PhysicsWorld::FixedStep(World& w, float dt) {
  Sync(w);
  ++step_;
  bodyMotion_.Clear(bodies_.size());
  for (size_t i = 0; i < bodies_.size(); ++i) {
    RigidBody* b = bodies_[i];
    if (!b->active()) continue;
    Vec3 d = b->Integrate(dt, gravity);
    if (d != Vec3(0)) bodyMotion_.Set(b->gameObject(), d);
  }
  Refresh();
  // A collider moved out from under its body since the last rebuild.
  for (auto& [c, body] : bodyColliders_) {
    const GameObject* g = c->gameObject();
    while (g && g != body) g = g->parent();
    if (!g) {
      // Rebuild refills the list this loop is walking, so the loop must end right after it.
      Rebuild();
      break;
    }
  }
  moving_.clear();
  movingSlot_.clear();
  for (uint32_t slot = 0; slot < bodyColliders_.size(); ++slot) {
    auto [c, body] = bodyColliders_[slot];
    if (!c->participating()) {
      // Being out for even one step ends the identity, so a collider that comes back gets a fresh
      // Enter instead of a Stay.
      c->pairId_ = 0;
      continue;
    }
    // Colliders that sit out are skipped, so positions in moving_ and bodyColliders_ differ; this
    // maps back to the slot that owns the neighbour cache.
    movingSlot_.push_back(slot);
    Entry e{c, c->worldShape(), {}, Vec3(0), body, c->isTrigger};
    if (const Vec3* d = bodyMotion_.Find(body)) e.motion = *d;
    e.box = e.shape.bounds();
    // Covers both ends of the travel: a shape now spanning 4 to 5 after moving by 3 gets a box
    // from 1 to 5. Without it a fast body would never be compared with what it passed.
    if (e.motion != Vec3(0)) e.box = e.box.Union(e.box.Moved(-e.motion));
    moving_.push_back(e);
  }
  movingGrid_.Build(moving_);
  visitMoving_.assign(moving_.size(), 0);
  FindPairs();
  Diff();
  Dispatch();
}

// The box test is cheap and turns away most distant candidates before the sampled sweep.
bool PhysicsWorld::Touches(const Entry& e, const Entry& o) const {
  return e.box.Overlaps(o.box) && OverlapDuringStep(e.shape, e.motion, o.shape, o.motion);
}

namespace {

bool Contains(const Aabb& outer, const Aabb& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
         inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

// How far around a moving collider its neighbours are gathered, and how many steps of its
// present travel ahead: larger keeps them longer, smaller keeps fewer to test.
constexpr float kNearMargin = 0.5f;
constexpr float kNearAhead = 3.0f;

}  // namespace

// Visits the static entries near a moving one, reusing the neighbours gathered in an earlier step.
// The cached list holds as long as the static grids, the trigger flag and the enlarged box still
// fit; otherwise it is gathered again.
template <class Fn> void PhysicsWorld::ForEachNearStatic(const Entry& e, uint32_t slot, Fn&& fn) {
  Near& n = near_[slot];
  NearItem* kept = &nearItems_[size_t{slot} * kNear];
  auto query = [&](const Aabb& box, auto&& visit) {
    staticTriggers_.Query<true>(box, visitStatic_, visitStamp_, visit);
    // A solid can only pair with triggers, so the static solids matter to a trigger alone.
    if (e.trigger) staticSolids_.Query<true>(box, visitStatic_, visitStamp_, visit);
  };
  if (n.build != staticBuild_ || n.trigger != e.trigger || !Contains(n.fat, e.box)) {
    n.fat = e.box;
    // For a motion of 0.2 per step the box grows by 0.6 ahead plus the margin of 0.5, so at a
    // steady pace the list lasts five more steps.
    if (e.motion != Vec3(0)) n.fat = n.fat.Union(n.fat.Moved(e.motion * kNearAhead));
    n.fat = n.fat.Expanded(kNearMargin);
    n.build = staticBuild_;
    n.trigger = e.trigger;
    n.count = 0;
    query(n.fat, [&](uint32_t j) {
      if (n.count < kNear) kept[n.count] = {statics_[j].box, j};
      // Counting stops at kNear + 1, which means "too many to keep"; such a collider queries the
      // grids directly until its list is gathered anew.
      if (n.count <= kNear) ++n.count;
    });
    ++visitStamp_;  // the same entries are visited again below
  }
  if (n.count > kNear) {
    query(e.box, fn);
    return;
  }
  for (uint32_t k = 0; k < n.count; ++k)
    if (kept[k].box.Overlaps(e.box)) fn(kept[k].index);
}

void PhysicsWorld::FindPairs() {
  found_.clear();
  for (uint32_t i = 0; i < moving_.size(); ++i) {
    const Entry& e = moving_[i];
    ++visitStamp_;
    // The grids test the bounds and, for a solid, that the other is a trigger.
    auto onStatic = [&](uint32_t j) {
      const Entry& o = statics_[j];
      // Rebuild filters statics by their enabled flag alone, so whether the object still takes
      // part is asked here, after the geometry has matched.
      if (Touches(e, o) && o.collider->participating()) found_.emplace_back(e.collider, o.collider);
    };
    auto onMoving = [&](uint32_t j) {
      const Entry& o = moving_[j];
      // Skipping lower indices loses nothing: a trigger sees everything that moves and a solid
      // sees the triggers, so the member with the lower index always finds the pair.
      if (j <= i || o.body == e.body) return;  // each pair once; one body's own colliders never pair
      if (Touches(e, o)) found_.emplace_back(e.collider, o.collider);
    };
    ForEachNearStatic(e, movingSlot_[i], onStatic);
    // A solid pairs with triggers only: the grid skips the other solids without reading them.
    if (e.trigger)
      movingGrid_.Query<true>(e.box, visitMoving_, visitStamp_, onMoving);
    else
      movingGrid_.Query<true, true>(e.box, visitMoving_, visitStamp_, onMoving);
  }
}

// An `a` of 0 marks a free slot, as 0 means no identity. The search ends there, which works
// because the table is kept at most half full. Callers pass the smaller id first.
PhysicsWorld::PairTable::Slot* PhysicsWorld::PairTable::Find(uint64_t a, uint64_t b) {
  if (slots.empty()) return nullptr;
  for (size_t i = Home(a, b);; i = (i + 1) & mask) {
    Slot& s = slots[i];
    if (s.a == 0) return nullptr;
    if (s.a == a && s.b == b) return &s;
  }
}

// Does not look for an existing entry, so the caller must have tried Find. Growing comes before
// the home slot is computed because it changes the mask.
void PhysicsWorld::PairTable::Insert(uint64_t a, uint64_t b, uint64_t step, uint32_t index) {
  if ((count + 1) * 2 > slots.size()) Grow();
  size_t i = Home(a, b);
  while (slots[i].a != 0) i = (i + 1) & mask;
  slots[i] = {a, b, step, index};
  ++count;
}

void PhysicsWorld::PairTable::Erase(Slot* s) {
  size_t i = static_cast<size_t>(s - slots.data());
  // Shift later members of the run back into the hole, each no further than its home.
  for (size_t j = (i + 1) & mask; slots[j].a != 0; j = (j + 1) & mask) {
    size_t home = Home(slots[j].a, slots[j].b);
    // A member may move into the hole only if the hole is not before its home. With the hole at 6,
    // a member at 7 whose home is 5 moves, while one whose home is 7 stays, as Find would start
    // beyond it otherwise. Distances are masked to work across the end of the table.
    if (((j - home) & mask) >= ((j - i) & mask)) {
      slots[i] = slots[j];
      i = j;
    }
  }
  slots[i] = Slot{};
  --count;
}

void PhysicsWorld::PairTable::Grow() {
  std::vector<Slot> old;
  old.swap(slots);
  slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
  mask = slots.size() - 1;
  // Insert counts the members again as they go into their new places.
  count = 0;
  for (const Slot& s : old)
    if (s.a != 0) Insert(s.a, s.b, s.step, s.index);
}

// Sorts this step's pairs into Enter and Stay, and what remains of the last step's into Exit. The
// table maps a pair of ids to the step it was last seen in and its place in the pair list.
void PhysicsWorld::Diff() {
  events_.clear();
  ended_.clear();
  lastPairs_.clear();
  lastPairs_.swap(pairs_);
  for (auto [a, b] : found_) {
    if (a->pairId_ == 0) a->pairId_ = nextPairId_++;
    if (b->pairId_ == 0) b->pairId_ = nextPairId_++;
    // One fixed order gives the same key no matter which of the two found the other. The loop
    // works on copies, so found_ is left as it was.
    if (a->pairId_ > b->pairId_) std::swap(a, b);
    auto index = static_cast<uint32_t>(pairs_.size());
    if (PairTable::Slot* s = table_.Find(a->pairId_, b->pairId_)) {
      if (s->step == step_) continue;  // found twice in one step
      // The slot was not yet touched in this step, so its index still refers to the previous list.
      Pair& last = lastPairs_[s->index];
      // Marked before the move so that the leftover in lastPairs_ also carries the step number and
      // the loop below passes over it.
      last.seen = step_;
      pairs_.push_back(std::move(last));
      s->step = step_;
      s->index = index;
      events_.push_back({Report::Stay, index});
    } else {
      table_.Insert(a->pairId_, b->pairId_, step_, index);
      pairs_.push_back({a->pairId_, b->pairId_, a, b, step_});
      events_.push_back({Report::Enter, index});
    }
  }
  for (Pair& p : lastPairs_) {
    if (p.seen == step_) continue;
    // Taken out of the table even when no exit is reported; otherwise the slot would keep an index
    // into a list that is gone.
    table_.Erase(table_.Find(p.a, p.b));
    // Still both here with the same identities: they moved apart. Otherwise one of them was
    // disabled, deactivated or destroyed, which ends the pair without a report.
    Collider* a = p.ca.get();
    Collider* b = p.cb.get();
    if (a && b && a->pairId_ == p.a && b->pairId_ == p.b && a->participating() && b->participating()) {
      // Exit events index ended_, the other two kinds index pairs_; Dispatch chooses the list by
      // the kind.
      events_.push_back({Report::Exit, static_cast<uint32_t>(ended_.size())});
      ended_.push_back(std::move(p));
    }
  }
}

namespace {

void Call(Behaviour* b, Collider& other, int kind) {
  switch (kind) {
    case 0: b->OnTriggerEnter(other); break;
    case 1: b->OnTriggerStay(other); break;
    default: b->OnTriggerExit(other); break;
  }
}

// Calls the behaviours of one object. Bit i of `bits` stands for component i, which covers the
// first 64 components; the rest are asked one by one.
void Deliver(GameObject* g, Collider& other, int kind, std::vector<ObjectRef<Behaviour>>& scratch) {
  const auto& components = g->components();
  uint64_t bits = g->behaviourBits();
  auto behaviour = [&](int i) { return static_cast<Behaviour*>(components[static_cast<size_t>(i)].get()); };
  // One behaviour (the usual case) needs no list held across the calls.
  if (components.size() <= 64 && bits != 0 && (bits & (bits - 1)) == 0) {
    Behaviour* only = behaviour(std::countr_zero(bits));
    if (only->isActiveAndEnabled() && other.alive()) Call(only, other, kind);
    return;
  }
  scratch.clear();
  // The list is complete before the first call because a handler may change the object's
  // components. Weak references let the loop skip behaviours destroyed along the way.
  for (uint64_t m = bits; m; m &= m - 1) scratch.emplace_back(behaviour(std::countr_zero(m)));
  for (size_t i = 64; i < components.size(); ++i)
    if (components[i]->isBehaviour()) scratch.emplace_back(static_cast<Behaviour*>(components[i].get()));
  for (auto& r : scratch) {
    Behaviour* b = r.get();
    if (!b || !b->isActiveAndEnabled() || !other.alive()) continue;
    Call(b, other, kind);
  }
}

// The object of the moving body above a collider's object.
GameObject* BodyAbove(Collider* c) {
  // Starts at the parent, since the collider's own object is always told separately.
  for (GameObject* g = c->gameObject()->parent(); g; g = g->parent())
    if (g->GetComponent<RigidBody>() || g->GetComponent<CharacterMover>()) return g;
  return nullptr;
}

}  // namespace

void PhysicsWorld::Dispatch() {
  if (events_.empty()) return;
  // Handlers may query the physics or destroy colliders; none of that touches the pairs.
  std::vector<Event> events;
  events.swap(events_);
  std::vector<ObjectRef<Behaviour>> scratch;
  for (const Event& e : events) {
    const Pair& p = e.kind == Report::Exit ? ended_[e.index] : pairs_[e.index];
    int kind = e.kind == Report::Enter ? 0 : e.kind == Report::Stay ? 1 : 2;
    for (int side = 0; side < 2; ++side) {
      const ObjectRef<Collider>& self = side == 0 ? p.ca : p.cb;
      const ObjectRef<Collider>& other = side == 0 ? p.cb : p.ca;
      // A handler of an earlier event, or of the first side, may have destroyed either collider;
      // the rest of this event is then dropped.
      if (!self || !other) break;
      // A collider on a child of a moving body: the body's object hears it too.
      Collider* c = self.get();
      ObjectRef<GameObject> bodyObj;
      // Looked up before the first delivery, because a handler may destroy the collider or move it
      // to another parent.
      if (c->gameObject()->parent() && !c->isBody() && !c->GetComponent<RigidBody>()) bodyObj = BodyAbove(c);
      Deliver(self->gameObject(), *other, kind, scratch);
      if (bodyObj && other) Deliver(bodyObj.get(), *other, kind, scratch);
    }
  }
  events.clear();
  if (events_.empty()) events_.swap(events);  // keep the memory for the next step
  ended_.clear();
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Accepts(const Collider* c, uint32_t mask, QueryTriggers q) const {
  // The layer and trigger checks come first as the cheap ones; whether the collider participates
  // is asked last.
  if (!(mask & LayerBit(c->layer()))) return false;
  if (c->isTrigger) {
    bool hit = q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && queriesHitTriggers);
    if (!hit) return false;
  }
  return c->participating();
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t mask, QueryTriggers q) {
  std::vector<Collider*> out;
  WorldShape s = WorldShape::Sphere(center, radius);
  ForEachNear(s.bounds(), [&](Collider& c, const WorldShape& cs) {
    if (Accepts(&c, mask, q) && Overlap(s, cs)) out.push_back(&c);
  });
  return out;
}

bool PhysicsWorld::CheckSphere(const Vec3& center, float radius, uint32_t mask, QueryTriggers q) {
  WorldShape s = WorldShape::Sphere(center, radius);
  bool any = false;
  ForEachNear(s.bounds(), [&](Collider& c, const WorldShape& cs) {
    // The walk is not cut short, but once something is found the flag skips the remaining exact
    // tests.
    if (!any && Accepts(&c, mask, q) && Overlap(s, cs)) any = true;
  });
  return any;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t mask, QueryTriggers q) {
  float len = glm::length(direction);
  // Written as a negation so that a NaN distance is refused together with negative ones.
  if (len < 1e-9f || !(maxDistance >= 0)) return false;
  Vec3 d = direction / len;
  // Capping the length keeps the search box finite for an infinite maxDistance, where multiplying
  // by a zero component would give NaN.
  Vec3 end = origin + d * std::min(maxDistance, 1e5f);
  Aabb ray{glm::min(origin, end), glm::max(origin, end)};
  bool any = false;
  float best = maxDistance;
  ForEachNear(ray, [&](Collider& c, const WorldShape& cs) {
    if (!Accepts(&c, mask, q)) return;
    float t;
    Vec3 n;
    // Shrinking `best` leaves the nearest hit whatever the visiting order, and a hit exactly at
    // maxDistance counts. `hit` is written only here, so it stays untouched when the ray misses.
    if (RayShape(origin, d, cs, t, n) && t <= best) {
      best = t;
      any = true;
      hit.collider = &c;
      hit.distance = t;
      hit.point = origin + d * t;
      hit.normal = n;
    }
  });
  return any;
}

// ---------------------------------------------------------------- facade

PhysicsWorld* Physics::world() {
  World* w = World::Current();
  if (!w) return nullptr;
  PhysicsWorld* pw = w->GetSystem<PhysicsWorld>();
  // Makes sure a query issued before the first fixed step already sees the colliders that were
  // live earlier.
  if (pw) pw->Sync(*w);
  return pw;
}

Vec3 Physics::gravity() {
  PhysicsWorld* pw = world();
  return pw ? pw->gravity : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) {
  // Without a current world or physics system the new value is dropped.
  if (PhysicsWorld* pw = world()) pw->gravity = g;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& c, float r, uint32_t mask, QueryTriggers q) {
  PhysicsWorld* pw = world();
  return pw ? pw->OverlapSphere(c, r, mask, q) : std::vector<Collider*>{};
}

bool Physics::CheckSphere(const Vec3& c, float r, uint32_t mask, QueryTriggers q) {
  PhysicsWorld* pw = world();
  return pw && pw->CheckSphere(c, r, mask, q);
}

bool Physics::Raycast(const Vec3& o, const Vec3& d, float maxDistance, RaycastHit& hit, uint32_t mask, QueryTriggers q) {
  PhysicsWorld* pw = world();
  return pw && pw->Raycast(o, d, maxDistance, hit, mask, q);
}

bool Physics::Raycast(const Vec3& o, const Vec3& d, float maxDistance, uint32_t mask, QueryTriggers q) {
  RaycastHit hit;
  return Raycast(o, d, maxDistance, hit, mask, q);
}

bool Physics::Linecast(const Vec3& from, const Vec3& to, RaycastHit& hit, uint32_t mask, QueryTriggers q) {
  Vec3 d = to - from;
  float len = glm::length(d);
  if (len < 1e-9f) return false;
  // Raycast normalises the direction itself, so the raw difference is passed with its length as
  // the limit, and a hit exactly at `to` still counts.
  return Raycast(from, d, len, hit, mask, q);
}

bool Physics::Linecast(const Vec3& from, const Vec3& to, uint32_t mask, QueryTriggers q) {
  RaycastHit hit;
  return Linecast(from, to, hit, mask, q);
}

}  // namespace tw
