#include "app/autoplay/Pilot.h"

#include <cmath>

#include "app/autoplay/Perception.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/components/Camera.h"
#include "engine/ui/UI.h"

namespace tw::autoplay {

namespace {
float Flat(const Vec3& a, const Vec3& b) {
  Vec3 d = b - a;
  d.y = 0;
  return glm::length(d);
}
// Joystick up walks world +x, joystick right walks world -z.
Vec2 StickTowards(const Vec3& from, const Vec3& to) {
  Vec3 d = to - from;
  Vec2 s(-d.z, d.x);
  float n = glm::length(s);
  return n > 1e-4f ? s / n : Vec2(0);
}
// Whether the flat segment a-b passes through the box's ground rectangle.
bool Crosses(const Vec3& a, const Vec3& b, const Aabb& box) {
  float t0 = 0, t1 = 1;
  for (int axis : {0, 2}) {
    float d = b[axis] - a[axis];
    if (std::abs(d) < 1e-6f) {
      if (a[axis] <= box.min[axis] || a[axis] >= box.max[axis]) return false;
      continue;
    }
    float u = (box.min[axis] - a[axis]) / d, v = (box.max[axis] - a[axis]) / d;
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 >= t1) return false;
  }
  return true;
}

// How far clear of a solid's side the player's body keeps while walking round it.
constexpr float kClearance = 0.75f;

// The nearer way round a box on the ground: the corner (kept `clearance` off its sides) to walk
// to first. False when no corner can be walked to straight.
bool CornerAround(const Vec3& from, const Vec3& aim, const Aabb& box, float clearance, Vec3& corner) {
  Aabb wide = box;
  wide.min -= Vec3(clearance);
  wide.max += Vec3(clearance);
  float best = 1e9f;
  for (float x : {wide.min.x, wide.max.x})
    for (float z : {wide.min.z, wide.max.z}) {
      Vec3 c(x, from.y, z);
      if (Crosses(from, c, box) || BodyBlocked(c)) continue;
      float cost = Flat(from, c) + Flat(c, aim) + (Crosses(c, aim, box) ? 4.0f : 0.0f);
      if (cost < best) best = cost, corner = c;
    }
  return best < 1e8f;
}

bool Inside(const Aabb& b, const Vec3& p, float grow) {
  return p.x >= b.min.x - grow && p.x <= b.max.x + grow && p.z >= b.min.z - grow && p.z <= b.max.z + grow;
}

}  // namespace

void Pilot::KeepOut(std::vector<Aabb> zones) { keepOut_ = std::move(zones); }

// The navigation mesh knows the ground, not every solid on it (a node, a tower, a building),
// nor the zones that act on whoever walks in (a machine taking what he carries, a panel
// opening): a solid straight ahead, or such a zone on the way that the walk does not end in,
// is walked round by the nearer of its corners.
bool Pilot::Detour(const Vec3& from, const Vec3& aim, const Vec3& target, Vec3& corner) {
  Vec3 d = aim - from;
  d.y = 0;
  float len = glm::length(d);
  if (len < 0.3f) return false;
  d /= len;
  for (const Aabb& z : keepOut_) {
    if (Inside(z, target, 0.3f) || Inside(z, from, 0.1f)) continue;
    Aabb near = z;
    near.min -= Vec3(0.5f);
    near.max += Vec3(0.5f);
    if (Crosses(from, aim, near) && CornerAround(from, aim, z, kClearance, corner)) return true;
  }
  RaycastHit hit;
  Vec3 origin = from + Vec3(0, 0.9f, 0) + d * 0.45f;
  if (!Physics::Raycast(origin, d, std::min(len, 2.5f), hit, kAllLayers, QueryTriggers::Ignore)) return false;
  GameObject* g = hit.collider->gameObject();
  if (std::abs(hit.normal.y) > 0.5f || g->GetComponent<CharacterMover>() || g->GetComponent<RigidBody>()) return false;
  return CornerAround(from, aim, hit.collider->bounds(), kClearance, corner);
}

void Pilot::Hold(Vec2 stick) {
  if (stick == held_) return;
  held_ = stick;
  Input::HoldJoystick(stick);
}

