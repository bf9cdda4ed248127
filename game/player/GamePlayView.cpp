/*
 * Turns the stick into an input vector, a signed angle and a moving flag once per frame. Update
 * writes the shared asset first and raises the input event last, so a handler that reads the asset
 * gets this frame's values. Play, level-fail and level-end events drive _canPlay, which decides
 * whether a held stick counts.
 */
#include "game/player/GamePlayView.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Registry.h"
#include "engine/input/Input.h"
#include "game/frame/EventManager.h"
#include "game/frame/InputData.h"
#include "game/frame/SOShare.h"

namespace tw::game {

TW_REGISTER_COMPONENT(GamePlayView);

void GamePlayView::Awake() {
  _canPlay = true;
  if (!InputData_)
    if (SOShare* so = SOShare::Find()) InputData_ = so->mainInputSO;
}

void GamePlayView::OnEnable() {
  subs_.Add<&GamePlayView::PlayAction>(EventManager::OnPlayActionTriggered, this);
  subs_.Add<&GamePlayView::LevelFailAction>(EventManager::OnLevelFailAction, this);
  subs_.Add<&GamePlayView::LevelEndAction>(EventManager::OnLevelEndAction, this);
}

void GamePlayView::OnDisable() { subs_.Clear(); }

float GamePlayView::SignedAngle(Vec2 d, float& horizantalDir, float& verticalDir) {
  // The two signs multiply to +1 on the left and -1 on the right: (1, 0) gives 90 * 1 * -1 = -90,
  // and (-1, -1) gives 135 * -1 * -1 = 135.
  horizantalDir = d.y >= 0 ? 1.0f : -1.0f;
  if (horizantalDir == 1)
    verticalDir = d.x <= 0 ? 1.0f : -1.0f;
  else
    verticalDir = d.x >= 0 ? 1.0f : -1.0f;
  const float len = glm::length(d);
  float angle = 0;
  // A centred stick keeps angle 0 instead of dividing by zero.
  if (len > 0) angle = glm::degrees(std::acos(std::clamp(d.y / len, -1.0f, 1.0f)));
  return angle * horizantalDir * verticalDir;
}

void GamePlayView::Update() {
  if (Input::JoystickHeld() && _canPlay) {
    const VirtualJoystick& j = Input::Joystick();
    Angle = SignedAngle(j.direction, HorizantalDir, VerticalDir);
    if (InputData_) {
      InputData_->InputVector = Vec2(j.Horizontal(), j.Vertical());
      InputData_->angle = Angle;
    }
    isMoving = true;
  } else {
    // Zeros replace the last direction, which would otherwise linger in the asset.
    if (InputData_) {
      InputData_->InputVector = Vec2(0);
      InputData_->angle = 0;
    }
    isMoving = false;
  }
  EventManager::InvokeInputEvent(isMoving);
}

void GamePlayView::PlayAction() { _canPlay = true; }

void GamePlayView::LevelFailAction(int state) {
  // Other states leave the flag as it is.
  if (state == 1) _canPlay = false;
  if (state == 2) _canPlay = true;
}

void GamePlayView::LevelEndAction(int state) { LevelFailAction(state); }

void GamePlayView::Reflect(Fields& f) {
  f("InputData", InputData_)("Angle", Angle)("HorizantalDir", HorizantalDir)("VerticalDir", VerticalDir);
  f("isMoving", isMoving)("_canPlay", _canPlay);
}

}  // namespace tw::game
