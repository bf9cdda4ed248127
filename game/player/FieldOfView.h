#pragma once
// A watcher's cone of sight. Every 0.2 s it looks for the player within `radius` and inside
// `angle` (the full cone width, degrees), unless something of `obstructionMask` stands between,
// and reports the result through CustomeViewActions (the player walks faster while seen).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/EventManager.h"

namespace tw::game {

class FieldOfView : public Behaviour {
  TW_COMPONENT(FieldOfView)
 public:
  using CustomeViewActions = ::tw::game::CustomeViewActions;

  float radius = 8;
  float angle = 90;
  ObjectRef<GameObject> playerRef;
  uint32_t targetMask = 0;
  uint32_t obstructionMask = 0;
  bool canSeePlayer = false;

  void Start() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  // One look; sets canSeePlayer and reports it.
  void FieldOfViewCheck();

 private:
  Sequence Watch();
};

}  // namespace tw::game
