#pragma once
// Scatters coin pickups where an enemy died and keeps the uncollected ones from one run to the
// next (the saved coin list, positions in the spawner's local space).
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/frame/SavedLists.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

struct CoinDataClass {
  ObjectRef<GameObject> coinObj;  // the pickup of this run
  int id = 0;                     // the pickup's coinID
  Vec3 pos{0, 0, 0};

  CoinDataClass() = default;
  CoinDataClass(int coinId, Vec3 at, GameObject* obj) : coinObj(obj), id(coinId), pos(at) {}
  void Reflect(Fields& f) { f("coinObj", coinObj)("id", id)("pos", pos); }
};

class DeadCoinSpawner : public Behaviour {
  TW_COMPONENT(DeadCoinSpawner)
 public:
  TemplateRef _collectableObject;
  int _coinDropSize = 1;
  int _dropedCount = 0;
  std::vector<CoinDataClass> coinDataList;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  void NPCDeadCoinSpawnAction(Vec3 position, int dropCount);
  void RemoveGoldFromListAction(int coinID);

 private:
  void Spin(Transform* t);
  void Save();
  SavedJsonList<CoinDataClass> saved_;
  Subscriptions subs_;
};

}  // namespace tw::game
