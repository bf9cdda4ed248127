#pragma once
// Samples the joystick every frame into the shared input asset and tells the player.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class InputData;

class GamePlayView : public Behaviour {
  TW_COMPONENT(GamePlayView)
 public:
  InputData* InputData_ = nullptr;  // "InputData" in content
  float Angle = 0;
  float HorizantalDir = 1;
  float VerticalDir = 1;
  bool isMoving = false;
  bool _canPlay = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Reflect(Fields& f) override;

  void PlayAction();
  void LevelFailAction(int state);
  void LevelEndAction(int state);

  // The signed angle of a stick direction: degrees from straight up, positive to the left.
  static float SignedAngle(Vec2 d, float& horizantalDir, float& verticalDir);

 private:
  Subscriptions subs_;
};

}  // namespace tw::game
