#pragma once
// A flying arrow: a body under gravity, turned along its velocity. The first enemy it touches
// makes it deal its damage to the enemy it was shot at, and it is gone; a miss is removed after
// its lifetime.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw::game {

class Arrow : public Behaviour {
  TW_COMPONENT(Arrow)
 public:
  float damageValue = 0;
  int targetID = 0;  // the enemy it was shot at
  bool _canHit = true;
  float lifetime = 4;  // seconds before a miss is removed

  void Reflect(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace tw::game
