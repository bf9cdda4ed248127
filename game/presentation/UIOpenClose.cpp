/*
 * Scales a panel up or down according to the player's distance, with a timed override for tasks.
 * Update does nothing until _statue is set 0.1 seconds after Start; then it compares the distance
 * with kRange and starts a tween when flag, the settled open state, disagrees. TaskUIOpenClose
 * suspends that rule through _taskTakeControl, and ReleaseTaskHold gives control back.
 */
#include "game/presentation/UIOpenClose.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/frame/Constants.h"

namespace tw::game {

TW_REGISTER_COMPONENT(UIOpenClose);

void UIOpenClose::Awake() {
  flag = true;
  _enabled = true;
  _player.reset(world().FindWithTag(Constants::Tags::Player));
  _mainCol.reset(GetComponent<Collider>());
}

void UIOpenClose::Start() {
  // Open returns to this scale, so it has to be read before the first Close shrinks the panel.
  if (_uiTransform) _startScale = _uiTransform->localScale();
  StartSequence(StartChecksLater());
}

Sequence UIOpenClose::StartChecksLater() {
  co_await Wait(0.1);
  _statue = true;
}

void UIOpenClose::Update() {
  if (!_statue) return;
  if (!_player) _player.reset(world().FindWithTag(Constants::Tags::Player));
  GameObject* player = _player.get();
  Transform* panel = _uiTransform.get();
  if (!player || !panel) return;
  _distanceToTarget = Distance(transform()->position(), player->transform().position());
  if (_distanceToTarget < kRange) {
    // Kept current during a task hold too, because ReleaseTaskHold reads it to choose between open
    // and closed.
    _enabled = true;
    if (_taskTakeControl) return;
    panel->gameObject()->SetActive(true);
    // flag changes only when a tween completes, so a player who turns back midway lets the running
    // tween finish before the opposite one starts.
    if (!flag && !(tween_.IsActive() && tweenOpens_)) {
      tweenOpens_ = true;
      tween_ = Tweens::Scale(panel, _startScale, 0.5f).SetLink(this).OnComplete([this] { flag = true; });
    }
  } else {
    _enabled = false;
    if (_taskTakeControl) return;
    if (flag && !(tween_.IsActive() && !tweenOpens_)) Close(true);
  }
}

void UIOpenClose::Open() {
  Transform* panel = _uiTransform.get();
  if (!panel) return;
  panel->gameObject()->SetActive(true);
  tweenOpens_ = true;
  tween_ = Tweens::Scale(panel, _startScale, 0.5f).SetLink(this);
}

void UIOpenClose::Close(bool clearFlag) {
  Transform* panel = _uiTransform.get();
  if (!panel) return;
  tweenOpens_ = false;
  // The panel may be gone when the tween ends half a second later, so the callback holds a
  // reference it can test.
  ObjectRef<Transform> ref(panel);
  tween_ = Tweens::Scale(panel, 0.0f, 0.5f).SetLink(this).OnComplete([this, ref, clearFlag] {
    if (clearFlag) flag = false;
    if (Transform* p = ref.get()) p->gameObject()->SetActive(false);
  });
}

void UIOpenClose::TaskUIOpenClose(bool statue) {
  if (!statue) return;
  if (_mainCol) _mainCol->SetEnabled(true);
  _taskTakeControl = true;
  // A closing tween still running would work against the opening one.
  Tweens::Kill(_uiTransform.get());
  Open();
  // A repeated task call starts the 3 seconds anew instead of being cut short by the earlier
  // timer.
  StopSequence(hold_);
  hold_ = StartSequence(ReleaseTaskHold());
}

Sequence UIOpenClose::ReleaseTaskHold() {
  co_await Wait(3);
  _taskTakeControl = false;
  Transform* panel = _uiTransform.get();
  if (!panel) co_return;
  Tweens::Kill(panel);
  if (_enabled) {
    Open();
  } else {
    // Closed for good: the distance rule must see it closed, or it would stay at scale 0.
    Close(true);
    _statue = true;
  }
}

void UIOpenClose::Reflect(Fields& f) {
  f("buildingType", buildingType)("_uiTransform", _uiTransform)("_mainCol", _mainCol)("_enabled", _enabled);
  f("_player", _player)("_mainObject", _mainObject)("_statue", _statue)("_startScale", _startScale);
  f("_taskTakeControl", _taskTakeControl)("flag", flag)("_distanceToTarget", _distanceToTarget);
  f.Method("TaskUIOpenClose", this, &UIOpenClose::TaskUIOpenClose);
}

}  // namespace tw::game
