#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/RigidBody.h"

namespace tw {

namespace {

// Colliders spanning more cells than this (ground, sea) are kept out of the grid and tested
// against every body directly.
constexpr int64_t kMaxCellsPerCollider = 64;

// Cell coordinate of a position, safe for far away or broken (NaN) values.
int64_t CellOf(float v, float size) {
  float c = v / size;
  if (!(c == c)) return 0;
  return static_cast<int64_t>(std::floor(std::clamp(c, -1e9f, 1e9f)));
}

}  // namespace

PhysicsWorld::~PhysicsWorld() {
  for (Collider* c : colliders_) c->registry_ = nullptr;
  for (RigidBody* b : bodies_) b->registry_ = nullptr;
}

// ---------------------------------------------------------------- registry

void PhysicsWorld::Add(Collider* c) {
  if (c->registry_) return;
  c->registry_ = this;
  c->registryIndex_ = colliders_.size();
  colliders_.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
  if (c->registry_ != this) return;
  size_t i = c->registryIndex_;
  if (i < colliders_.size() && colliders_[i] == c) {
    colliders_[i] = colliders_.back();
    colliders_[i]->registryIndex_ = i;
    colliders_.pop_back();
  }
  c->registry_ = nullptr;
  c->pairId_ = 0;
}

void PhysicsWorld::AddBody(RigidBody* b) {
  if (b->registry_) return;
  b->registry_ = this;
  b->registryIndex_ = bodies_.size();
  bodies_.push_back(b);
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
}

void PhysicsWorld::Sync(World& w) {
  if (scanned_) return;
  scanned_ = true;
  // Objects that went live before this system was added.
  for (Collider* c : w.FindObjectsOfType<Collider>())
    if (c->gameObject()->live()) Add(c);
  for (RigidBody* b : w.FindObjectsOfType<RigidBody>())
    if (b->gameObject()->live()) AddBody(b);
}

// ---------------------------------------------------------------- fixed step

void PhysicsWorld::FixedStep(World& w, float dt) {
  Sync(w);
  ++step_;
  bodyMotion_.clear();
  for (size_t i = 0; i < bodies_.size(); ++i) {
    RigidBody* b = bodies_[i];
    if (!b->active()) continue;
    Vec3 d = b->Integrate(dt, gravity);
    bodyMotion_[b->gameObject()] = d;
  }
  Gather();
  BuildGrid();
  FindPairs();
  Diff();
  Dispatch();
}

void PhysicsWorld::Gather() {
  entries_.clear();
  for (Collider* c : colliders_)
    if (c->isBody()) bodyMotion_.try_emplace(c->gameObject(), Vec3(0));
  for (Collider* c : colliders_) {
    if (!c->participating()) {
      c->pairId_ = 0;
      continue;
    }
    if (c->pairId_ == 0) c->pairId_ = nextPairId_++;
    Entry e{c, c->worldShape(), {}, Vec3(0), nullptr, c->isTrigger, false};
    if (!bodyMotion_.empty())
      for (const GameObject* g = c->gameObject(); g; g = g->parent())
        if (auto it = bodyMotion_.find(g); it != bodyMotion_.end()) {
          e.body = g;
          e.motion = it->second;
          break;
        }
    e.box = e.shape.bounds();
    if (e.motion != Vec3(0)) e.box = e.box.Union(e.box.Moved(-e.motion));
    entries_.push_back(e);
  }
}

uint64_t PhysicsWorld::CellKey(int x, int y, int z) const {
  uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0x165667B19E3779F9ull;
  return h ^ (h >> 29);
}

template <class Fn> void PhysicsWorld::ForCells(const Aabb& box, Fn&& fn) const {
  auto cell = [&](float v) { return static_cast<int>(CellOf(v, cellSize_)); };
  int x0 = cell(box.min.x), x1 = cell(box.max.x);
  int y0 = cell(box.min.y), y1 = cell(box.max.y);
  int z0 = cell(box.min.z), z1 = cell(box.max.z);
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      for (int z = z0; z <= z1; ++z) fn(CellKey(x, y, z));
}

void PhysicsWorld::BuildGrid() {
  // A hashed uniform grid filled by counting sort: linear in the number of colliders, and a
  // bucket shared by two cells only costs a few extra bounds tests.
  large_.clear();
  size_t buckets = 64;
  while (buckets < entries_.size() * 2) buckets <<= 1;
  cellStart_.assign(buckets + 1, 0);
  const size_t mask = buckets - 1;
  auto span = [&](const Aabb& b) {
    auto n = [&](float lo, float hi) { return CellOf(hi, cellSize_) - CellOf(lo, cellSize_) + 1; };
    return n(b.min.x, b.max.x) * n(b.min.y, b.max.y) * n(b.min.z, b.max.z);
  };
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    int64_t cells = span(e.box);
    e.large = !(cells > 0 && cells <= kMaxCellsPerCollider);
    if (e.large) {
      large_.push_back(i);
      continue;
    }
    ForCells(e.box, [&](uint64_t k) { ++cellStart_[(k & mask) + 1]; });
  }
  for (size_t b = 0; b < buckets; ++b) cellStart_[b + 1] += cellStart_[b];
  cellItems_.assign(cellStart_[buckets], 0);
  std::vector<uint32_t> cursor(cellStart_.begin(), cellStart_.end() - 1);
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.large) continue;
    ForCells(e.box, [&](uint64_t k) { cellItems_[cursor[k & mask]++] = i; });
  }
  visit_.assign(entries_.size(), 0);
  visitStamp_ = 0;
}

