/*
 * Feeds a tower's target list from its trigger and keeps the player's safe-zone flag. An entering
 * enemy is retagged, marked, listed and then announced with the tower's ID, so handlers of that
 * event find it already in the list. Leaving the trigger matters for the player alone.
 */
#include "game/defence/TowerZone.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/defence/NPCController.h"
#include "game/frame/Constants.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TowerZone);

using Tags = Constants::Tags;

void TowerZone::Reflect(Fields& f) { f("_towerID", _towerID)("_enemyListSO", _enemyListSO)("_mainDataSO", _mainDataSO); }

void TowerZone::OnEnable() {
  subs_.Add<&TowerZone::LevelRestartAction>(EventManager::OnLevelRestartAction, this);
  subs_.Add<&TowerZone::RemoveFromListAction>(EventManager::OnRemoveFromListAction, this);
}

void TowerZone::OnDisable() { subs_.Clear(); }

void TowerZone::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::OutNPC) || g->CompareTag(Tags::NPC)) {
    NPCController* npc = g->GetComponentInParent<NPCController>();
    // A tagged collider without a controller above it is ignored before anything is changed.
    if (!npc) return;
    // An enemy that arrives as OutNPC counts as NPC from here on, also for other code that
    // compares tags.
    g->tag = Tags::NPC;
    npc->_towerZone = true;
    if (_enemyListSO) _enemyListSO->AddToList(ListNPC{ObjectRef<NPCController>(npc), npc->_npcID, false});
    EventManager::TowerZoneTriggeredAction(_towerID);
  } else if (g->CompareTag(Tags::Player) && _mainDataSO && !_mainDataSO->isPlayerInsideSafeZone) {
    _mainDataSO->isPlayerInsideSafeZone = true;
  }
}

void TowerZone::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag(Tags::Player) && _mainDataSO && _mainDataSO->isPlayerInsideSafeZone)
    _mainDataSO->isPlayerInsideSafeZone = false;
}

void TowerZone::LevelRestartAction(int towerID, Transform*) {
  // A restart for another tower's ID leaves this list alone.
  if (towerID == _towerID && _enemyListSO) _enemyListSO->enemyClassList.clear();
}

// Listed enemies leave through the tower's own handler.
void TowerZone::RemoveFromListAction(int) {}

}  // namespace tw::game
