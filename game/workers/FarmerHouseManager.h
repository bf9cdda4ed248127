#pragma once
// A built farmer house: hands its crew the house's node list, pack data, positions, storage and
// shared data as it is created.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"

namespace tw::game {

class DiggingAreaListSO;
class FarmerBotDataSO;
class MainDataSO;
class WeaponDataSO;
class StoneData;
class Storage;
class FarmerBotController;
struct DiggingObjectsList;

class FarmerHouseManager : public Behaviour {
  TW_COMPONENT(FarmerHouseManager)
 public:
  StoneType _diggingAreaType = StoneType::wood;
  DiggingAreaListSO* _diggingAreaListSO = nullptr;
  FarmerBotDataSO* _mainFarmerBotDataSO = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  WeaponDataSO* _weaponDataSO = nullptr;
  StoneData* _stoneDataSO = nullptr;
  std::vector<ObjectRef<FarmerBotController>> _myFarmerMemeber;
  std::vector<ObjectRef<Transform>> _moneyDropZone;
  ObjectRef<Transform> _storagePosition;
  ObjectRef<Transform> _waitPosition;
  ObjectRef<Storage> _mainStorage;
  std::vector<FarmerBotDataSO*> _backPackDataList;
  DiggingObjectsList* _myTypeDiggingObjectsList = nullptr;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
};

}  // namespace tw::game
