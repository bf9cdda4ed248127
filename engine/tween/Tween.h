#pragma once
// Tweens: animate one property of a target towards an end value over a duration.
//
//   Tweens::Scale(t, 1.2f, 0.6f).SetEase(Ease::Flash).SetLoops(-1, LoopType::Yoyo);
//   Tweens::Jump(piece, dest, 1, 1, 0.4f).OnComplete([piece] { Destroy(piece->gameObject()); });
//   Tweens::Kill(t);  // stops every tween of t; no on-complete
//
// Start values are read when a tween starts (after its delay), so the fluent setters may be
// chained freely right after creation. A tween whose target (or linked owner) is destroyed ends
// silently. Tweens run on the world's TweenSystem, ticked after Update and sequences.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/tween/Ease.h"

namespace tw {

class Transform;

enum class LoopType : unsigned char {
  Restart,      // every loop runs start -> end
  Yoyo,         // odd loops run back end -> start
  Incremental,  // every loop continues from where the previous one ended
};

enum class RotateMode : unsigned char {
  Fast,           // shortest way to the end orientation (never more than 180 degrees)
  FastBeyond360,  // Euler angles interpolated as numbers: 720 on y spins twice
  WorldAxisAdd,   // adds the rotation vector (axis * degrees) about a world axis
  LocalAxisAdd,   // the same about the object's own axis
};

enum class PathType : unsigned char { Linear, CatmullRom };

// A small handle to one tween. It holds only an id: safe to keep and use after the tween ended
// (every call then does nothing and IsActive() is false).
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }

  TweenHandle SetEase(Ease e) const;
  TweenHandle SetDelay(float seconds) const;
  // loops: -1 forever, 0 or 1 once.
  TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
  // The end value is an offset from the start value.
  TweenHandle SetRelative(bool relative = true) const;
  // Runs on unscaled time (keeps going while the game's time scale is 0).
  TweenHandle SetUpdateUnscaled(bool unscaled = true) const;
  TweenHandle SetTimeScale(float scale) const;
  // Whether the tween goes away when it completes. Path tweens default to false so they can be
  // played back and forth; everything else to true.
  TweenHandle SetAutoKill(bool autoKill) const;
  // Also ends silently when `owner` is destroyed (say, the behaviour whose callback it runs).
  TweenHandle SetLink(const Object* owner) const;
  // Path tweens: turn the target to face along the path.
  TweenHandle SetOrientToPath(bool orient = true) const;
  // Runs once the tween reaches its end (after all loops) while playing forwards.
  TweenHandle OnComplete(std::function<void()> fn) const;
  // Runs when a tween played backwards reaches its start.
  TweenHandle OnRewind(std::function<void()> fn) const;

  void Play() const;  // resumes in the current direction
  void Pause() const;
  void PlayForward() const;
  void PlayBackwards() const;
  // Stops it. With complete = true it first jumps to its end value and runs OnComplete.
  void Kill(bool complete = false) const;
  // Jumps to the end value and runs OnComplete (auto-kill tweens then go away).
  void Complete() const;

  bool IsActive() const;   // exists (not killed, not auto-killed after completion)
  bool IsPlaying() const;  // active, not paused and not resting at an end
  // Seconds played, over all loops, not counting the delay.
  float Elapsed() const;
  const Object* target() const;

 private:
  uint64_t id_ = 0;
};

class TweenSystem final : public WorldSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;

  void Update(World& w, float dt) override;
  void SceneUnloaded(World& w) override;

  // The system of the running world, added on first use so every world can tween.
  static TweenSystem* Current();
  // Without adding one (lookups of existing tweens).
  static TweenSystem* Find();

  size_t activeCount() const { return byId_.size(); }

  struct Data;
  TweenHandle Add(std::unique_ptr<Data> d);
  Data* Get(uint64_t id) const;
  void Kill(uint64_t id, bool complete);
  int KillTarget(const Object* target, bool complete);
  bool IsTweening(const Object* target) const;
  void KillAll();
  void Complete(Data& d);
  void Start(Data& d);
  void Rewind(Data& d);

 private:
  void Step(Data& d, double scaledDt, double unscaledDt);
  void Finish(Data& d);
  void Drop(Data& d);

  std::vector<std::unique_ptr<Data>> tweens_;
  std::vector<std::unique_ptr<Data>> pending_;  // created while ticking: they start next frame
  std::unordered_map<uint64_t, Data*> byId_;
  bool ticking_ = false;
};

