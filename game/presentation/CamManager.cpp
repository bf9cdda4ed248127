/*
 * Two events, a task's and a hint's, end in one handler that aims the camera and places the marker
 * at once, then leaves the animator switch to a short sequence. The open flag and the frame of
 * opening are shared with Update, which closes the view on a later press.
 */
#include "game/presentation/CamManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(CamManager);

void CamManager::Reflect(Fields& f) {
  f("_mainCamAnimator", _mainCamAnimator)("_areShowCam", _areShowCam)("_areaShowIndicator", _areaShowIndicator);
  f("_taskCamStatue", _taskCamStatue);
}

void CamManager::Awake() {
  _taskCamStatue = false;
  if (GameObject* m = _areaShowIndicator.get()) m->SetActive(false);
}

void CamManager::OnEnable() {
  subs_.Add<&CamManager::TaskCameraAction>(EventManager::OnTaskCameraAction, this);
  subs_.Add<&CamManager::ShowAreaCamAction>(EventManager::OnShowAreaCamAction, this);
}
void CamManager::OnDisable() { subs_.Clear(); }

void CamManager::TaskCameraAction(Transform* focus) {
  _taskCamStatue = true;
  openedFrame_ = Time::frameCount;
  if (VirtualCamera* cam = _areShowCam.get()) {
    cam->follow.reset(focus);
    cam->lookAt.reset(focus);
  }
  // The camera already has its new target when the trigger fires 0.05 seconds later.
  StartSequence(SwitchLater());
  if (focus) ShowMarker(focus);
}

void CamManager::ShowAreaCamAction(Transform* focus) { TaskCameraAction(focus); }

Sequence CamManager::SwitchLater() {
  co_await Wait(0.05);
  if (Animator* a = _mainCamAnimator.get()) {
    // Both triggers are cleared first, so no earlier request is left pending beside the new one.
    a->ResetTrigger("TaskCam");
    a->ResetTrigger("MainCam");
    a->SetTrigger("TaskCam");
  }
}

void CamManager::ShowMarker(Transform* focus) {
  GameObject* m = _areaShowIndicator.get();
  if (!m) return;
  Transform* t = m->transformPtr();
  Tweens::Kill(t);
  m->SetActive(true);
  t->SetPosition(focus->position() + Vec3(0, 14, 0));
  // Loops without end, so it runs until Update or the next ShowMarker kills it.
  Tweens::MoveY(t, 9, 0.5f).SetLoops(-1, LoopType::Yoyo);
}

// If the view opened in frame 100, a press in frame 100 is ignored and one in frame 101 closes it.
void CamManager::Update() {
  // The press that opened the view (the camera button's) is not a fresh tap.
  if (!_taskCamStatue || !Input::PointerPressedThisFrame() || Time::frameCount <= openedFrame_) return;
  _taskCamStatue = false;
  if (Animator* a = _mainCamAnimator.get()) {
    a->ResetTrigger("TaskCam");
    a->SetTrigger("MainCam");
  }
  if (GameObject* m = _areaShowIndicator.get()) {
    Tweens::Kill(m->transformPtr());
    m->SetActive(false);
  }
}

}  // namespace tw::game
