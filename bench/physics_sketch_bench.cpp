// A sketch of the physics step with all of its own state in compact arrays of its own, over the
// same island as the engine's step: how far a layout built for the job could take the step's growth
// from 1k to 10k colliders. It finds the same trigger pairs and calls the same behaviours, but it
// knows the island is fixed: it makes none of the checks the engine must make (handles, colliders
// switched off or destroyed, objects reparented, fixed colliders that move), so it is a bound for
// any such layout, not a replacement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/PhysicsIsland.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/RigidBody.h"

namespace {

using namespace tw;
using bench::Counter;
using bench::Island;
using bench::TwoIslands;

// Built once from an island, which it holds by reference and which must outlive it, then driven by
// Step. Movers and fixed colliders draw their ids from one sequence, so two ids identify a pair.
class CompactStep {
 public:
  explicit CompactStep(Island& island) : island_(island) {
    uint32_t id = 1;
    for (auto* list : {&island.walkers, &island.arrows})
      for (GameObject* g : *list) {
        Collider* c = g->GetComponent<Collider>();
        // Ids start at 1, so no pair's key is ever 0, the mark of an empty table slot.
        movers_.push_back({c, &g->transform(), g->GetComponent<RigidBody>(), g->GetComponent<Counter>(), c->isTrigger, id++});
      }
    shape_.resize(movers_.size());
    box_.resize(movers_.size());
    travel_.resize(movers_.size());
    near_.resize(movers_.size());
    cells_ = static_cast<int>(std::ceil(island.side / kCell)) + 1;
    // The fixed colliders, sorted by the cell of their centre; those wider than a few cells
    // (the ground) are visited by every query.
    std::vector<std::pair<uint32_t, Collider*>> fixed;
    for (Collider* c : island.w->FindObjectsOfType<Collider>()) {
      if (c->gameObject()->GetComponent<RigidBody>()) continue;
      Aabb b = c->bounds();
      Vec3 mid = (b.min + b.max) * 0.5f;
      bool wide = b.max.x - b.min.x > 4 * kCell;
      // Cells are numbered x * cells_ + z, so neighbours in z are consecutive and a run of them is
      // one slice of the sorted array.
      fixed.emplace_back(wide ? kWide : static_cast<uint32_t>(Cell(mid.x) * cells_ + Cell(mid.z)), c);
    }
    // kWide is the largest uint32_t, so wide colliders sort to the end and the cell offsets can
    // count from index 0.
    std::stable_sort(fixed.begin(), fixed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    cellStart_.assign(static_cast<size_t>(cells_) * cells_ + 1, 0);
    for (auto [cell, c] : fixed) {
      auto i = static_cast<uint32_t>(fixed_.size());
      fixed_.push_back({c->bounds(), id++, c->isTrigger});
      fixedShape_.push_back(c->worldShape());
      fixedListener_.push_back(c->gameObject()->GetComponent<Counter>());
      fixedCollider_.push_back(c);
      if (cell == kWide)
        wide_.push_back(i);
      else
        ++cellStart_[cell + 1];
    }
    // Counts become start offsets: three cells holding 2, 0 and 3 colliders give 0, 2, 2, 5, so
    // the last one owns indices 2 to 4.
    for (size_t k = 0; k + 1 < cellStart_.size(); ++k) cellStart_[k + 1] += cellStart_[k];
    size_t slots = 64;
    while (slots < movers_.size() * 8) slots <<= 1;
    // The table never grows, and a probe stops only at its key or an empty slot, so the last
    // step's pairs and the new ones together must stay below the slot count. 1000 movers get 8192
    // slots.
    table_.assign(slots, Slot{});
    size_t buckets = 64;
    while (buckets < movers_.size() * 2) buckets <<= 1;
    bucketMask_ = buckets - 1;
  }

  size_t pairCount() const { return pairs_.size(); }

  // Every mover is moved before any shape is read, so both finders see the same poses. Diff needs
  // the full found list, and Report comes last so that behaviours are called once the pair lists
  // are settled.
  void Step(float dt) {
    ++step_;
    island_.Move();
    for (size_t i = 0; i < movers_.size(); ++i) {
      Mover& m = movers_[i];
      travel_[i] = m.body && !m.body->isKinematic ? m.body->velocity * dt : Vec3(0);
      if (travel_[i] != Vec3(0)) m.transform->SetPosition(m.transform->position() + travel_[i]);
    }
    for (size_t i = 0; i < movers_.size(); ++i) {
      shape_[i] = movers_[i].collider->worldShape();
      Aabb b = shape_[i].bounds();
      // The box covers the whole path of the step: one that ends at x 0 to 1 after travelling 0.2
      // spans -0.2 to 1, so colliders passed on the way are candidates too.
      box_[i] = travel_[i] != Vec3(0) ? b.Union(b.Moved(-travel_[i])) : b;
    }
    found_.clear();
    FindFixed();
    FindMoving();
    Diff();
    Report();
  }

 private:
  static constexpr float kCell = 4;
  static constexpr uint32_t kWide = UINT32_MAX;
  static constexpr uint32_t kKept = 14;
  struct Mover {
    Collider* collider;
    Transform* transform;
    RigidBody* body;
    Counter* listener;
    bool trigger;
    uint32_t id;
  };
  struct Fixed {
    Aabb box;
    uint32_t id;
    bool trigger;
  };
  struct Near {  // the fixed colliders around a mover, kept while it stays inside `fat`
    Aabb fat;
    bool valid = false;
    uint32_t count = 0;
    std::array<uint32_t, kKept> items{};
  };
  struct Found {
    uint32_t a, b;
    bool fixed;  // b indexes the fixed colliders, else the movers
  };
  // Carries listeners and colliders from step to step, so a continuing pair needs no fresh lookup.
  // `seen` is the last step that found it.
  struct Pair {
    uint64_t key;
    Counter* listenerA;
    Collider* a;
    Counter* listenerB;
    Collider* b;
    uint64_t seen;
  };
  struct Slot {
    uint64_t key = 0;
    uint64_t step = 0;
    uint32_t index = 0;
  };

  int Cell(float v) const { return std::clamp(static_cast<int>(std::floor(v / kCell)), 0, cells_ - 1); }

  // Each fixed collider whose centre's cell lies within a collider's reach of `box`.
  template <class Fn> void ForEachFixed(const Aabb& box, Fn&& fn) const {
    for (uint32_t j : wide_) fn(j);
    // Colliders are filed by centre alone, so the search reaches 2 beyond the box: x from 5 to 6
    // searches 3 to 8, which is cells 0 to 2.
    int x0 = Cell(box.min.x - 2), x1 = Cell(box.max.x + 2), z0 = Cell(box.min.z - 2), z1 = Cell(box.max.z + 2);
    for (int x = x0; x <= x1; ++x)
      for (uint32_t j = cellStart_[x * cells_ + z0], end = cellStart_[x * cells_ + z1 + 1]; j < end; ++j) fn(j);
  }

  void FindFixed() {
    for (uint32_t i = 0; i < movers_.size(); ++i) {
      Near& n = near_[i];
      const Aabb& box = box_[i];
      bool trigger = movers_[i].trigger;
      bool inside = n.valid && n.fat.min.x <= box.min.x && n.fat.min.y <= box.min.y && n.fat.min.z <= box.min.z &&
                    box.max.x <= n.fat.max.x && box.max.y <= n.fat.max.y && box.max.z <= n.fat.max.z;
      if (!inside) {
        // Stretched three steps ahead along the travel, so a steady mover can reuse its list for
        // several steps: at 0.2 a step that is 0.6 more, besides the margin.
        n.fat = travel_[i] != Vec3(0) ? box.Union(box.Moved(travel_[i] * 3.0f)) : box;
        n.fat = n.fat.Expanded(0.5f);
        n.valid = true;
        n.count = 0;
        ForEachFixed(n.fat, [&](uint32_t j) {
          if ((!trigger && !fixed_[j].trigger) || !fixed_[j].box.Overlaps(n.fat)) return;
          if (n.count < kKept) n.items[n.count] = j;
          // Counting stops at kKept + 1, that is 15, which marks a list that did not fit.
          if (n.count <= kKept) ++n.count;
        });
      }
      auto test = [&](uint32_t j) {
        if (!trigger && !fixed_[j].trigger) return;  // a solid pairs with triggers only
        if (box.Overlaps(fixed_[j].box) && OverlapDuringStep(shape_[i], travel_[i], fixedShape_[j], Vec3(0)))
          found_.push_back({i, j, true});
      };
      // An overflowed list lacks some neighbours, so the grid is searched afresh with the step's
      // own box.
      if (n.count > kKept)
        ForEachFixed(box, test);
      else
        for (uint32_t k = 0; k < n.count; ++k) test(n.items[k]);
    }
  }

  // Sorts the movers into hashed cell buckets by counting, prefix sum and filling, then compares
  // within each bucket. Hashed cells need no bounds, unlike the fixed grid.
  void FindMoving() {
    auto bucket = [&](int64_t x, int64_t z) {
      uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(z) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<size_t>(h >> 40) & bucketMask_;
    };
    ranges_.resize(movers_.size());
    bucketStart_.assign(bucketMask_ + 2, 0);
    auto cells = [&](uint32_t i, auto&& fn) {
      const auto& r = ranges_[i];
      for (int64_t x = r[0]; x <= r[1]; ++x)
        for (int64_t z = r[2]; z <= r[3]; ++z) fn(bucket(x, z));
    };
    for (uint32_t i = 0; i < movers_.size(); ++i) {
      const Aabb& b = box_[i];
      auto c = [](float v) { return static_cast<int64_t>(std::floor(v / kCell)); };
      // The range is stored so that all three passes visit the same buckets. A box at x 3 to 5 and
      // z 9 to 10 covers x cells 0 and 1 and z cell 2, hence two entries.
      ranges_[i] = {c(b.min.x), c(b.max.x), c(b.min.z), c(b.max.z)};
      cells(i, [&](size_t k) { ++bucketStart_[k + 1]; });
    }
    for (size_t k = 0; k + 1 < bucketStart_.size(); ++k) bucketStart_[k + 1] += bucketStart_[k];
    bucketItems_.resize(bucketStart_.back());
    bucketFill_.assign(bucketMask_ + 1, 0);
    for (uint32_t i = 0; i < movers_.size(); ++i)
      cells(i, [&](size_t k) { bucketItems_[bucketStart_[k] + bucketFill_[k]++] = i; });
    for (uint32_t i = 0; i < movers_.size(); ++i)
      cells(i, [&](size_t k) {
        for (uint32_t p = bucketStart_[k]; p < bucketStart_[k + 1]; ++p) {
          uint32_t j = bucketItems_[p];
          // Taking only j above i drops self-pairs and mirrored ones. A pair can still turn up
          // again through another shared cell or a hash collision; Diff discards such repeats.
          if (j <= i || (!movers_[i].trigger && !movers_[j].trigger)) continue;
          if (box_[i].Overlaps(box_[j]) && OverlapDuringStep(shape_[i], travel_[i], shape_[j], travel_[j]))
            found_.push_back({i, j, false});
        }
      });
  }

  size_t Home(uint64_t key) const { return static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> 40) & (table_.size() - 1); }

