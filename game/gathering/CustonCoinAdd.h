#pragma once
// A special pickup placed in the world that can be collected once ever.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "game/frame/Enums.h"

namespace tw::game {

class CustonCoinAdd : public Behaviour {
  TW_COMPONENT(CustonCoinAdd)
 public:
  StoneType customCoinType = StoneType::customCoin1;
  ObjectRef<Transform> _coinObj;
  bool _canTrigger = false;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace tw::game
