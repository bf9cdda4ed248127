#pragma once
// The camera that draws the world, and the rig of virtual cameras that places it.
//
// Objects look along their +z axis with +x to their right; a camera shows its right() on the
// right of the screen. Screen points are pixels from the top-left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/components/InstanceList.h"

namespace tw {

class World;

class Camera final : public Component {
  TW_COMPONENT(Camera)
 public:
  Camera();
  ~Camera() override;

  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 400;
  Color clearColor{0.5f, 0.7f, 0.9f, 1};  // behind everything when the scene has no sky

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // x, y in screen pixels; z is the distance in front of the camera (negative: behind it).
  Vec3 WorldToScreenPoint(const Vec3& world, Vec2 screenSize) const;
  // The ray from the camera through a screen point; `direction` has length 1.
  void ScreenPointToRay(Vec2 screen, Vec2 screenSize, Vec3& origin, Vec3& direction) const;

  // The camera that draws: the first active one tagged "MainCamera", else the first active one.
  static Camera* Main(const World& w);

  void Reflect(Fields& f) override;

 private:
  friend class InstanceList<Camera>;
  size_t listSlot_ = static_cast<size_t>(-1);
};

// A candidate view. It places its own object: at `follow`'s position plus `followOffset` (in
// world axes, eased by `damping`), turned towards `lookAt` plus `lookAtOffset`. Without a
// follow target it stays where it is; without a look-at target it keeps its rotation.
// The active, enabled one with the highest priority is shown; on a tie the one enabled last.
class VirtualCamera final : public Behaviour {
  TW_COMPONENT(VirtualCamera)
 public:
  VirtualCamera();
  ~VirtualCamera() override;

  int priority = 10;
  ObjectRef<Transform> follow;
  ObjectRef<Transform> lookAt;
  // Behind the followed object on -x, raised: joystick up walks +x, so up is up the screen.
  Vec3 followOffset{-8, 12, 0};
  Vec3 lookAtOffset{1.5f, 0.5f, 0};
  float damping = 0.12f;  // seconds to close most of the gap; 0 follows rigidly
  float fieldOfView = 60;

  // Moves to the pose for this frame. `snap` skips the damping (first frame, teleports).
  void UpdatePose(float dt, bool snap);
  // The next update jumps straight to the target pose.
  void Snap() { snapNext_ = true; }
  uint64_t enableStamp() const { return enableStamp_; }
  int64_t lastUpdateFrame() const { return lastUpdateFrame_; }

  void OnEnable() override;
  void Reflect(Fields& f) override;

  static std::vector<VirtualCamera*>& All() { return InstanceList<VirtualCamera>::All(); }

 private:
  friend class InstanceList<VirtualCamera>;
  size_t listSlot_ = static_cast<size_t>(-1);
  uint64_t enableStamp_ = 0;
  int64_t lastUpdateFrame_ = -10;
  bool snapNext_ = true;
};

// On the drawing camera: every frame after LateUpdate it moves the virtual cameras, picks the
// live one and places its own object (and the Camera's field of view) there, blending over
// `defaultBlend` seconds (ease in and out) when the live camera changes.
class CameraBrain final : public Behaviour {
  TW_COMPONENT(CameraBrain)
 public:
  CameraBrain() { ++instances_; }
  ~CameraBrain() override { --instances_; }
  // How many brains exist, in any world.
  static int instances() { return instances_; }

  float defaultBlend = 0.4f;

  VirtualCamera* ActiveCamera() const { return live_.get(); }
  bool IsBlending() const { return blendDuration_ > 0 && blendTime_ < blendDuration_; }
  // The next change of live camera cuts instead of blending.
  void CutNextBlend() { cutNext_ = true; }
  // One step of the rig (LateUpdate calls it with the frame's unscaled time).
  void Step(float dt);

  void LateUpdate() override;
  void Reflect(Fields& f) override;

 private:
  struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float fov = 60;
  };
  static Pose PoseOf(const VirtualCamera& v);
  void Apply(const Pose& p);

  static inline int instances_ = 0;
  ObjectRef<VirtualCamera> live_;
  ObjectRef<VirtualCamera> from_;
  Pose fromPose_;
  float blendTime_ = 0;
  float blendDuration_ = 0;
  bool cutNext_ = true;
};

class Animator;

// Picks the live virtual camera by the state an animator plays (a state-driven camera): the
// camera listed for the playing state is raised to `livePriority`, the others keep the priority
// they were authored with. Its `defaultBlend` is the brain's blend time, so changing it changes
// how the next switch blends.
class StateDrivenCamera final : public Behaviour {
  TW_COMPONENT(StateDrivenCamera)
 public:
  struct Instruction {
    std::string state;
    ObjectRef<VirtualCamera> camera;
    void Reflect(Fields& f) { f("state", state)("camera", camera); }
  };
  ObjectRef<Animator> animatedTarget;
  std::vector<Instruction> instructions;
  float defaultBlend = 0.4f;
  int livePriority = 100;

  // The camera of the state now playing (null when no instruction names it).
  VirtualCamera* LiveChild() const;

  void Awake() override;
  void Update() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

 private:
  std::vector<int> basePriority_;
  // The brain as last found, and the shape of the scenes then: found again once that changed.
  ObjectRef<CameraBrain> brain_;
  uint64_t brainFoundAt_ = ~uint64_t{0};
};

}  // namespace tw
