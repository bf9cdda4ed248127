/*
 * Gives components one place to reach the shared data assets. The first registry to wake becomes
 * the instance, and Find falls back to searching the current world before that has happened.
 */
#include "game/frame/SOShare.h"

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/ExchangeLevelData.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/InputData.h"
#include "game/frame/LevelDataSO.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/StoneData.h"
#include "game/frame/WeaponDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SOShare);

SOShare* SOShare::Find() {
  // The fallback result is not stored, so each call searches again until a registry has woken.
  if (SOShare* s = instance.get()) return s;
  World* w = World::Current();
  return w ? w->FindObjectOfType<SOShare>() : nullptr;
}

void SOShare::Awake() {
  // A later registry does not replace a living one; once that one is destroyed the reference reads
  // empty and the next to wake takes over.
  if (!instance.get()) instance.reset(this);
}

void SOShare::Reflect(Fields& f) {
  f("generalUpgradeDataSO", generalUpgradeDataSO)("mainDataSO", mainDataSO)("mainInputSO", mainInputSO);
  f("mainStoneData", mainStoneData)("mainCollectData", mainCollectData)("weaponDataSO", weaponDataSO);
  f("mainLevelDataSO", mainLevelDataSO)("mainEnemyListSO", mainEnemyListSO);
  f("mainbackPackDataSO", mainbackPackDataSO)("exchangeLevelDataSO", exchangeLevelDataSO);
}

void SOShare::Validate(ContentIssues& issues) const {
  auto need = [&](const void* p, const char* field) {
    if (!p) issues.Error(field, "the registry needs this asset; components read it when they wake");
  };
  // The level and enemy lists are not required here, so code using them must allow for null.
  need(generalUpgradeDataSO, "generalUpgradeDataSO");
  need(mainDataSO, "mainDataSO");
  need(mainInputSO, "mainInputSO");
  need(mainStoneData, "mainStoneData");
  need(mainCollectData, "mainCollectData");
  need(weaponDataSO, "weaponDataSO");
  need(mainbackPackDataSO, "mainbackPackDataSO");
  need(exchangeLevelDataSO, "exchangeLevelDataSO");
}

int CurrentUpgradeLevel(UpgradeType type) {
  SOShare* s = SOShare::Find();
  // A missing registry or table also gives 0, which is the first level too, so callers cannot tell
  // the two apart.
  if (!s || !s->generalUpgradeDataSO) return 0;
  const UpgradeDataClass* e = s->generalUpgradeDataSO->DataReturner(type);
  return e ? e->upgradeLevel : 0;
}

}  // namespace tw::game