  void Diff() {
    last_.swap(pairs_);
    pairs_.clear();
    size_t mask = table_.size() - 1;
    for (const Found& f : found_) {
      uint64_t a = movers_[f.a].id, b = f.fixed ? fixed_[f.b].id : movers_[f.b].id;
      // The smaller id goes in the upper half, so ids 3 and 7 give 3 << 32 | 7 whichever side
      // found the other.
      uint64_t key = std::min(a, b) << 32 | std::max(a, b);
      size_t s = Home(key);
      while (table_[s].key && table_[s].key != key) s = (s + 1) & mask;
      if (table_[s].key == key) {
        if (table_[s].step == step_) continue;  // found twice in one step
        // The slot is not yet stamped with this step, so its index still refers to last_. Marking
        // the old entry keeps it from being reported as ended.
        Pair& was = last_[table_[s].index];
        was.seen = step_;
        table_[s].step = step_;
        table_[s].index = static_cast<uint32_t>(pairs_.size());
        pairs_.push_back(was);
      } else {
        table_[s] = {key, step_, static_cast<uint32_t>(pairs_.size())};
        Counter* lb = f.fixed ? fixedListener_[f.b] : movers_[f.b].listener;
        Collider* cb = f.fixed ? fixedCollider_[f.b] : movers_[f.b].collider;
        pairs_.push_back({key, movers_[f.a].listener, movers_[f.a].collider, lb, cb, step_});
      }
    }
    ended_.clear();
    for (const Pair& p : last_) {
      if (p.seen == step_) continue;
      size_t i = Home(p.key);
      while (table_[i].key != p.key) i = (i + 1) & mask;
      // Closes the gap instead of just emptying the slot, which would cut off probes for entries
      // further on. An entry moves back unless its home lies after the hole: with the hole at 10,
      // one at 11 moves if its home is 10 and stays if it is 11.
      for (size_t j = (i + 1) & mask; table_[j].key; j = (j + 1) & mask)
        if (((j - Home(table_[j].key)) & mask) >= ((j - i) & mask)) {
          table_[i] = table_[j];
          i = j;
        }
      table_[i] = Slot{};
      ended_.push_back(p);
    }
  }

