/*
 * Keeps the player's health, its bar and its healing in step through timed sequences. TakeDamage
 * lowers health and restarts BarSequence, which blocks healing while the bar is up and allows it
 * afterwards. Regeneration runs in the background and waits on the shared _canHealh flag. When
 * health runs out, a restart event goes out and Refill restores the value a moment later.
 */
#include "game/player/PlayerHealthManager.h"

#include <cmath>

#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/render/components/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/TowerDataSO.h"
#include "game/player/PlayerMovement.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PlayerHealthManager);

void PlayerHealthManager::Awake() {
  if (auto* pm = GetComponent<PlayerMovement>()) _mainTOwerDataSO = pm->_mainTower;
  if (auto* canvas = gameObject()->GetComponentInChildren<Canvas>(true)) {
    bar_.reset(canvas->gameObject());
    Transform* t = canvas->transform();
    if (t->childCount() > 0) _fillImage.reset(t->GetChild(0)->gameObject()->GetComponent<Image>());
  }
  if (_fillImage) _fillImage->fillAmount = 1;
  if (GameObject* b = bar_.get()) {
    // Starting at zero scale lets the first ShowBar grow the bar from nothing.
    b->transform().SetLocalScale(Vec3(0));
    b->SetActive(false);
  }
}

void PlayerHealthManager::Start() {
  StartSequence(Regeneration());
  StartSequence(FillAtStart());
}

Sequence PlayerHealthManager::FillAtStart() {
  co_await Wait(0.5);
  _currentHealth = MaxHealth();
}

// Worked out anew on each call, so a tower upgrade counts at once: an npcMaxHealthValue of 100
// gives 150.
float PlayerHealthManager::MaxHealth() const {
  if (const TowerStates* s = _mainTOwerDataSO ? _mainTOwerDataSO->CurrentState() : nullptr)
    return s->npcStats.npcMaxHealthValue * 1.5f;
  SOShare* so = SOShare::Find();
  return so && so->mainDataSO ? so->mainDataSO->playerMaxHealth : 100.0f;
}

void PlayerHealthManager::TakeDamage(NPCController* /*hitTarget*/, float hitValue) {
  const float max = MaxHealth();
  _currentHealth -= hitValue;
  if (_fillImage) _fillImage->fillAmount = max > 0 ? _currentHealth / max : 0;
  // A new hit cancels the old countdown; otherwise that one would hide the bar and allow healing
  // less than 3 seconds after this hit.
  StopSequence(_healthIUCloseCO);
  _healthIUCloseCO = StartSequence(BarSequence());
  if (_currentHealth <= 0) {
    StartSequence(Refill());
    // PlayerMovement::LevelRestartAction takes 999 as the player's own death and uses the stored
    // start point.
    EventManager::LevelRestartAction(999, nullptr);
    HideBar();
  }
}

Sequence PlayerHealthManager::BarSequence() {
  _canHealh = false;
  ShowBar();
  co_await Wait(3);
  HideBar();
  _canHealh = true;
}

Sequence PlayerHealthManager::Refill() {
  co_await Wait(0.5);
  _currentHealth = MaxHealth();
  if (_fillImage) _fillImage->fillAmount = 1;
}

Sequence PlayerHealthManager::Regeneration() {
  for (;;) {
    if (_currentHealth < MaxHealth() && _canHealh) {
      // The fraction is dropped: an upValue of 2.9 heals 2 a step, and 0.5 heals nothing.
      _currentHealth += std::trunc(upValue);
      // Clamped at once: health never reads above the maximum, not even during the pause.
      if (_currentHealth >= MaxHealth()) ReachFull();
      co_await Wait(1);
      if (_currentHealth >= MaxHealth()) ReachFull();
    } else {
      co_await WaitUntil([this] { return _currentHealth < MaxHealth() && _canHealh; });
    }
  }
}

void PlayerHealthManager::ReachFull() {
  _currentHealth = MaxHealth();
  if (_fillImage) _fillImage->fillAmount = 1;
  // Healing stays off from here until a later hit's BarSequence has run out.
  _canHealh = false;
}

void PlayerHealthManager::ShowBar() {
  GameObject* b = bar_.get();
  if (!b) return;
  b->SetActive(true);
  // Ends a hide still under way, whose completion would switch off the bar just shown.
  Tweens::Kill(b->transformPtr());
  Tweens::Scale(b->transformPtr(), 1.0f, 0.4f);
}

void PlayerHealthManager::HideBar() {
  GameObject* b = bar_.get();
  if (!b) return;
  Tweens::Kill(b->transformPtr());
  ObjectRef<GameObject> ref(b);
  Tweens::Scale(b->transformPtr(), 0.0f, 0.4f).OnComplete([ref] {
    if (GameObject* o = ref.get()) {
      o->SetActive(false);
      Tweens::Kill(o->transformPtr());
    }
  });
}

void PlayerHealthManager::FixedUpdate() {
  GameObject* b = bar_.get();
  if (!b || !b->activeInHierarchy()) return;
  Camera* cam = Camera::Main(world());
  if (!cam) return;
  // Forward points from the camera to the bar. With both at the same spot there is no direction,
  // so the rotation is kept.
  Vec3 d = b->transform().position() - cam->transform()->position();
  if (glm::dot(d, d) > 1e-10f) b->transform().SetRotation(LookRotation(d));
}

void PlayerHealthManager::Reflect(Fields& f) {
  f("_currentHealth", _currentHealth)("upValue", upValue)("_fillImage", _fillImage);
  f("_mainTOwerDataSO", _mainTOwerDataSO)("_canHealh", _canHealh);
}

}  // namespace tw::game
