#pragma once
// The zone at the upgrade building: standing in it opens the upgrade panel, leaving closes it.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace tw::game {

class UpgradeAreaZone : public Behaviour {
  TW_COMPONENT(UpgradeAreaZone)
 public:
  static constexpr float kTutorialRange = 15;

  void Reflect(Fields& f) override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  ObjectRef<GameObject> player_;
};

}  // namespace tw::game
