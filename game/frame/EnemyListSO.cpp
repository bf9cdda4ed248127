/*
 * Keeps a tower's enemy list unique by npcID, with linear searches for lookup, insertion and
 * removal.
 */
#include "game/frame/EnemyListSO.h"

#include <algorithm>

#include "engine/content/Registry.h"

namespace tw::game {

TW_REGISTER_ASSET(EnemyListSO);

ListNPC* EnemyListSO::ReturnDesiereNPC(int npcID) {
  for (auto& e : enemyClassList)
    if (e.npcID == npcID) return &e;
  return nullptr;
}

void EnemyListSO::AddToList(ListNPC listNpc) {
  // The entry already listed wins, so its isMarked is kept.
  if (ReturnDesiereNPC(listNpc.npcID)) return;
  enemyClassList.push_back(std::move(listNpc));
}

void EnemyListSO::RemoveTheNPCFromList(int npcID) {
  auto it = std::find_if(enemyClassList.begin(), enemyClassList.end(), [&](const ListNPC& e) { return e.npcID == npcID; });
  // Erasing shifts later entries, so pointers from ReturnDesiereNPC must not be held across it.
  if (it != enemyClassList.end()) enemyClassList.erase(it);
}

}  // namespace tw::game
