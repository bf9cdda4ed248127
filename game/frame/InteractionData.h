#pragma once
// One effect request (particles, haptic, sound), raised through InteractionEvent.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct InteractionData {
  EffectType effectType = EffectType::not_;
  ObjectRef<Transform> particleSpawnPosition;  // where the particles go; empty when none are wanted
  Color particleColor = Color::White();         // white keeps the effect's own colours
  bool particleStatue = false;
  bool vibrationStatue = false;
  bool soundStatue = false;

  InteractionData() = default;
  InteractionData(EffectType type, Transform* at, Color color, bool particle, bool vibration, bool sound)
      : effectType(type), particleSpawnPosition(at), particleColor(color), particleStatue(particle),
        vibrationStatue(vibration), soundStatue(sound) {}
};

}  // namespace tw::game