namespace Tweens {

// Easing of new tweens unless SetEase says otherwise (paths default to Linear).
inline Ease defaultEase = Ease::OutQuad;

TweenHandle Move(Transform* t, const Vec3& end, float duration);
TweenHandle MoveX(Transform* t, float end, float duration);
TweenHandle MoveY(Transform* t, float end, float duration);
TweenHandle MoveZ(Transform* t, float end, float duration);
TweenHandle LocalMove(Transform* t, const Vec3& end, float duration);
TweenHandle LocalMoveX(Transform* t, float end, float duration);
TweenHandle LocalMoveY(Transform* t, float end, float duration);
TweenHandle LocalMoveZ(Transform* t, float end, float duration);

// An arc to `end`: `numJumps` hops, each rising `power` above the straight line.
TweenHandle Jump(Transform* t, const Vec3& end, float power, int numJumps, float duration);
TweenHandle LocalJump(Transform* t, const Vec3& end, float power, int numJumps, float duration);

TweenHandle Scale(Transform* t, const Vec3& end, float duration);
TweenHandle Scale(Transform* t, float end, float duration);

// Oscillates around the start value, `vibrato` swings per second, fading, ending exactly at the
// start. elasticity 0..1: how far the swings go to the other side. Rotation punches are degrees.
TweenHandle PunchPosition(Transform* t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
TweenHandle PunchScale(Transform* t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
TweenHandle PunchRotation(Transform* t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);

// Random offsets of up to `strength` (per axis), `vibrato` per second, each turned away from the
// previous one by 180 degrees +- `randomness`; fading when fadeOut; ends exactly at the start.
// Offsets come from the world's seeded generator. Rotation strengths are degrees.
TweenHandle ShakePosition(Transform* t, float duration, const Vec3& strength, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakePosition(Transform* t, float duration, float strength = 1, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeRotation(Transform* t, float duration, const Vec3& strength, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeRotation(Transform* t, float duration, float strength = 90, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeScale(Transform* t, float duration, const Vec3& strength, int vibrato = 10,
                       float randomness = 90, bool fadeOut = true);
TweenHandle ShakeScale(Transform* t, float duration, float strength = 1, int vibrato = 10,
                       float randomness = 90, bool fadeOut = true);

// Euler angles in degrees; see RotateMode. Rotate works on the world rotation.
TweenHandle Rotate(Transform* t, const Vec3& eulerEnd, float duration, RotateMode mode = RotateMode::Fast);
TweenHandle LocalRotate(Transform* t, const Vec3& eulerEnd, float duration, RotateMode mode = RotateMode::Fast);

// Generic value tweens (material colours, image fill, a camera's field of view). `target` is the
// object that owns the value: the tween ends silently when it is destroyed, and Kill(target)
// stops it. It may be null for a value that outlives every object.
TweenHandle Color(const Object* target, std::function<tw::Color()> getter,
                  std::function<void(const tw::Color&)> setter, const tw::Color& end, float duration);
TweenHandle Float(const Object* target, std::function<float()> getter, std::function<void(float)> setter,
                  float end, float duration);

// Moves through `points` (world or local positions) at an even speed, starting at the first point.
// It plays forwards at once; Pause() right after creation to start it later. It stays alive at
// either end (auto-kill off) for PlayForward/PlayBackwards; OnComplete runs at the far end,
// OnRewind back at the first point.
TweenHandle Path(Transform* t, std::vector<Vec3> points, float duration, PathType type = PathType::Linear);
TweenHandle LocalPath(Transform* t, std::vector<Vec3> points, float duration, PathType type = PathType::Linear);

// Stops every tween of `target`: its own, and for a GameObject also those of its components
// (its transform's moves, scales, ...). With complete = true each first jumps to its end value
// and runs its OnComplete. Returns how many were stopped.
int Kill(const Object* target, bool complete = false);
bool IsTweening(const Object* target);
void KillAll();

}  // namespace Tweens

}  // namespace tw
