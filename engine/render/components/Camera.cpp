/*
 * Turns a camera's transform into view and projection matrices and screen conversions, and steers
 * it through a rig of virtual cameras. StateDrivenCamera writes priorities from an animator's
 * state; CameraBrain then poses the candidates, picks the highest priority and writes the result
 * to its own transform and to the Camera on the same object, where the matrices read it.
 * Priorities must be set before the brain steps to count in that frame. Cameras are found through
 * instance lists shared by all worlds, so each search filters by world.
 */
#include "engine/render/components/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/Animator.h"
#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"

namespace tw {

// ------------------------------------------------------------------ Camera

Camera::Camera() { InstanceList<Camera>::Add(this, listSlot_); }
Camera::~Camera() { InstanceList<Camera>::Remove(listSlot_); }

// Built from position and rotation alone, so the transform's scale never reaches the view. A point
// 5 units ahead has local z = 5, which the mirror turns into -5.
Mat4 Camera::ViewMatrix() const {
  const Transform& t = *transform();
  Mat4 rigid = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // GL looks down -z; our objects look down +z with +x on the right, hence the mirror.
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(rigid);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  float fov = glm::clamp(fieldOfView, 1.0f, 179.0f);
  // Near stays above zero and far beyond near, since the projection divides by their difference:
  // near 0.3 with far 0.1 gives far 0.303.
  float n = std::max(nearClip, 0.001f);
  float f = std::max(farClip, n * 1.01f);
  return glm::perspective(glm::radians(fov), aspect > 0 ? aspect : 1.0f, n, f);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
  Vec4 v = ViewMatrix() * Vec4(world, 1);
  Vec4 c = ProjectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * v;
  float w = std::fabs(c.w) < 1e-6f ? 1e-6f : c.w;
  Vec2 ndc(c.x / w, c.y / w);
  return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (0.5f - ndc.y * 0.5f) * screenSize.y, -v.z};
}

void Camera::ScreenPointToRay(Vec2 screen, Vec2 screenSize, Vec3& origin, Vec3& direction) const {
  Mat4 inv = glm::inverse(ProjectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * ViewMatrix());
  // Undoes the mapping of WorldToScreenPoint, y flip included: pixel (0, 0) becomes (-1, 1). The
  // two unprojected points on the near and far planes give the direction, while the origin is the
  // camera itself.
  Vec2 ndc(screen.x / std::max(screenSize.x, 1.0f) * 2 - 1, 1 - screen.y / std::max(screenSize.y, 1.0f) * 2);
  Vec4 a = inv * Vec4(ndc, -1, 1);
  Vec4 b = inv * Vec4(ndc, 1, 1);
  Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
  origin = transform()->position();
  direction = glm::normalize(pb - pa);
}

// First means list order, not age: removing a camera moves the last one into its slot.
Camera* Camera::Main(const World& w) {
  Camera* first = nullptr;
  for (Camera* c : InstanceList<Camera>::All()) {
    GameObject* g = c->gameObject();
    if (!g || g->world() != &w || !g->live() || !g->activeInHierarchy()) continue;
    if (g->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::Reflect(Fields& f) {
  f("fieldOfView", fieldOfView)("nearClip", nearClip)("farClip", farClip)("clearColor", clearColor);
}

TW_REGISTER_COMPONENT(Camera);

// ------------------------------------------------------------------ VirtualCamera

static uint64_t g_enableCounter = 0;

VirtualCamera::VirtualCamera() { InstanceList<VirtualCamera>::Add(this, listSlot_); }
VirtualCamera::~VirtualCamera() { InstanceList<VirtualCamera>::Remove(listSlot_); }

// The counter is shared by all virtual cameras, so enabling one again makes it win ties.
void VirtualCamera::OnEnable() { enableStamp_ = ++g_enableCounter; }

void VirtualCamera::UpdatePose(float dt, bool snap) {
  Transform& t = *transform();
  // A camera that was not moved last frame starts fresh rather than swooping from an old place.
  snap = snap || snapNext_ || lastUpdateFrame_ < Time::frameCount - 1;
  snapNext_ = false;
  lastUpdateFrame_ = Time::frameCount;
  Vec3 pos = t.position();
  if (Transform* f = follow.get()) {
    Vec3 target = f->position() + followOffset;
    if (snap || damping <= 0) {
      pos = target;
    } else {
      // Exponential easing gives the same motion at any frame rate for a still target. With
      // damping 0.12, a 1/60 s frame closes about 34% of the gap, and 0.12 s closes 95%.
      float k = 1.0f - std::exp(-std::max(dt, 0.0f) * 3.0f / damping);
      pos += (target - pos) * k;
    }
  }
  Quat rot = t.rotation();
  if (Transform* l = lookAt.get()) {
    Vec3 d = l->position() + lookAtOffset - pos;
    // Aims from the eased position, not the target one. When the two points nearly coincide there
    // is no direction, so the rotation is kept.
    if (glm::dot(d, d) > 1e-8f) rot = LookRotation(d);
  }
  t.SetPositionAndRotation(pos, rot);
}

void VirtualCamera::Reflect(Fields& f) {
  f("priority", priority)("follow", follow)("lookAt", lookAt)("followOffset", followOffset)(
      "lookAtOffset", lookAtOffset)("damping", damping)("fieldOfView", fieldOfView);
  f.Method("Snap", this, &VirtualCamera::Snap);
}

TW_REGISTER_COMPONENT(VirtualCamera);

// ------------------------------------------------------------------ CameraBrain

CameraBrain::Pose CameraBrain::PoseOf(const VirtualCamera& v) {
  return {v.transform()->position(), v.transform()->rotation(), v.fieldOfView};
}

void CameraBrain::Apply(const Pose& p) {
  transform()->SetPositionAndRotation(p.position, p.rotation);
  if (auto* cam = GetComponent<Camera>()) cam->fieldOfView = p.fov;
}

void CameraBrain::LateUpdate() { Step(Time::unscaledDeltaTime); }

void CameraBrain::Step(float dt) {
  World* w = gameObject()->world();
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : VirtualCamera::All()) {
    GameObject* g = v->gameObject();
    if (!g || g->world() != w || !g->live() || !v->isActiveAndEnabled()) continue;
    // Every candidate moves, not just the winner; one left out for a frame would snap on its next
    // update instead of easing.
    v->UpdatePose(dt, false);
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->enableStamp() > best->enableStamp()))
      best = v;
  }
  if (!best) return;  // nothing to show: the camera stays where it is

  if (best != live_.get()) {
    VirtualCamera* old = live_.get();
    // With no previous camera and no blend running there is no view to blend from, so it cuts.
    // cutNext_ starts true, which makes the first pick a cut as well.
    bool blend = !cutNext_ && defaultBlend > 0 && (old || IsBlending());
    if (blend) {
      // From wherever the view is now, even in the middle of another blend.
      fromPose_ = {transform()->position(), transform()->rotation(),
                   GetComponent<Camera>() ? GetComponent<Camera>()->fieldOfView : best->fieldOfView};
      // An interrupted blend must start from the frozen pose in between; following the old camera
      // here would make the view jump to it.
      from_ = IsBlending() ? nullptr : old;
      blendTime_ = 0;
      blendDuration_ = defaultBlend;
    } else {
      blendTime_ = blendDuration_ = 0;
      from_ = nullptr;
    }
    live_ = best;
    cutNext_ = false;
  }

  Pose target = PoseOf(*best);
  if (!IsBlending()) {
    Apply(target);
    return;
  }
  blendTime_ += std::max(dt, 0.0f);
  float t = Clamp01(blendTime_ / blendDuration_);
  // Smoothstep eases both ends: 0.1 s into a 0.4 s blend, t = 0.25 becomes about 0.156.
  t = t * t * (3 - 2 * t);
  // The outgoing camera keeps moving during the blend if it is still alive and active.
  Pose from = fromPose_;
  if (VirtualCamera* f = from_.get(); f && f->isActiveAndEnabled()) from = PoseOf(*f);
  Apply({glm::mix(from.position, target.position, t), glm::slerp(from.rotation, target.rotation, t),
         from.fov + (target.fov - from.fov) * t});
}

