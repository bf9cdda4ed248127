#pragma once
// The task camera: the view swings to a place (a task's, or a hint's camera point) and a bobbing
// marker hangs above it until the player taps the screen again.
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/render/components/Camera.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class CamManager : public Behaviour {
  TW_COMPONENT(CamManager)
 public:
  ObjectRef<Animator> _mainCamAnimator;  // drives the state-driven camera: "TaskCam", "MainCam"
  ObjectRef<VirtualCamera> _areShowCam;
  ObjectRef<GameObject> _areaShowIndicator;
  bool _taskCamStatue = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Reflect(Fields& f) override;

  void TaskCameraAction(Transform* camFocusPos);
  // Hints with a camera point are shown the same way as a task's place.
  void ShowAreaCamAction(Transform* camFocusTransform);

 private:
  Sequence SwitchLater();
  void ShowMarker(Transform* focus);
  int64_t openedFrame_ = -1;  // only a press in a later frame ends the view
  Subscriptions subs_;
};

}  // namespace tw::game
