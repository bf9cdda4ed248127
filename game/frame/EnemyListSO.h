#pragma once
// The enemies inside one tower's zone; empty at every launch.
#include <vector>

#include "engine/content/Asset.h"

namespace tw::game {

class NPCController;

struct ListNPC {
  ObjectRef<NPCController> npController;
  int npcID = 0;  // unique in the list
  bool isMarked = false;  // an archer has taken it as target
  void Reflect(Fields& f) { f("npcID", npcID)("isMarked", isMarked); }
};

class EnemyListSO : public Asset {
  TW_ASSET(EnemyListSO)
 public:
  std::vector<ListNPC> enemyClassList;

  // The entry with that id, or none.
  ListNPC* ReturnDesiereNPC(int npcID);
  // Appends unless an entry with the same id is already listed.
  void AddToList(ListNPC listNpc);
  // Removes the entry with that id; nothing happens when there is none.
  void RemoveTheNPCFromList(int npcID);

  void Reflect(Fields& f) override { f("enemyClassList", enemyClassList); }
  void OnLoaded() override { enemyClassList.clear(); }
};

}  // namespace tw::game
