#pragma once
// A floating panel beside a build spot, storage or machine that pops open while the player is
// within 10 units and closes when he walks away; a task can hold it open for a while.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/frame/Enums.h"

namespace tw::game {

class UIOpenClose : public Behaviour {
  TW_COMPONENT(UIOpenClose)
 public:
  static constexpr float kRange = 10;

  BuildingType buildingType = BuildingType::not_;
  ObjectRef<Transform> _uiTransform;  // the floating panel
  ObjectRef<Collider> _mainCol;
  bool _enabled = true;
  ObjectRef<GameObject> _player;
  ObjectRef<GameObject> _mainObject;
  bool _statue = false;
  Vec3 _startScale{1, 1, 1};
  bool _taskTakeControl = false;
  bool flag = true;
  float _distanceToTarget = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void Reflect(Fields& f) override;

  void TaskUIOpenClose(bool statue);

 private:
  void Open();
  void Close(bool clearFlag);
  Sequence StartChecksLater();
  Sequence ReleaseTaskHold();
  // The scale tween in flight and where it goes; the same request is not stacked every frame.
  TweenHandle tween_;
  bool tweenOpens_ = false;
  SequenceHandle hold_;
};

}  // namespace tw::game
