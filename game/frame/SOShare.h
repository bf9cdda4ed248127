#pragma once
// The registry through which components find the shared data assets. The first registry that
// wakes is `instance`; put it early in the scene, since others read it when they wake.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"

namespace tw::game {

class GeneralUpgradeDataso;
class MainDataSO;
class InputData;
class StoneData;
class CollectData;
class WeaponDataSO;
class LevelDataSO;
class EnemyListSO;
class BackPackDataSO;
class ExchangeLevelData;

class SOShare : public Behaviour {
  TW_COMPONENT(SOShare)
 public:
  // Reads as empty once that registry is destroyed.
  static inline ObjectRef<SOShare> instance;
  // `instance`, or the first registry in the running scene when none has woken yet.
  static SOShare* Find();

  GeneralUpgradeDataso* generalUpgradeDataSO = nullptr;
  MainDataSO* mainDataSO = nullptr;
  InputData* mainInputSO = nullptr;
  StoneData* mainStoneData = nullptr;
  CollectData* mainCollectData = nullptr;
  WeaponDataSO* weaponDataSO = nullptr;
  LevelDataSO* mainLevelDataSO = nullptr;
  EnemyListSO* mainEnemyListSO = nullptr;
  BackPackDataSO* mainbackPackDataSO = nullptr;
  ExchangeLevelData* exchangeLevelDataSO = nullptr;

  void Awake() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
};

// The current level of an upgrade in the registry's upgrade table; 0 when there is no entry.
int CurrentUpgradeLevel(UpgradeType type);

}  // namespace tw::game
