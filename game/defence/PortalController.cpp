/*
 * Runs a portal's glow, trigger and proximity sound. Opening, at Start or through the portal
 * event, asks for the hints if they are still due and lights the glow. Update then compares the
 * player's distance with `kHearing` and uses `_isInside` to act only on crossings, while
 * OnTriggerEnter sends the player off through the level restart event.
 */
#include "game/defence/PortalController.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/ParticleEffect.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PortalController);

namespace {
constexpr float kHearing = 15;
}

void PortalController::Reflect(Fields& f) {
  f("_portalParticle", _portalParticle)("_mainCol", _mainCol)("_isEnable", _isEnable)("_isInside", _isInside);
  f("_towerDataSO", _towerDataSO)("_destination", _destination);
  f.Method("PortalOpenAction", this, &PortalController::PortalOpenAction);
}

// Also switches the trigger back on, so every opening makes the portal enterable again.
void PortalController::ShowGlow() {
  if (Collider* c = _mainCol.get()) c->SetEnabled(true);
  if (ParticleEffect* p = _portalParticle.get()) {
    p->gameObject()->SetActive(true);
    p->Play();
  }
}

void PortalController::Awake() {
  _isEnable = true;
  // Looked up once; while `_player` is empty Update does nothing.
  if (GameObject* p = world().FindWithTag(Constants::Tags::Player)) _player.reset(p->transformPtr());
  if (!_mainCol) _mainCol.reset(GetComponent<Collider>());
  ShowGlow();
}

void PortalController::OnEnable() { subs_.Add<&PortalController::PortalOpenAction>(EventManager::OnPortalAction, this); }

void PortalController::OnDisable() { subs_.Clear(); }

// Shown in play (its level or build spot revealed it): that is when it opens.
void PortalController::Start() { PortalOpenAction(); }

void PortalController::PortalOpenAction() {
  // The pref is only read here, so each opening asks for the hints again until something else
  // changes it from 0.
  if (Prefs::GetInt(SaveKeys::Tutorial(TutorialType::portalShow), 0) == 0) {
    EventManager::TaskQueueAddAction(TutorialType::helperOpen);
    EventManager::TutorialManagerActionAction(TutorialType::portalShow);
  }
  _isEnable = true;
  ShowGlow();
}

void PortalController::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag(Constants::Tags::Player)) return;
  // Switched off before the event is raised, so the same visit cannot trigger it twice.
  if (Collider* c = _mainCol.get()) c->SetEnabled(false);
  if (Transform* d = _destination.get()) EventManager::LevelRestartAction(987, d);
}

void PortalController::Update() {
  Transform* p = _player.get();
  if (!_isEnable || !p || Prefs::GetInt(SaveKeys::Tutorial(TutorialType::portalShow), 0) != 1) return;
  const float d = glm::distance(transform()->position(), p->position());
  // The latch gives one sound per approach: 14.9 away plays it, staying near is silent, and 15 or
  // more resets it.
  if (d < kHearing && !_isInside) {
    _isInside = true;
    EventManager::SoundPlayAction(SoundType::portalClose);
  } else if (d >= kHearing && _isInside) {
    _isInside = false;
    // Far again: walking in works once more.
    if (_destination)
      if (Collider* c = _mainCol.get()) c->SetEnabled(true);
  }
}

}  // namespace tw::game
