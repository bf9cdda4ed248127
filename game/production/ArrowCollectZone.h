#pragma once
// The workshop's collect zone: the player standing in it takes arrows off the stack. The first
// entry of anything marks that enemies may start coming.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw::game {

class ArrowCreatorArea;

class ArrowCollectZone : public Behaviour {
  TW_COMPONENT(ArrowCollectZone)
 public:
  ObjectRef<ArrowCreatorArea> _myArrowCreator;

  void Reflect(Fields& f) override { f("_myArrowCreator", _myArrowCreator); }
  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace tw::game
