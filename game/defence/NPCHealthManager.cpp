/*
 * Keeps one enemy's health, from the first blow to the death it hands on to NPCController. Arrow
 * damage arrives as a broadcast event and player damage as a direct call; both go through
 * Subtract, which also redraws the bar, and then DeathTest. `_isDead` is the gate: both damage
 * paths and Kill return once it is set, so the list removal, the coin roll and the death pose run
 * once per enemy.
 */
#include "game/defence/NPCHealthManager.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/ui/UI.h"
#include "game/defence/IDeadAction.h"
#include "game/defence/NPCController.h"
#include "game/frame/EventManager.h"
#include "game/frame/NPCData.h"
#include "game/player/IPlayerActions.h"
#include "game/presentation/InteractionData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(NPCHealthManager);

void NPCHealthManager::Reflect(Fields& f) {
  f("_npcID", _npcID)("_npcData", _npcData)("_currentHelth", _currentHelth)("_isDead", _isDead);
  f("fillNPC", fillNPC)("_partlicleSpawnPos", _partlicleSpawnPos)("_arrowParticle", _arrowParticle)("target", target);
}

void NPCHealthManager::OnEnable() {
  subs_.Add<&NPCHealthManager::TakeDamageNPCAction>(EventManager::OnTakeDamageNPCAction, this);
}

void NPCHealthManager::OnDisable() { subs_.Clear(); }

// Copied in Start because the spawner fills the controller's data only after creating the enemy.
// Without data health begins at 0, so the first blow kills.
void NPCHealthManager::Start() {
  if (NPCController* c = GetComponent<NPCController>()) {
    _npcID = c->_npcID;
    _npcData = c->_npcDataSO;
  }
  _currentHelth = _npcData ? _npcData->healthValue : 0;
  if (Image* bar = fillNPC.get()) bar->fillAmount = 1;
}

void NPCHealthManager::LateUpdate() {
  Image* bar = fillNPC.get();
  if (!bar || !bar->gameObject()->activeInHierarchy()) return;
  // The bar's canvas is what turns to the camera: turning the fill inside it would have the
  // canvas laid out again every frame. A billboard canvas faces the camera already.
  if (canvasOf_ != bar || canvasAt_ != GameObject::hierarchyVersion()) {
    // A missing canvas is cached as null too, and then the bar itself is turned.
    canvasOf_ = bar;
    canvasAt_ = GameObject::hierarchyVersion();
    canvas_ = bar->GetComponentInParent<Canvas>();
  }
  Canvas* canvas = canvas_;
  if (canvas && canvas->billboard) return;
  Transform* turned = canvas ? canvas->transform() : bar->transform();
  if (Camera* cam = Camera::Main(world())) {
    Vec3 along = turned->position() - cam->transform()->position();
    // With bar and camera at the same point the direction has no length and normalising it would
    // give NaN, so the old rotation stays.
    if (glm::length(along) > 1e-6f) turned->SetRotation(LookRotation(glm::normalize(along), kUp));
  }
}

// The event reaches every subscribed enemy; the id picks out the one that was hit.
void NPCHealthManager::TakeDamageNPCAction(int npcID, float value) {
  if (_isDead || npcID != _npcID) return;
  if (ParticleEffect* p = _arrowParticle.get()) p->Play();
  Subtract(value);
  DeathTest();
}

void NPCHealthManager::NPCTakeDamageFromPlayerAction(float value, Transform* player) {
  if (_isDead) return;
  // Stored before the damage because DeathTest tells this player if the blow kills. It stays set,
  // so a later fatal arrow also tells the last player who struck.
  target.reset(player);
  InteractionData fx;
  fx.effectType = EffectType::fightHit;
  fx.particleSpawnPosition = _partlicleSpawnPos ? _partlicleSpawnPos.get() : transform();
  fx.particleColor = Color::White();
  fx.particleStatue = fx.vibrationStatue = fx.soundStatue = true;
  InteractionEvent::InteractionPlayAction(fx);
  Subtract(value);
  DeathTest();
}

void NPCHealthManager::Subtract(float value) {
  _currentHelth -= value;
  RefreshBar();
}

void NPCHealthManager::RefreshBar() {
  Image* bar = fillNPC.get();
  if (!bar) return;
  const float max = _npcData ? _npcData->healthValue : 0;
  // The last blow can take health below 0, hence the clamp: 25 left of 40 fills 0.625, and -5 of
  // 40 fills 0.
  bar->fillAmount = max > 0 ? std::clamp(_currentHelth / max, 0.0f, 1.0f) : 0;
}

void NPCHealthManager::DieCommon() {
  // Set before anything is raised, so a blow dealt from inside one of the handlers below is
  // ignored.
  _isDead = true;
  NPCController* ctl = GetComponent<NPCController>();
  if (ctl)
    ctl->LeaveTheList();
  else
    EventManager::RemoveFromListAction(_npcID);
  if (Random::Global().Range(1, 3) == 1) EventManager::NPCDeadCoinSpawnAction(transform()->position(), 1);
  if (ctl) ctl->DeadAnimPlay();
}

void NPCHealthManager::DeathTest() {
  if (_currentHelth > 0) return;
  DieCommon();
  EventManager::SoundPlayAction(SoundType::npcDead);
  for (auto& c : gameObject()->components())
    if (auto* d = dynamic_cast<IDeadAction*>(c.get())) d->Dead();
  if (Transform* p = target.get()) {
    NPCController* ctl = GetComponent<NPCController>();
    for (auto& c : p->gameObject()->components())
      if (auto* a = dynamic_cast<IPlayerActions*>(c.get())) {
        a->TargetNPCDead(ctl);
        break;
      }
  }
}

// Unlike DeathTest it does not call the IDeadAction components, and it leaves the health value and
// the bar as they were.
void NPCHealthManager::Kill() {
  if (_isDead) return;
  DieCommon();
  EventManager::SoundPlayAction(SoundType::npcDead);
}

}  // namespace tw::game
