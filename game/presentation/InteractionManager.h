#pragma once
// Plays the feedback of a named effect (particles, a haptic pulse and a sound together) whenever
// any component asks through InteractionEvent, honouring the vibration and sound settings.
#include <string>
#include <vector>

#include "engine/audio/Haptics.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"
#include "game/presentation/InteractionData.h"

namespace tw::game {

class InteractionManager : public Behaviour {
  TW_COMPONENT(InteractionManager)
 public:
  struct EffectData {
    std::string effectName;
    EffectType effectType = EffectType::not_;
    TemplateRef particle;
    HapticType hapticType = HapticType::light;
    float particleDestroyTime = 1;
    std::string soundClip;
    int audioSource = 0;  // the audio channel that plays the clip
    void Reflect(Fields& f) {
      f("effectName", effectName)("effectType", effectType)("particle", particle)("hapticType", hapticType);
      f("particleDestroyTime", particleDestroyTime)("soundClip", soundClip)("audioSource", audioSource);
    }
  };

  std::vector<EffectData> particleEffectDataList;

  void OnEnable() override;
  void OnDisable() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void InteractionPlayAction(const InteractionData& interactionData);

  // White within a squared distance of 1e-10: the effect keeps its own colours.
  static bool IsWhite(const Color& c);

 private:
  Subscriptions subs_;
};

}  // namespace tw::game