void CameraBrain::Reflect(Fields& f) {
  f("defaultBlend", defaultBlend);
  f.Method("CutNextBlend", this, &CameraBrain::CutNextBlend);
}

TW_REGISTER_COMPONENT(CameraBrain);

// ------------------------------------------------------------------ StateDrivenCamera

void StateDrivenCamera::Awake() {
  // Kept parallel to instructions by index, and read before Update raises any priority, so the
  // authored values can be restored.
  basePriority_.clear();
  for (const Instruction& i : instructions) basePriority_.push_back(i.camera ? i.camera->priority : 0);
}

// The first instruction whose state matches decides, even if its camera is unset; the result is
// then null and no camera is raised.
VirtualCamera* StateDrivenCamera::LiveChild() const {
  const Animator* a = animatedTarget.get();
  if (!a) return nullptr;
  for (const Instruction& i : instructions)
    if (a->IsInState(i.state)) return i.camera.get();
  return nullptr;
}

void StateDrivenCamera::Update() {
  VirtualCamera* live = LiveChild();
  for (size_t k = 0; k < instructions.size(); ++k)
    if (VirtualCamera* v = instructions[k].camera.get())
      v->priority = v == live ? livePriority : (k < basePriority_.size() ? basePriority_[k] : v->priority);
  // brainFoundAt_ starts at the largest value, so the first Update normally searches.
  if (brainFoundAt_ != GameObject::hierarchyVersion()) {
    // While it is the only brain there is, the brain found last is what a search of the scene
    // finds as long as it stays live and active in this world; the search walks every object.
    const CameraBrain* kept = brain_.get();
    const GameObject* g = kept ? kept->gameObject() : nullptr;
    if (!(CameraBrain::instances() == 1 && g && g->world() == gameObject()->world() && g->live() &&
          g->activeInHierarchy()))
      brain_.reset(gameObject()->world()->FindObjectOfType<CameraBrain>());
    brainFoundAt_ = GameObject::hierarchyVersion();
  }
  // Overwrites the brain's own setting on each Update. A blend already running keeps the duration
  // it started with.
  if (CameraBrain* brain = brain_.get()) brain->defaultBlend = defaultBlend;
}

void StateDrivenCamera::Reflect(Fields& f) {
  f("animatedTarget", animatedTarget)("instructions", instructions)("defaultBlend", defaultBlend)(
      "livePriority", livePriority);
}

// Only the state name is required; an instruction without a camera passes, as Awake and Update
// both handle it.
void StateDrivenCamera::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < instructions.size(); ++i)
    if (instructions[i].state.empty())
      issues.Error("StateDrivenCamera.instructions[" + std::to_string(i) + "].state", "expected an animator state name");
}

TW_REGISTER_COMPONENT(StateDrivenCamera);

}  // namespace tw