bool PhysicsWorld::Touches(const Entry& e, const Entry& o) const {
  if (!e.box.Overlaps(o.box)) return false;
  if (Overlap(e.shape, o.shape)) return true;
  // Sweep the relative travel of this step, sampled finer than either shape is thick.
  Vec3 rel = e.motion - o.motion;
  float dist = glm::length(rel);
  if (dist < 1e-6f) return false;
  float stepLen = std::max(0.02f, 0.5f * std::min(e.shape.thickness(), o.shape.thickness()));
  int n = std::clamp(static_cast<int>(std::ceil(dist / stepLen)), 1, 128);
  for (int i = 0; i < n; ++i) {
    float back = 1.0f - static_cast<float>(i) / static_cast<float>(n);  // 1 = where it started
    if (Overlap(e.shape.Moved(-rel * back), o.shape)) return true;
  }
  return false;
}

void PhysicsWorld::FindPairs() {
  found_.clear();
  const size_t mask = cellStart_.size() - 2;
  auto consider = [&](uint32_t i, uint32_t j) {
    if (i == j) return;
    const Entry& e = entries_[i];
    const Entry& o = entries_[j];
    if (!e.trigger && !o.trigger) return;
    if (o.body) {
      if (o.body == e.body) return;  // one body's own colliders
      if (j < i) return;             // two bodies: found once, from the lower index
    }
    if (Touches(e, o)) found_.emplace_back(i, j);
  };
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.body) continue;
    ++visitStamp_;
    if (e.large) {
      for (uint32_t j = 0; j < entries_.size(); ++j) consider(i, j);
      continue;
    }
    ForCells(e.box, [&](uint64_t k) {
      size_t b = k & mask;
      for (uint32_t p = cellStart_[b]; p < cellStart_[b + 1]; ++p) {
        uint32_t j = cellItems_[p];
        if (visit_[j] == visitStamp_) continue;
        visit_[j] = visitStamp_;
        consider(i, j);
      }
    });
    for (uint32_t j : large_)
      if (visit_[j] != visitStamp_) {
        visit_[j] = visitStamp_;
        consider(i, j);
      }
  }
}

void PhysicsWorld::Diff() {
  events_.clear();
  for (auto [i, j] : found_) {
    Collider* a = entries_[i].collider;
    Collider* b = entries_[j].collider;
    if (a->pairId_ > b->pairId_) std::swap(a, b);
    PairKey key{a->pairId_, b->pairId_};
    auto [it, inserted] = pairs_.try_emplace(key);
    Pair& p = it->second;
    if (p.seen == step_) continue;
    p.seen = step_;
    if (inserted) {
      p.a = a;
      p.b = b;
      events_.push_back({Report::Enter, a, b});
    } else {
      events_.push_back({Report::Stay, a, b});
    }
  }
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& p = it->second;
    if (p.seen == step_) {
      ++it;
      continue;
    }
    // Still both here with the same identities: they moved apart. Otherwise one of them was
    // disabled, deactivated or destroyed, which ends the pair without a report.
    Collider* a = p.a.get();
    Collider* b = p.b.get();
    if (a && b && a->pairId_ == it->first.a && b->pairId_ == it->first.b && a->participating() &&
        b->participating())
      events_.push_back({Report::Exit, p.a, p.b});
    it = pairs_.erase(it);
  }
}

