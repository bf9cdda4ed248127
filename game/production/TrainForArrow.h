#pragma once
// An arrow train on a fixed track between the workshop and one tower: it loads at the workshop
// until full, runs to the tower, unloads one arrow every 0.1 s into the tower's stock and runs
// back empty. Its load is saved arrow by arrow.
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "game/frame/Enums.h"

namespace tw::game {

class GeneralUpgradeDataso;
struct UpgradeDataClass;
class TrainPackData;
struct BackPackData;
class TowerDataSO;
class StoneData;
class ArrowCreatorArea;

class TrainForArrow : public Behaviour {
  TW_COMPONENT(TrainForArrow)
 public:
  UpgradeType _machineUpgradeType = UpgradeType::train;
  GeneralUpgradeDataso* _generalUpgradeDataSO = nullptr;
  UpgradeDataClass* _myUpgradeDataClass = nullptr;
  TrainPackData* _trainPackData = nullptr;
  BackPackData* _mainPackData = nullptr;  // its currentPackValue is the load
  TowerDataSO* _mainTowerDataSO = nullptr;
  StoneData* _stoneDataSO = nullptr;
  ObjectRef<Transform> _dropPosition;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  ObjectRef<ArrowCreatorArea> _arrowCreatorArea;
  bool _active = false;
  bool _collectZone = true;
  bool _dropZone = false;
  bool flag = true;
  // The track: the train runs through these points (workshop end first) in trackDuration seconds
  // at speed factor 1.
  std::vector<ObjectRef<Transform>> trackPoints;
  float trackDuration = 6;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void Start() override;
  void OnDisable() override;

  void CollectArrow();
  void TrainArrievTheDropZone();
  void TrainArrievTheStartZone();

  int load() const;
  // The save key of this train's load.
  const std::string& loadKey() const { return loadKey_; }

 private:
  int MaxCapacity() const;
  float Speed() const;
  void MoveForward();
  void MoveBackwards();
  void SaveLoad();
  void EnsureTrack();
  Sequence Unloading();

  std::string loadKey_;
  TweenHandle track_;
};

}  // namespace tw::game