  void Report() {
    auto call = [](Counter* listener, Collider& other, bool exit) {
      if (!listener || !listener->isActiveAndEnabled()) return;
      if (exit)
        listener->OnTriggerExit(other);
      else
        listener->OnTriggerStay(other);
    };
    // A new pair is reported as a stay too; there is no separate enter call. All stays go out
    // before the exits.
    for (const Pair& p : pairs_) {
      call(p.listenerA, *p.b, false);
      call(p.listenerB, *p.a, false);
    }
    for (const Pair& p : ended_) {
      call(p.listenerA, *p.b, true);
      call(p.listenerB, *p.a, true);
    }
  }

  Island& island_;
  std::vector<Mover> movers_;
  // shape_, box_, travel_ and near_ share the indices of movers_. The first three are rewritten
  // each step, while near_ carries over.
  std::vector<WorldShape> shape_;
  std::vector<Aabb> box_;
  std::vector<Vec3> travel_;
  std::vector<Near> near_;
  int cells_ = 0;
  std::vector<Fixed> fixed_;
  std::vector<WorldShape> fixedShape_;
  std::vector<Counter*> fixedListener_;
  std::vector<Collider*> fixedCollider_;
  std::vector<uint32_t> wide_, cellStart_;
  std::vector<std::array<int64_t, 4>> ranges_;
  std::vector<uint32_t> bucketStart_, bucketItems_, bucketFill_;
  size_t bucketMask_ = 0;
  std::vector<Found> found_;
  std::vector<Pair> pairs_, last_, ended_;
  std::vector<Slot> table_;
  uint64_t step_ = 0;
};

void BM_PhysicsSketch(benchmark::State& state) {
  // The row means something only while the sketch finds what the engine finds: a twin island
  // stepped by the engine must hold as many pairs after every one of a few hundred steps.
  Island island(static_cast<int>(state.range(0))), twin(static_cast<int>(state.range(0)));
  CompactStep sketch(island);
  // These untimed steps also fill the near lists and the pair table before measuring starts.
  for (int i = 0; i < 300; ++i) {
    sketch.Step(0.02f);
    twin.Step();
    if (sketch.pairCount() != twin.physics->pairCount()) {
      state.SkipWithError("the sketch's pairs differ from the engine's step");
      return;
    }
  }
  double pairs = 0, steps = 0;
  for (auto _ : state) {
    sketch.Step(0.02f);
    pairs += static_cast<double>(sketch.pairCount());
    ++steps;
  }
  state.counters["pairs"] = pairs / steps;
}
BENCHMARK(BM_PhysicsSketch)->Apply(TwoIslands);

}  // namespace