namespace {

void Deliver(GameObject* g, Collider& other, int kind, std::vector<ObjectRef<Behaviour>>& scratch) {
  scratch.clear();
  for (auto& c : g->components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) scratch.emplace_back(b);
  for (auto& r : scratch) {
    Behaviour* b = r.get();
    if (!b || !b->isActiveAndEnabled() || !other.alive()) continue;
    switch (kind) {
      case 0: b->OnTriggerEnter(other); break;
      case 1: b->OnTriggerStay(other); break;
      default: b->OnTriggerExit(other); break;
    }
  }
}

// The object of the moving body a collider belongs to, when that is not the collider's own.
GameObject* BodyObject(Collider* c) {
  for (GameObject* g = c->gameObject()->parent(); g; g = g->parent())
    if (g->GetComponent<RigidBody>() || g->GetComponent<CharacterMover>()) return g;
  return nullptr;
}

}  // namespace

void PhysicsWorld::Dispatch() {
  if (events_.empty()) return;
  std::vector<Event> events;
  events.swap(events_);
  std::vector<ObjectRef<Behaviour>> scratch;
  for (auto& e : events) {
    int kind = e.kind == Report::Enter ? 0 : e.kind == Report::Stay ? 1 : 2;
    for (int side = 0; side < 2; ++side) {
      const ObjectRef<Collider>& self = side == 0 ? e.a : e.b;
      const ObjectRef<Collider>& other = side == 0 ? e.b : e.a;
      if (!self || !other) break;
      // A collider on a child of a moving body: the body's object hears it too.
      ObjectRef<GameObject> bodyObj =
          self->isBody() || self->GetComponent<RigidBody>() ? nullptr : BodyObject(self.get());
      Deliver(self->gameObject(), *other, kind, scratch);
      if (bodyObj && other) Deliver(bodyObj.get(), *other, kind, scratch);
    }
  }
  events.clear();
  if (events_.empty()) events_.swap(events);  // keep the memory for the next step
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Accepts(const Collider* c, uint32_t mask, QueryTriggers q) const {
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
  Aabb box = s.bounds();
  for (Collider* c : colliders_) {
    if (!Accepts(c, mask, q)) continue;
    const WorldShape& cs = c->worldShape();
    if (cs.bounds().Overlaps(box) && Overlap(s, cs)) out.push_back(c);
  }
  return out;
}

bool PhysicsWorld::CheckSphere(const Vec3& center, float radius, uint32_t mask, QueryTriggers q) {
  WorldShape s = WorldShape::Sphere(center, radius);
  Aabb box = s.bounds();
  for (Collider* c : colliders_) {
    if (!Accepts(c, mask, q)) continue;
    const WorldShape& cs = c->worldShape();
    if (cs.bounds().Overlaps(box) && Overlap(s, cs)) return true;
  }
  return false;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t mask, QueryTriggers q) {
  float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance >= 0)) return false;
  Vec3 d = direction / len;
  Vec3 end = origin + d * std::min(maxDistance, 1e6f);
  Aabb ray{glm::min(origin, end), glm::max(origin, end)};
  bool any = false;
  float best = maxDistance;
  for (Collider* c : colliders_) {
    if (!Accepts(c, mask, q)) continue;
    const WorldShape& cs = c->worldShape();
    if (!cs.bounds().Overlaps(ray)) continue;
    float t;
    Vec3 n;
    if (RayShape(origin, d, cs, t, n) && t <= best) {
      best = t;
      any = true;
      hit.collider = c;
      hit.distance = t;
      hit.point = origin + d * t;
      hit.normal = n;
    }
  }
  return any;
}

// ---------------------------------------------------------------- facade

PhysicsWorld* Physics::world() {
  World* w = World::Current();
  if (!w) return nullptr;
  PhysicsWorld* pw = w->GetSystem<PhysicsWorld>();
  if (pw) pw->Sync(*w);
  return pw;
}

Vec3 Physics::gravity() {
  PhysicsWorld* pw = world();
  return pw ? pw->gravity : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) {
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
  return Raycast(from, d, len, hit, mask, q);
}

bool Physics::Linecast(const Vec3& from, const Vec3& to, uint32_t mask, QueryTriggers q) {
  RaycastHit hit;
  return Linecast(from, to, hit, mask, q);
}

}  // namespace tw
