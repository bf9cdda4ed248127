#pragma once
// The wallet: the only writer of the player's resource counters and backpack fill. It counts
// every AddCoinAction (gain) and MoneyDropAction (hand-over), keeps the HUD counter rows current
// and saves each counter the moment it changes.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"
#include "game/gathering/StoneTypesForText.h"

namespace tw::game {

class BackPackDataSO;
class CollectData;
class StoneData;
class MainDataSO;
class SOShare;

class CoinAddManager : public Behaviour {
  TW_COMPONENT(CoinAddManager)
 public:
  BackPackDataSO* _mainBackPackDataSO = nullptr;
  CollectData* _collectData = nullptr;
  StoneData* _stoneData = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<SOShare> _soSharer;
  ObjectRef<Transform> _parentUI;
  std::vector<StoneTypesForText> stoneTypesForTexts;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void AddCoinAction(StoneType stoneType, int addCoinValue);
  void MoneyDropAction(StoneType stoneType, int value);
  void TowerTransitionAction(int towerID);

  // Queries: the player's count of a resource, and the backpack fill and capacity.
  int CoinCount(StoneType type) const;
  int PackFill() const;
  int PackCapacity() const;

 private:
  StoneTypesForText* RowFor(StoneType type);
  void ShowCount(StoneTypesForText& row, int count, bool pulse);
  void Change(StoneType type, int delta);
  Sequence ShowLaterLevelRows();
  Subscriptions subs_;
};

}  // namespace tw::game
