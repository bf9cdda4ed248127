#include "app/autoplay/Pilot.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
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
}  // namespace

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
