/*
 * Builds tweens, advances them once per tick and writes the interpolated values to transforms or
 * through caller-supplied setters. The factories at the end fill a Data record and submit it to
 * the current world's system, which owns it and files it under an id; handles carry just that id
 * and look the record up on each call. Update passes live records to Step, which counts down the
 * delay, lets Start capture the start values through Setup, then moves the elapsed time and has
 * Apply, ApplyAt and WriteAt turn it into a value. Killing merely marks a record, and Update frees
 * it after its loop.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace tw {

namespace {

// Decides which Data fields are in use. A new kind needs a case in both Setup, which resolves
// start and end, and WriteAt, which produces the value.
enum class Kind : unsigned char { Vector, Jump, Punch, Shake, Rotate, Color, Float, Path };
// Vector, Jump and Path tweens use the first three, Rotate the last two, and Punch and Shake the
// local ones. Color and Float tweens ignore it.
enum class Prop : unsigned char { Position, LocalPosition, LocalScale, Rotation, LocalRotation };

// Slack for "reached the end": float frame steps summed should not cost a frame.
constexpr double kEndSlack = 1e-5;
// Bad input (a huge vibrato) must not allocate without bound.
constexpr int kMaxKeys = 1000;

// Starts at 1 because id 0 marks an empty handle, which Lookup rejects. The counter is shared by
// all systems, so a handle kept from one world does not match a tween of another.
uint64_t gNextId = 1;

}  // namespace

// One record serves all kinds. The factory stores the request as given, Setup derives the from/to
// values, keys and lengths from it when the tween starts, and WriteAt reads the derived values on
// each step.
struct TweenSystem::Data {
  uint64_t id = 0;
  Kind kind = Kind::Vector;
  Prop prop = Prop::Position;
  // Compared by address or handed back to callers, not dereferenced here; `life` tells whether the
  // object still exists.
  const Object* target = nullptr;
  const GameObject* owner = nullptr;     // the target's object, for Kill(gameObject)
  std::shared_ptr<LifeToken> life;       // the target's; null for a target-less value tween
  std::shared_ptr<LifeToken> link;       // an extra owner whose death ends the tween
  // Owned elsewhere, so Gone() must be checked before it is dereferenced. Step, Start, Complete
  // and Apply all do so.
  Transform* tr = nullptr;

  float duration = 0;
  float delay = 0;
  double delayElapsed = 0;
  // Seconds over all loops, from 0 to Total(), without the delay. The current loop and the
  // position in it are derived from this one number.
  double elapsed = 0;
  int loops = 1;  // -1 forever
  LoopType loopType = LoopType::Restart;
  float timeScale = 1;
  Ease ease = Ease::OutQuad;
  bool relative = false;
  bool unscaled = false;
  bool started = false;
  bool killed = false;
  bool playing = true;
  bool backwards = false;
  bool autoKill = true;
  bool orient = false;
  unsigned char axes = 7;  // components written by vector tweens (bit 0 = x)

  Vec3 value{0};  // the end (or punch, or strength) as given
  Vec3 from{0}, to{0};
  Quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
  RotateMode rotateMode = RotateMode::Fast;
  float power = 0;
  int count = 1;  // jumps, punch half-waves
  int vibrato = 10;
  float elasticity = 1;
  float randomness = 90;
  bool fadeOut = true;
  PathType pathType = PathType::Linear;
  std::vector<Vec3> source;  // path points as given
  std::vector<Vec3> keys;    // shake offsets or path polyline
  std::vector<float> lengths;  // path: distance along the polyline at each key

  tw::Color cEnd, cFrom, cTo;
  std::function<tw::Color()> cGet;
  std::function<void(const tw::Color&)> cSet;
  float fEnd = 0, fFrom = 0, fTo = 0;
  std::function<float()> fGet;
  std::function<void(float)> fSet;

  std::function<void()> onComplete, onRewind;

  // A token whose object pointer has become null means the object was destroyed. A missing token
  // never counts as gone, so a value tween without a target can run on its own.
  bool Gone() const { return (life && !life->object) || (link && !link->object); }
  double Total() const {
    // Tested before the endless case, so a zero-length tween has total 0 and ends on its first
    // step even with loops = -1.
    if (duration <= 0) return 0;
    // No elapsed time reaches infinity, so the end test in Step stays false for endless tweens.
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(duration) * loops;
  }
};

namespace {

using Data = TweenSystem::Data;

Vec3 ReadVec(const Data& d) {
  switch (d.prop) {
    case Prop::Position: return d.tr->position();
    case Prop::LocalPosition: return d.tr->localPosition();
    case Prop::LocalScale: return d.tr->localScale();
    default: return Vec3(0);
  }
}

void WriteVec(const Data& d, const Vec3& v) {
  switch (d.prop) {
    case Prop::Position: d.tr->SetPosition(v); break;
    case Prop::LocalPosition: d.tr->SetLocalPosition(v); break;
    case Prop::LocalScale: d.tr->SetLocalScale(v); break;
    default: break;
  }
}

// Every property other than the world rotation is treated as the local rotation.
Quat ReadRot(const Data& d) { return d.prop == Prop::Rotation ? d.tr->rotation() : d.tr->localRotation(); }

void WriteRot(const Data& d, const Quat& q) {
  if (d.prop == Prop::Rotation)
    d.tr->SetRotation(q);
  else
    d.tr->SetLocalRotation(q);
}

// Offsets (punch, shake) go on the local property: position and scale add, rotation composes.
void WriteOffset(const Data& d, const Vec3& offset) {
  // Multiplying on the right turns the object about its own axes, relative to the pose captured at
  // the start. Offsets are applied to that stored pose, not the current one, so they do not pile
  // up from step to step.
  if (d.prop == Prop::LocalRotation)
    d.tr->SetLocalRotation(d.qFrom * EulerDegrees(offset));
  else
    WriteVec(d, d.from + offset);
}

// The next shake direction: roughly opposite the last, turned by up to `randomness` degrees.
Vec3 TurnAway(const Vec3& prev, float randomness, Random& rng) {
  // A turn of up to 180 degrees either way can reach every direction, so a fresh random one is
  // drawn.
  if (randomness >= 180) return rng.OnUnitSphere();
  Vec3 back = -prev;
  float deg = rng.Range(-randomness, randomness);
  Vec3 axis(0);
  // The cross product gives an axis perpendicular to `back`, so turning by `deg` ends exactly that
  // far from the opposite direction. It nearly vanishes when the random vector is almost parallel
  // to `back`; such draws are repeated up to eight times, because normalizing a near-zero axis
  // would be meaningless.
  for (int tries = 0; tries < 8 && glm::length(axis) < 1e-3f; ++tries) axis = glm::cross(back, rng.OnUnitSphere());
  if (glm::length(axis) < 1e-3f) return back;
  return glm::angleAxis(glm::radians(deg), glm::normalize(axis)) * back;
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents there.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

int KeyCount(int vibrato, float duration) {
  double n = static_cast<double>(vibrato) * duration;
  // Written as a negation so that NaN also lands here. Two is the minimum because a shake needs at
  // least one key between its two zero ends.
  if (!(n >= 2)) return 2;
  // The cap is applied while still a double, so a huge product cannot overflow the int. For
  // example, vibrato 10 over 0.5 seconds gives 5, and vibrato 100000 over 1 second gives 1000.
  return static_cast<int>(std::min<double>(n, kMaxKeys));
}

// Called once, from Start. `relative` is resolved into absolute end values here, so changing it on
// a tween that has already started has no effect.
void Setup(Data& d) {
  switch (d.kind) {
    case Kind::Vector:
    case Kind::Jump:
      d.from = ReadVec(d);
      d.to = d.relative ? d.from + d.value : d.value;
      break;
    case Kind::Punch:
      if (d.prop == Prop::LocalRotation)
        d.qFrom = ReadRot(d);
      else
        d.from = ReadVec(d);
      // The number of half-waves is whole, so the sine in WriteAt comes back to zero at the end.
      d.count = KeyCount(d.vibrato, d.duration);
      break;
    case Kind::Shake: {
      if (d.prop == Prop::LocalRotation)
        d.qFrom = ReadRot(d);
      else
        d.from = ReadVec(d);
      Random& rng = Random::Global();
      int n = KeyCount(d.vibrato, d.duration);
      // n segments need n + 1 keys. The first and last stay zero, which makes the shake begin and
      // end at the captured pose.
      d.keys.assign(static_cast<size_t>(n) + 1, Vec3(0));
      Vec3 dir = rng.OnUnitSphere();
      for (int i = 1; i < n; ++i) {
        if (i > 1) dir = TurnAway(dir, d.randomness, rng);
        // With n = 5 the inner keys are scaled by 0.8, 0.6, 0.4 and 0.2, leading evenly down to
        // the zero at the end.
        float fade = d.fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.0f;
        // The product is per component. As `dir` has unit length, no component exceeds the
        // strength given for its axis.
        d.keys[static_cast<size_t>(i)] = dir * d.value * fade;
      }
      break;
    }
    case Kind::Rotate: {
      Quat q = ReadRot(d);
      d.qFrom = q;
      if (d.rotateMode == RotateMode::Fast) {
        d.qTo = EulerDegrees(d.relative ? ToEulerDegrees(q) + d.value : d.value);
      } else if (d.rotateMode == RotateMode::FastBeyond360) {
        // Angles are kept as plain numbers here, because a quaternion cannot tell 720 degrees from
        // 0. The two axis-add modes need nothing beyond qFrom.
        d.from = ToEulerDegrees(q);
        d.to = d.relative ? d.from + d.value : d.value;
      }
      break;
    }
    case Kind::Color:
      d.cFrom = d.cGet ? d.cGet() : tw::Color();
      d.cTo = d.relative ? tw::Color(d.cFrom.r + d.cEnd.r, d.cFrom.g + d.cEnd.g, d.cFrom.b + d.cEnd.b,
                                     d.cFrom.a + d.cEnd.a)
                         : d.cEnd;
      break;
    case Kind::Float:
      d.fFrom = d.fGet ? d.fGet() : 0.0f;
      d.fTo = d.relative ? d.fFrom + d.fEnd : d.fEnd;
      break;
    case Kind::Path: {
      // Relative points are shifted by the position held when the tween starts, not when it was
      // created.
      Vec3 base = d.relative ? ReadVec(d) : Vec3(0);
      std::vector<Vec3> pts = d.source;
      for (auto& p : pts) p += base;
      d.keys.clear();
      // A curve needs a third point to bend towards; shorter lists are used as a plain polyline.
      if (d.pathType == PathType::CatmullRom && pts.size() >= 3) {
        constexpr int kSamples = 16;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
          // The first and last segments lack an outer neighbour, so the end point itself is used
          // twice.
          const Vec3& p0 = pts[i == 0 ? 0 : i - 1];
          const Vec3& p3 = pts[i + 2 < pts.size() ? i + 2 : i + 1];
          // t stops at 15/16 because the next segment supplies the shared point as its own first
          // sample. Only the very last point has to be added afterwards: three points give 2 * 16
          // + 1 = 33 keys.
          for (int s = 0; s < kSamples; ++s)
            d.keys.push_back(CatmullRom(p0, pts[i], pts[i + 1], p3, static_cast<float>(s) / kSamples));
        }
        d.keys.push_back(pts.back());
      } else {
        d.keys = std::move(pts);
      }
      // Running distances let WriteAt look up a position by distance travelled, which keeps the
      // speed even however the points are spaced. Points at x = 0, 3 and 7 give lengths 0, 3 and
      // 7.
      d.lengths.assign(d.keys.size(), 0.0f);
      for (size_t i = 1; i < d.keys.size(); ++i)
        d.lengths[i] = d.lengths[i - 1] + glm::length(d.keys[i] - d.keys[i - 1]);
      break;
    }
  }
}

// Writes the value at eased progress `e` of loop `inc` (Incremental loops shift by whole spans).
void WriteAt(Data& d, float e, float inc) {
  // With Incremental loops, going from 0 to 10 at e = 0.5 in loop 2 gives k = 2.5 and so 25.
  // Punch, Shake and Path use `e` alone and therefore repeat the same motion in every loop.
  float k = e + inc;
  switch (d.kind) {
    case Kind::Vector: {
      Vec3 v = d.from + (d.to - d.from) * k;
      if (d.axes != 7) {
        // The other components are read afresh on each write, so separate tweens can drive x and y
        // of the same property at once.
        Vec3 cur = ReadVec(d);
        for (int i = 0; i < 3; ++i)
          if (d.axes & (1 << i)) cur[i] = v[i];
        v = cur;
      }
      WriteVec(d, v);
      break;
    }
    case Kind::Jump: {
      Vec3 v = d.from + (d.to - d.from) * k;
      // When easing overshoots 0..1 the target follows the straight line without any hop height.
      if (e > 0 && e < 1) {
        float x = e * static_cast<float>(d.count);
        float f = x - std::floor(x);
        // 4f(1 - f) is a parabola that is 0 at both ends of a hop and 1 in the middle. With two
        // jumps, e = 0.25 gives f = 0.5 and the full `power`, while e = 0.5 gives f = 0, a
        // landing.
        v.y += d.power * 4 * f * (1 - f);
      }
      WriteVec(d, v);
      break;
    }
    case Kind::Punch: {
      float s = std::sin(glm::pi<float>() * static_cast<float>(d.count) * e);
      // Scales only the swings against the punch direction; 0 keeps the motion entirely on one
      // side.
      if (s < 0) s *= d.elasticity;
      // The factor 1 - e fades the swings and is exactly 0 at e = 1, which hides the small
      // rounding error of the sine there.
      WriteOffset(d, d.value * (s * (1 - e)));
      break;
    }
    case Kind::Shake: {
      size_t n = d.keys.size() - 1;
      float x = Clamp01(e) * static_cast<float>(n);
      // At e = 1, x equals n and would select a segment past the last one. Capping the index gives
      // the last segment with u = 1, the final key. Setup guarantees at least three keys, so n - 1
      // cannot wrap.
      size_t i = std::min(static_cast<size_t>(x), n - 1);
      float u = x - static_cast<float>(i);
      WriteOffset(d, d.keys[i] + (d.keys[i + 1] - d.keys[i]) * u);
      break;
    }
    case Kind::Rotate:
      switch (d.rotateMode) {
        case RotateMode::Fast: {
          Quat q = glm::slerp(d.qFrom, d.qTo, e);
          if (inc > 0) {
            // The turn made by one whole loop, applied `inc` times on top of the current one. With
            // a 90 degree step, loop 2 starts 180 degrees further on. A tiny angle has no
            // dependable axis and is skipped.
            Quat step = d.qTo * glm::inverse(d.qFrom);
            float ang = glm::angle(step);
            if (ang > 1e-6f) q = glm::angleAxis(ang * inc, glm::axis(step)) * q;
          }
          WriteRot(d, q);
          break;
        }
        case RotateMode::FastBeyond360: WriteRot(d, EulerDegrees(d.from + (d.to - d.from) * k)); break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd: {
          // The vector's length is the angle in degrees and its direction is the axis. Scaling the
          // angle rather than blending quaternions keeps turns beyond 360 degrees intact.
          float deg = glm::length(d.value);
          // A zero vector has no direction to divide out, so the rotation is left untouched.
          if (deg < 1e-6f) break;
          Quat turn = glm::angleAxis(glm::radians(deg) * k, d.value / deg);
          // Multiplying on the right turns about the object's own axes, on the left about the axes
          // of the space that holds the rotation.
          WriteRot(d, d.rotateMode == RotateMode::LocalAxisAdd ? d.qFrom * turn : turn * d.qFrom);
          break;
        }
      }
      break;
    case Kind::Color:
      if (d.cSet) d.cSet(Lerp(d.cFrom, d.cTo, k));
      break;
    case Kind::Float:
      if (d.fSet) d.fSet(d.fFrom + (d.fTo - d.fFrom) * k);
      break;
    case Kind::Path: {
      if (d.keys.empty()) break;
      float total = d.lengths.back();
      // A single point, or points that all coincide, leave no distance to divide by.
      if (total <= 0) {
        WriteVec(d, d.keys.front());
        break;
      }
      float s = Clamp01(e) * total;
      // Finds the first key beyond distance s, so the segment runs from i - 1 to i. With lengths
      // 0, 3, 7 and s = 5, i is 2 and u is (5 - 3) / 4 = 0.5. At s = total the search runs off the
      // end, and the clamp brings it back to the last key.
      size_t i = static_cast<size_t>(std::upper_bound(d.lengths.begin(), d.lengths.end(), s) - d.lengths.begin());
      i = std::clamp<size_t>(i, 1, d.keys.size() - 1);
      float seg = d.lengths[i] - d.lengths[i - 1];
      // Repeated points make a segment of zero length; taking its end avoids dividing by zero.
      float u = seg > 0 ? (s - d.lengths[i - 1]) / seg : 1.0f;
      WriteVec(d, d.keys[i - 1] + (d.keys[i] - d.keys[i - 1]) * u);
      // A segment without length has no direction, so the previous facing is kept. The facing
      // follows the order of the points even while the tween runs back.
      if (d.orient && seg > 0) {
        Quat look = LookRotation(d.keys[i] - d.keys[i - 1]);
        if (d.prop == Prop::Position)
          d.tr->SetRotation(look);
        else
          d.tr->SetLocalRotation(look);
      }
      break;
    }
  }
}

void ApplyAt(Data& d, int64_t loop, double frac) {
  bool reversed = d.loopType == LoopType::Yoyo && (loop % 2) == 1;
  // Progress is mirrored before easing, so a returning Yoyo loop retraces the outward curve
  // exactly instead of easing afresh.
  float p = static_cast<float>(reversed ? 1.0 - frac : frac);
  float inc = d.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
  WriteAt(d, Evaluate(d.ease, p), inc);
}

void Apply(Data& d) {
  if (d.Gone()) return;
  if (d.duration <= 0) {
    // Goes straight to the end of the last loop. With two Yoyo loops that is loop 1, which runs
    // backwards, so the start value is written.
    ApplyAt(d, d.loops > 0 ? d.loops - 1 : 0, 1.0);
    return;
  }
  double dur = d.duration;
  // With a duration of 0.5, an elapsed time of 1.25 is loop 2 with 0.25 left over, hence a
  // fraction of 0.5.
  auto loop = static_cast<int64_t>(std::floor(d.elapsed / dur));
  double local = d.elapsed - static_cast<double>(loop) * dur;
  // Exactly at the end the division yields a loop that does not exist: 1.5 / 0.5 = 3 for three
  // loops. Stepping back to the end of loop 2 writes the end value instead of a fresh start.
  if (d.loops > 0 && loop >= d.loops) {
    loop = d.loops - 1;
    local = dur;
  }
  ApplyAt(d, loop, std::clamp(local / dur, 0.0, 1.0));
}

// Negative, infinite and NaN input all become 0.
float Sane(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

// ---------------------------------------------------------------- system

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

// Does not create a system, so querying or killing tweens leaves a world without one unchanged.
TweenSystem* TweenSystem::Find() {
  World* w = World::Current();
  return w ? w->GetSystem<TweenSystem>() : nullptr;
}

TweenSystem* TweenSystem::Current() {
  World* w = World::Current();
  if (!w) return nullptr;
  if (auto* s = w->GetSystem<TweenSystem>()) return s;
  return w->AddSystem<TweenSystem>();
}

TweenHandle TweenSystem::Add(std::unique_ptr<Data> d) {
  d->id = gNextId++;
  TweenHandle h(d->id);
  // The map's raw pointers stay valid when the vectors grow or are compacted, because each record
  // is a separate allocation that only its unique_ptr moves.
  byId_[d->id] = d.get();
  (ticking_ ? pending_ : tweens_).push_back(std::move(d));
  return h;
}

TweenSystem::Data* TweenSystem::Get(uint64_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Killed tweens leave the id table at once; their storage goes at the next tick, so a callback
// that kills its own tween never frees what is running.
void TweenSystem::Drop(Data& d) {
  if (d.killed) return;
  d.killed = true;
  d.playing = false;
  byId_.erase(d.id);
}

// Complete also calls this, so a tween still waiting out its delay gets its start values first. It
// may drop the tween instead, so callers check `killed` afterwards.
void TweenSystem::Start(Data& d) {
  if (d.started) return;
  if (d.Gone()) {
    Drop(d);
    return;
  }
  d.started = true;
  Setup(d);
}

void TweenSystem::Finish(Data& d) {
  // Cleared before the callback, so that a callback which plays the tween again has the last word.
  d.playing = false;
  std::function<void()> cb;
  if (d.autoKill) {
    // The callback is moved to a local and the tween dropped before it runs, so its handle is
    // already inactive inside the callback. A surviving tween hands over a copy, which lets the
    // callback replace onComplete while it is running.
    cb = std::move(d.onComplete);
    Drop(d);
  } else {
    cb = d.onComplete;
  }
  if (cb) cb();
}

// Unlike Finish this does not look at autoKill: a rewound tween stays alive and can be played
// forward again.
void TweenSystem::Rewind(Data& d) {
  d.playing = false;
  std::function<void()> cb = d.onRewind;
  if (cb) cb();
}

void TweenSystem::Complete(Data& d) {
  if (d.killed) return;
  if (d.Gone()) {
    Drop(d);
    return;
  }
  Start(d);
  if (d.killed) return;
  d.backwards = false;
  // An endless tween has no last loop and an infinite total, so the end of its first loop serves
  // as the end value.
  if (d.loops < 0) {
    d.elapsed = d.duration;
    ApplyAt(d, 0, 1.0);
  } else {
    d.elapsed = d.Total();
    Apply(d);
  }
  Finish(d);
}

void TweenSystem::Kill(uint64_t id, bool complete) {
  Data* d = Get(id);
  if (!d) return;
  // After completing, the Drop below finds the tween already marked and does nothing. The record
  // is still there to be checked, because dropping does not free it.
  if (complete) {
    d->autoKill = true;  // goes away before its callback runs
    Complete(*d);
  }
  Drop(*d);
}

namespace {
bool Matches(const Data& d, const Object* target) {
  // The owner test is what lets a GameObject match the tweens of its components. Only addresses
  // are compared.
  return !d.killed && target && (d.target == target || d.owner == target);
}
}  // namespace

int TweenSystem::KillTarget(const Object* target, bool complete) {
  if (!target) return 0;
  // Ids are collected first because completion callbacks may create or kill tweens, which would
  // disturb iteration over the lists. A tween killed by an earlier callback is no longer found by
  // Kill, though it still counts in the result.
  std::vector<uint64_t> ids;
  for (auto* list : {&tweens_, &pending_})
    for (auto& d : *list)
      if (Matches(*d, target)) {
        if (d->Gone())
          Drop(*d);  // a stale pointer that happens to match; it was ending anyway
        else
          ids.push_back(d->id);
      }
  for (uint64_t id : ids) Kill(id, complete);
  return static_cast<int>(ids.size());
}

bool TweenSystem::IsTweening(const Object* target) const {
  for (auto* list : {&tweens_, &pending_})
    for (auto& d : *list)
      if (Matches(*d, target) && !d->Gone()) return true;
  return false;
}

// Marks the tweens without running any callback; the records are freed by the next Update.
void TweenSystem::KillAll() {
  for (auto* list : {&tweens_, &pending_})
    for (auto& d : *list) Drop(*d);
}

void TweenSystem::SceneUnloaded(World&) { KillAll(); }

void TweenSystem::Step(Data& d, double scaledDt, double unscaledDt) {
  // Checked before the playing flag, so paused tweens and those resting at an end are dropped too
  // once their object dies.
  if (d.Gone()) {
    Drop(d);
    return;
  }
  // A pause also stops the delay from counting.
  if (!d.playing) return;
  double dt = (d.unscaled ? unscaledDt : scaledDt) * d.timeScale;
  // Negative and NaN steps count as no time; direction comes from `backwards` alone.
  if (!(dt > 0)) dt = 0;
  if (!d.started) {
    d.delayElapsed += dt;
    // The small tolerance keeps rounding in the summed steps from costing a frame.
    if (d.delayElapsed + 1e-7 < d.delay) return;
    // Time beyond the delay goes into the motion: a 0.5 second delay with steps of 0.3 starts on
    // the second step, already 0.1 seconds in. The lower bound covers a start made within the
    // tolerance.
    dt = std::max(0.0, d.delayElapsed - d.delay);
    Start(d);
    if (d.killed) return;
  }
  double total = d.Total();
  if (!d.backwards) {
    d.elapsed += dt;
    if (d.elapsed + kEndSlack >= total) {
      // Snapping to the exact total makes the last write the end value itself, whatever the frame
      // steps added up to.
      d.elapsed = total;
      Apply(d);
      Finish(d);
      return;
    }
    Apply(d);
  } else {
    // SetLoops can shorten a live tween, so elapsed time beyond the new total is cut off before
    // stepping back.
    d.elapsed = std::min(d.elapsed, total) - dt;
    if (d.elapsed <= kEndSlack) {
      d.elapsed = 0;
      Apply(d);
      Rewind(d);
      return;
    }
    Apply(d);
  }
}

void TweenSystem::Update(World&, float dt) {
  ticking_ = true;
  double udt = Time::unscaledDeltaTime;
  // New tweens go to pending_ while ticking_ is set, so callbacks cannot resize this vector and
  // the reference held during Step stays valid.
  size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    Data& d = *tweens_[i];
    // A callback earlier in this tick may have killed this one.
    if (!d.killed) Step(d, dt, udt);
  }
  ticking_ = false;
  // Freeing waits until no Step or callback from the loop is running. Tweens created during the
  // tick then join the list and take their first step in the next Update; those already killed are
  // discarded.
  std::erase_if(tweens_, [](const std::unique_ptr<Data>& d) { return d->killed; });
  for (auto& p : pending_)
    if (!p->killed) tweens_.push_back(std::move(p));
  pending_.clear();
}

// ---------------------------------------------------------------- handle

namespace {
// Resolves a handle against the current world. Null means an empty handle, no system or an ended
// tween, and the handle methods then do nothing or return a neutral value.
Data* Lookup(uint64_t id) {
  if (!id) return nullptr;
  TweenSystem* s = TweenSystem::Find();
  return s ? s->Get(id) : nullptr;
}
bool AtEnd(const Data& d, bool backwards) {
  if (backwards) return d.elapsed <= kEndSlack;
  // Requires a started tween, since a zero-length one that has not run yet would otherwise look
  // finished.
  return d.started && d.elapsed + kEndSlack >= d.Total();
}
}  // namespace

TweenHandle TweenHandle::SetEase(Ease e) const {
  if (Data* d = Lookup(id_)) d->ease = e;
  return *this;
}
TweenHandle TweenHandle::SetDelay(float seconds) const {
  if (Data* d = Lookup(id_)) d->delay = Sane(seconds);
  return *this;
}
TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
  if (Data* d = Lookup(id_)) {
    // Any negative count becomes -1 and 0 becomes 1, so the rest of the code meets only -1 or a
    // positive number.
    d->loops = loops < 0 ? -1 : std::max(1, loops);
    d->loopType = type;
  }
  return *this;
}
TweenHandle TweenHandle::SetRelative(bool relative) const {
  if (Data* d = Lookup(id_)) d->relative = relative;
  return *this;
}
TweenHandle TweenHandle::SetUpdateUnscaled(bool unscaled) const {
  if (Data* d = Lookup(id_)) d->unscaled = unscaled;
  return *this;
}
TweenHandle TweenHandle::SetTimeScale(float scale) const {
  if (Data* d = Lookup(id_)) d->timeScale = std::isfinite(scale) && scale > 0 ? scale : 0.0f;
  return *this;
}
TweenHandle TweenHandle::SetAutoKill(bool autoKill) const {
  if (Data* d = Lookup(id_)) d->autoKill = autoKill;
  return *this;
}
TweenHandle TweenHandle::SetLink(const Object* owner) const {
  if (Data* d = Lookup(id_)) d->link = owner ? owner->life() : nullptr;
  return *this;
}
TweenHandle TweenHandle::SetOrientToPath(bool orient) const {
  if (Data* d = Lookup(id_)) d->orient = orient;
  return *this;
}
TweenHandle TweenHandle::OnComplete(std::function<void()> fn) const {
  if (Data* d = Lookup(id_)) d->onComplete = std::move(fn);
  return *this;
}
TweenHandle TweenHandle::OnRewind(std::function<void()> fn) const {
  if (Data* d = Lookup(id_)) d->onRewind = std::move(fn);
  return *this;
}

void TweenHandle::Play() const {
  // Resuming a tween that rests at its end would reach that end again on the next step and repeat
  // the callback.
  if (Data* d = Lookup(id_); d && !AtEnd(*d, d->backwards)) d->playing = true;
}
void TweenHandle::Pause() const {
  if (Data* d = Lookup(id_)) d->playing = false;
}
void TweenHandle::PlayForward() const {
  Data* d = Lookup(id_);
  if (!d) return;
  d->backwards = false;
  d->playing = !AtEnd(*d, false);
}
void TweenHandle::PlayBackwards() const {
  Data* d = Lookup(id_);
  // At the start there is nothing to play back, so direction and playing state are left as they
  // are. This includes a tween still in its delay.
  if (!d || AtEnd(*d, true)) return;
  d->backwards = true;
  d->playing = true;
}
void TweenHandle::Kill(bool complete) const {
  if (TweenSystem* s = TweenSystem::Find()) s->Kill(id_, complete);
}
void TweenHandle::Complete() const {
  if (TweenSystem* s = TweenSystem::Find())
    if (Data* d = s->Get(id_)) s->Complete(*d);
}
bool TweenHandle::IsActive() const { return Lookup(id_) != nullptr; }
bool TweenHandle::IsPlaying() const {
  Data* d = Lookup(id_);
  return d && d->playing;
}
float TweenHandle::Elapsed() const {
  Data* d = Lookup(id_);
  return d ? static_cast<float>(d->elapsed) : 0.0f;
}
const Object* TweenHandle::target() const {
  Data* d = Lookup(id_);
  return d ? d->target : nullptr;
}

// ---------------------------------------------------------------- factories

namespace Tweens {

namespace {

std::unique_ptr<Data> Make(Kind kind, const Object* target, float duration) {
  auto d = std::make_unique<Data>();
  d->kind = kind;
  d->duration = Sane(duration);
  // The default easing is copied at creation, so changing it later does not affect existing
  // tweens.
  d->ease = defaultEase;
  if (target) {
    d->target = target;
    d->life = target->life();
    // The object is resolved now, so that killing by GameObject later needs just an address
    // comparison.
    if (auto* c = dynamic_cast<const Component*>(target))
      d->owner = c->gameObject();
    else if (auto* g = dynamic_cast<const GameObject*>(target))
      d->owner = g;
  }
  return d;
}

TweenHandle Submit(std::unique_ptr<Data> d) {
  TweenSystem* s = TweenSystem::Current();
  if (!s) {
    log::warn("tween started with no running world; ignored");
    // Setters chained onto an empty handle are harmless no-ops, so callers need not test for this.
    return {};
  }
  return s->Add(std::move(d));
}

std::unique_ptr<Data> OnTransform(Kind kind, Prop prop, Transform* t, float duration) {
  auto d = Make(kind, t, duration);
  d->tr = t;
  d->prop = prop;
  return d;
}

TweenHandle Vector(Prop prop, Transform* t, const Vec3& end, float duration, unsigned char axes) {
  if (!t) return {};
  auto d = OnTransform(Kind::Vector, prop, t, duration);
  d->value = end;
  d->axes = axes;
  return Submit(std::move(d));
}

// The zeros in the other components are never written, because callers pair this with a one-bit
// axis mask.
Vec3 OnAxis(int axis, float v) {
  Vec3 r(0);
  r[axis] = v;
  return r;
}

TweenHandle JumpOn(Prop prop, Transform* t, const Vec3& end, float power, int numJumps, float duration) {
  if (!t) return {};
  auto d = OnTransform(Kind::Jump, prop, t, duration);
  d->value = end;
  d->power = std::isfinite(power) ? power : 0.0f;
  // At least one hop, and the same upper bound as for generated keys.
  d->count = std::clamp(numJumps, 1, kMaxKeys);
  return Submit(std::move(d));
}

TweenHandle PunchOn(Prop prop, Transform* t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  if (!t) return {};
  auto d = OnTransform(Kind::Punch, prop, t, duration);
  d->value = punch;
  d->vibrato = vibrato;
  d->elasticity = std::isfinite(elasticity) ? std::clamp(elasticity, 0.0f, 1.0f) : 1.0f;
  return Submit(std::move(d));
}

TweenHandle ShakeOn(Prop prop, Transform* t, float duration, const Vec3& strength, int vibrato, float randomness,
                    bool fadeOut) {
  if (!t) return {};
  auto d = OnTransform(Kind::Shake, prop, t, duration);
  d->value = strength;
  d->vibrato = vibrato;
  d->randomness = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 90.0f;
  d->fadeOut = fadeOut;
  return Submit(std::move(d));
}

TweenHandle RotateOn(Prop prop, Transform* t, const Vec3& eulerEnd, float duration, RotateMode mode) {
  if (!t) return {};
  auto d = OnTransform(Kind::Rotate, prop, t, duration);
  d->value = eulerEnd;
  d->rotateMode = mode;
  return Submit(std::move(d));
}

TweenHandle PathOn(Prop prop, Transform* t, std::vector<Vec3> points, float duration, PathType type) {
  if (!t) return {};
  auto d = OnTransform(Kind::Path, prop, t, duration);
  d->source = std::move(points);
  d->pathType = type;
  // Replaces the default easing so that the target moves at an even speed. With auto-kill off, the
  // tween survives reaching its end and can be played back.
  d->ease = Ease::Linear;
  d->autoKill = false;
  return Submit(std::move(d));
}

}  // namespace

// The last argument is the component mask: 1, 2 and 4 select x, y and z, and 7 is all three.
TweenHandle Move(Transform* t, const Vec3& end, float duration) { return Vector(Prop::Position, t, end, duration, 7); }
TweenHandle MoveX(Transform* t, float end, float duration) { return Vector(Prop::Position, t, OnAxis(0, end), duration, 1); }
TweenHandle MoveY(Transform* t, float end, float duration) { return Vector(Prop::Position, t, OnAxis(1, end), duration, 2); }
TweenHandle MoveZ(Transform* t, float end, float duration) { return Vector(Prop::Position, t, OnAxis(2, end), duration, 4); }
TweenHandle LocalMove(Transform* t, const Vec3& end, float duration) {
  return Vector(Prop::LocalPosition, t, end, duration, 7);
}
TweenHandle LocalMoveX(Transform* t, float end, float duration) {
  return Vector(Prop::LocalPosition, t, OnAxis(0, end), duration, 1);
}
TweenHandle LocalMoveY(Transform* t, float end, float duration) {
  return Vector(Prop::LocalPosition, t, OnAxis(1, end), duration, 2);
}
TweenHandle LocalMoveZ(Transform* t, float end, float duration) {
  return Vector(Prop::LocalPosition, t, OnAxis(2, end), duration, 4);
}

TweenHandle Jump(Transform* t, const Vec3& end, float power, int numJumps, float duration) {
  return JumpOn(Prop::Position, t, end, power, numJumps, duration);
}
TweenHandle LocalJump(Transform* t, const Vec3& end, float power, int numJumps, float duration) {
  return JumpOn(Prop::LocalPosition, t, end, power, numJumps, duration);
}

TweenHandle Scale(Transform* t, const Vec3& end, float duration) { return Vector(Prop::LocalScale, t, end, duration, 7); }
TweenHandle Scale(Transform* t, float end, float duration) { return Scale(t, Vec3(end), duration); }

TweenHandle PunchPosition(Transform* t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PunchOn(Prop::LocalPosition, t, punch, duration, vibrato, elasticity);
}
TweenHandle PunchScale(Transform* t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PunchOn(Prop::LocalScale, t, punch, duration, vibrato, elasticity);
}
TweenHandle PunchRotation(Transform* t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PunchOn(Prop::LocalRotation, t, punch, duration, vibrato, elasticity);
}

TweenHandle ShakePosition(Transform* t, float duration, const Vec3& strength, int vibrato, float randomness,
                          bool fadeOut) {
  return ShakeOn(Prop::LocalPosition, t, duration, strength, vibrato, randomness, fadeOut);
}
TweenHandle ShakePosition(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakePosition(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}
TweenHandle ShakeRotation(Transform* t, float duration, const Vec3& strength, int vibrato, float randomness,
                          bool fadeOut) {
  return ShakeOn(Prop::LocalRotation, t, duration, strength, vibrato, randomness, fadeOut);
}
TweenHandle ShakeRotation(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeRotation(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}
TweenHandle ShakeScale(Transform* t, float duration, const Vec3& strength, int vibrato, float randomness,
                       bool fadeOut) {
  return ShakeOn(Prop::LocalScale, t, duration, strength, vibrato, randomness, fadeOut);
}
TweenHandle ShakeScale(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeScale(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

TweenHandle Rotate(Transform* t, const Vec3& eulerEnd, float duration, RotateMode mode) {
  return RotateOn(Prop::Rotation, t, eulerEnd, duration, mode);
}
TweenHandle LocalRotate(Transform* t, const Vec3& eulerEnd, float duration, RotateMode mode) {
  return RotateOn(Prop::LocalRotation, t, eulerEnd, duration, mode);
}

// Either function may be empty: a missing getter starts from a default colour, and a missing
// setter writes nothing while timing and callbacks go on.
TweenHandle Color(const Object* target, std::function<tw::Color()> getter,
                  std::function<void(const tw::Color&)> setter, const tw::Color& end, float duration) {
  auto d = Make(Kind::Color, target, duration);
  d->cGet = std::move(getter);
  d->cSet = std::move(setter);
  d->cEnd = end;
  return Submit(std::move(d));
}

TweenHandle Float(const Object* target, std::function<float()> getter, std::function<void(float)> setter, float end,
                  float duration) {
  auto d = Make(Kind::Float, target, duration);
  d->fGet = std::move(getter);
  d->fSet = std::move(setter);
  d->fEnd = end;
  return Submit(std::move(d));
}

TweenHandle Path(Transform* t, std::vector<Vec3> points, float duration, PathType type) {
  return PathOn(Prop::Position, t, std::move(points), duration, type);
}
TweenHandle LocalPath(Transform* t, std::vector<Vec3> points, float duration, PathType type) {
  return PathOn(Prop::LocalPosition, t, std::move(points), duration, type);
}

int Kill(const Object* target, bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->KillTarget(target, complete) : 0;
}

bool IsTweening(const Object* target) {
  TweenSystem* s = TweenSystem::Find();
  return s && s->IsTweening(target);
}

void KillAll() {
  if (TweenSystem* s = TweenSystem::Find()) s->KillAll();
}

}  // namespace Tweens

}  // namespace tw
