/*
 * Answers feedback requests that arrive through InteractionEvent while the component is enabled. A
 * request names an effect type; the handler finds its row in particleEffectDataList, then plays
 * the particles, haptic and sound parts that the request switches on. Haptic and sound also need
 * their stored setting to be 1, while particles depend on no setting.
 */
#include "game/presentation/InteractionManager.h"

#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/ParticleEffect.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"

namespace tw::game {

TW_REGISTER_COMPONENT(InteractionManager);

void InteractionManager::OnEnable() {
  subs_.Add<&InteractionManager::InteractionPlayAction>(InteractionEvent::OnInteractionPlayAction, this);
}
void InteractionManager::OnDisable() { subs_.Clear(); }

// Alpha counts too, so white at half alpha is a tint. The limit of 1e-10 on the square means a
// distance of 1e-5.
bool InteractionManager::IsWhite(const Color& c) {
  const Vec4 d = c.vec() - Color::White().vec();
  return glm::dot(d, d) < 1e-10f;
}

void InteractionManager::InteractionPlayAction(const InteractionData& request) {
  const EffectData* effect = nullptr;
  for (const EffectData& e : particleEffectDataList)
    if (e.effectType == request.effectType) {
      effect = &e;
      break;
    }
  // An effect type without a row drops the whole request, haptic and sound included. With
  // duplicate rows the first one wins.
  if (!effect) return;

  if (request.particleStatue && effect->particle) {
    // Without a spawn position the particles appear at the world origin.
    const Vec3 at = request.particleSpawnPosition ? request.particleSpawnPosition->position() : Vec3(0);
    if (GameObject* fx = Instantiate(effect->particle, at, Quat(1, 0, 0, 0))) {
      const bool tint = !IsWhite(request.particleColor);
      for (ParticleEffect* p : fx->GetComponentsInChildren<ParticleEffect>(true)) {
        if (tint) p->startColor = request.particleColor;
        p->Clear();  // a burst on wake carried the template's colours
        p->Play();
      }
      Destroy(fx, effect->particleDestroyTime);
    }
  }
  // A setting that was never stored reads as 0, which keeps this part off.
  if (request.vibrationStatue && Prefs::GetInt(SaveKeys::VibrationStatue(), 0) == 1)
    if (HapticsSystem* h = HapticsSystem::Current()) h->Play(effect->hapticType);
  if (request.soundStatue && !effect->soundClip.empty() && Prefs::GetInt(SaveKeys::SoundStatue(), 0) == 1)
    if (AudioSystem* a = AudioSystem::Current()) a->Play(effect->audioSource, effect->soundClip);
}

void InteractionManager::Reflect(Fields& f) { f("particleEffectDataList", particleEffectDataList); }

void InteractionManager::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < particleEffectDataList.size(); ++i) {
    const EffectData& e = particleEffectDataList[i];
    const std::string at = "InteractionManager.particleEffectDataList[" + std::to_string(i) + "]";
    if (e.audioSource < 0 || e.audioSource >= kAudioChannels)
      issues.Error(at + ".audioSource", "expected an audio channel from 0 to " + std::to_string(kAudioChannels - 1));
    // Written as a negated >= so that NaN is reported too.
    if (!(e.particleDestroyTime >= 0)) issues.Error(at + ".particleDestroyTime", "expected seconds of 0 or more");
  }
}

}  // namespace tw::game
