/*
 * Opens the upgrade panel when the player enters the zone and closes it when the player leaves.
 * Both go out as events, and entering also plays a sound and asks PanelUIManager, if there is one,
 * to check its panels. Update works apart from the trigger and raises the tutorial event by plain
 * distance.
 */
#include "game/progression/UpgradeAreaZone.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/presentation/PanelUIManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(UpgradeAreaZone);

void UpgradeAreaZone::Reflect(Fields&) {}

void UpgradeAreaZone::Update() {
  // Nothing here writes this value, so the event repeats each frame in range until the tutorial is
  // saved elsewhere.
  if (Prefs::GetInt(SaveKeys::Tutorial(TutorialType::upgradeBuilding), 0) != 0) return;
  if (!player_) player_.reset(world().FindWithTag(Constants::Tags::Player));
  GameObject* p = player_.get();
  if (p && Distance(p->transform().position(), transform()->position()) < kTutorialRange)
    EventManager::TutorialManagerActionAction(TutorialType::upgradeBuilding);
}

void UpgradeAreaZone::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag(Constants::Tags::Player)) return;
  EventManager::UpgradePanelOpenCloseAction(true);
  EventManager::SoundPlayAction(SoundType::packOpen);
  if (PanelUIManager* m = PanelUIManager::panelUIManager.get()) m->CheckPanels(PanelUIManager::PanelTypes::upgradePanel);
}

void UpgradeAreaZone::OnTriggerExit(Collider& other) {
  if (other.CompareTag(Constants::Tags::Player)) EventManager::UpgradePanelOpenCloseAction(false);
}

}  // namespace tw::game
