#pragma once
// One request for feedback: which effect, where its particles go, their tint, and which of the
// three parts (particles, haptic, sound) to play. Raised through InteractionEvent.
#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "game/frame/Enums.h"

namespace tw {
class Transform;
}

namespace tw::game {

struct InteractionData {
  EffectType effectType = EffectType::not_;
  Transform* particleSpawnPosition = nullptr;  // may be empty when no particles are wanted
  Color particleColor = Color::White();        // white keeps the effect's own colours
  bool particleStatue = false;
  bool vibrationStatue = false;
  bool soundStatue = false;

  void Reflect(Fields& f) {
    f("effectType", effectType)("particleSpawnPosition", particleSpawnPosition)("particleColor", particleColor);
    f("particleStatue", particleStatue)("vibrationStatue", vibrationStatue)("soundStatue", soundStatue);
  }
};

}  // namespace tw::game
