#pragma once
// Gives its object an authored scale shortly after start.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tw::game {

class customscale : public Behaviour {
  TW_COMPONENT(customscale)
 public:
  Vec3 _scaleValue{0, 0, 0};
  bool _scaleStaute = false;

  void Start() override;
  void Reflect(Fields& f) override;

 private:
  Sequence ApplyLater();
};

}  // namespace tw::game
