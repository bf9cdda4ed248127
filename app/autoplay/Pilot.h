#pragma once
// The autoplayer's hands: the joystick, steered along paths of the navigation mesh, and taps on
// the screen. Nothing else reaches the game.
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Geometry.h"

namespace tw {
class World;
class GameObject;
}  // namespace tw

namespace tw::autoplay {

class Pilot {
 public:
  // Walk towards `target` until within `radius` (on the ground plane). Call every frame while
  // the walk is wanted; a new target re-plans. True once there (the stick is released).
  bool WalkTo(World& w, const Vec3& from, const Vec3& target, float radius, float dt);
  // Release the stick.
  void Stop();
  // Tap a screen point: down this frame, up on the next. False while a tap is under way.
  bool Tap(const Vec2& screen);
  // Tap a UI element at its centre on the screen; false when it is not laid out and shown.
  bool TapElement(GameObject& element);
  // Zones on the ground the walk keeps out of unless it ends in one (replaces the last list).
  void KeepOut(std::vector<Aabb> zones);
  // Look ahead for solids and zones on the next frame's walk (the bot calls it as it decides,
  // so that its queries of the island fall on one frame).
  void LookAhead() { probeDue_ = true; }
  // Call once per frame before the game's frame.
  void BeginFrame();

  // The walk makes no headway: tried re-planning and stepping aside without getting nearer.
  bool stuck() const { return stuckFor_ > 6.0f; }
  float stuckSeconds() const { return stuckFor_; }
  bool steering() const { return steering_; }
  // Total distance the player was steered over (for the report).
  double walked() const { return walked_; }

 private:
  void Plan(World& w, const Vec3& from, const Vec3& target);
  void Hold(Vec2 stick);
  // A solid the walk would run into: the corner of it to walk to first.
  bool Detour(const Vec3& from, const Vec3& aim, const Vec3& target, Vec3& corner);

  Vec3 target_{1e9f};
  std::vector<Vec3> corners_;
  size_t next_ = 0;
  bool steering_ = false;
  Vec2 held_{0, 0};
  // Headway: the best distance to the target lately, and how long it has not improved.
  Vec3 last_{0};
  float best_ = 1e9f;
  float stuckFor_ = 0;
  float sideStep_ = 0;
  Vec3 detour_{0};
  float detourFor_ = 0;  // walking round a solid for this much longer
  bool probeDue_ = false;
  std::vector<Aabb> keepOut_;
  int sideSign_ = 1;
  double walked_ = 0;
  int tapPhase_ = 0;
  Vec2 tapAt_{0, 0};
};

}  // namespace tw::autoplay