void Pilot::Stop() {
  steering_ = false;
  Hold({0, 0});
}

void Pilot::Plan(World& w, const Vec3& from, const Vec3& target) {
  target_ = target;
  corners_.clear();
  next_ = 0;
  auto* nav = w.GetSystem<NavMeshSystem>();
  if (nav && nav->EnsureBuilt() && nav->CalculatePath(from, target, corners_) && !corners_.empty()) {
    // The first corner is where the player stands.
    next_ = corners_.size() > 1 ? 1 : 0;
  } else {
    corners_ = {target};
  }
  best_ = Flat(from, target);
  stuckFor_ = 0;
  detourFor_ = 0;
}

bool Pilot::WalkTo(World& w, const Vec3& from, const Vec3& target, float radius, float dt) {
  if (steering_) walked_ += Flat(last_, from);
  last_ = from;
  float dist = Flat(from, target);
  if (dist <= radius) {
    Stop();
    return true;
  }
  if (!steering_ || Flat(target_, target) > 0.5f) Plan(w, from, target);
  steering_ = true;
  // Headway: re-plan when the distance has not improved for a while, then step aside.
  if (dist < best_ - 0.05f) {
    best_ = dist;
    stuckFor_ = 0;
  } else {
    stuckFor_ += dt;
  }
  if (stuckFor_ > 1.5f && sideStep_ <= 0) {
    Plan(w, from, target);
    stuckFor_ = 1.5f;  // keep counting from here
    sideStep_ = 0.6f;
    sideSign_ = -sideSign_;
  }
  while (next_ + 1 < corners_.size() && Flat(from, corners_[next_]) < 0.4f) ++next_;
  Vec3 aim = corners_.empty() ? target : corners_[next_];
  if (next_ + 1 >= corners_.size()) aim = target;
  if (detourFor_ > 0) {
    detourFor_ -= dt;
    if (Flat(from, detour_) < 0.35f) detourFor_ = 0;
  }
  if (detourFor_ <= 0 && probeDue_) {
    probeDue_ = false;
    Vec3 corner;
    if (Detour(from, aim, target, corner)) {
      detour_ = corner;
      detourFor_ = 3.0f;
    }
  }
  if (detourFor_ > 0) aim = detour_;
  Vec2 stick = StickTowards(from, aim);
  if (sideStep_ > 0) {
    sideStep_ -= dt;
    stick = Vec2(-stick.y, stick.x) * static_cast<float>(sideSign_);
  }
  Hold(stick);
  return false;
}

bool Pilot::Tap(const Vec2& screen) {
  if (tapPhase_ != 0) return false;
  tapAt_ = screen;
  tapPhase_ = 1;
  return true;
}

bool Pilot::TapElement(GameObject& element) {
  if (!element.activeInHierarchy()) return false;
  auto* rt = element.GetComponent<RectTransform>();
  if (rt && rt->laidOut && rt->screenRect.size().x > 0) return Tap(rt->screenRect.center());
  // A button floating in the world: where the camera shows it.
  World* w = World::Current();
  Camera* cam = w ? Camera::Main(*w) : nullptr;
  if (!cam) return false;
  Vec2 screen = Input::ScreenSize();
  Vec3 s = cam->WorldToScreenPoint(element.transform().position(), screen);
  if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > screen.x || s.y > screen.y) return false;
  return Tap(Vec2(s.x, s.y));
}

void Pilot::BeginFrame() {
  // A tap hits what the screen shows now.
  if (World* w = World::Current(); w && tapPhase_ != 0)
    if (auto* ui = w->GetSystem<UISystem>(); ui && !ui->layoutEachFrame) ui->Layout();
  if (tapPhase_ == 1) {
    // A finger on the screen would steer: the stick is let go for the tap.
    if (held_ != Vec2(0)) {
      held_ = Vec2(0);
      Input::HoldJoystick({0, 0});
      steering_ = false;
    }
    Input::PointerDown(tapAt_);
    tapPhase_ = 2;
  } else if (tapPhase_ == 2) {
    Input::PointerUp(tapAt_);
    tapPhase_ = 0;
  }
}

}  // namespace tw::autoplay
