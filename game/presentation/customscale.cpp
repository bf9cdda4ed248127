/*
 * Applies an authored local scale 0.1 seconds after Start, when switched on.
 */
#include "game/presentation/customscale.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"

namespace tw::game {

TW_REGISTER_COMPONENT(customscale);

void customscale::Start() {
  // A zero vector counts as no scale given, so the object keeps its own.
  if (_scaleStaute && _scaleValue != Vec3(0)) StartSequence(ApplyLater());
}

Sequence customscale::ApplyLater() {
  co_await Wait(0.1);
  transform()->SetLocalScale(_scaleValue);
}

void customscale::Reflect(Fields& f) { f("_scaleValue", _scaleValue)("_scaleStaute", _scaleStaute); }

}  // namespace tw::game
