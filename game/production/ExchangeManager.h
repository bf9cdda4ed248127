#pragma once
// An exchange machine: the player presses its exchange button and it pulls one batch of the input
// out of him, one unit every 0.1 s, then produces the outputs one by one; convert all takes his
// whole stock of the input at once. Finished outputs wait in the machine until the player walks
// in with room in the backpack. Outputs waiting (ready or still being made) are saved.
//
// Panel layout: upgradeText[0] is the batch progress text; its child 0 is the input icon, its
// child 1 the text of outputs per batch, whose child 0 is the output icon.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
class ParticleEffect;
}  // namespace tw

namespace tw::game {

class ExchangeLevelData;
class CollectData;
class StoneData;
class MainDataSO;
class BackPackDataSO;
class RayCastToUI;
struct LevelStats;

class ExchangeManager : public Behaviour {
  TW_COMPONENT(ExchangeManager)
 public:
  // One exchange offer.
  struct ExchangeData {
    StoneType requestStoneType = StoneType::not_;
    int requestValue = 0;  // units still needed for the current batch
    StoneType receiveStoneType = StoneType::not_;
    int receiveValue = 0;  // outputs per batch as the panel shows it
    bool statue = false;   // busy

    ExchangeData() = default;
    ExchangeData(StoneType request, StoneType receive, int value, bool busy, int receiveV)
        : requestStoneType(request), requestValue(value), receiveStoneType(receive), receiveValue(receiveV),
          statue(busy) {}
    void Reflect(Fields& f) {
      f("requestStoneType", requestStoneType)("requestValue", requestValue)("receiveStoneType", receiveStoneType);
      f("receiveValue", receiveValue)("statue", statue);
    }
  };

  ExchangeUpgradeType exchangeUpgradeType = ExchangeUpgradeType::wood;
  ExchangeLevelData* _exchangeLevelDataSO = nullptr;
  CollectData* _collectData = nullptr;
  StoneData* _stoneDataSO = nullptr;
  std::vector<ObjectRef<Text>> upgradeText;
  TemplateRef _colliderForUI;
  ObjectRef<Transform> _uiTransform;
  ObjectRef<GameObject> _canEfforButton;
  ObjectRef<GameObject> _canCovertAllButton;
  ObjectRef<RayCastToUI> _rayCastObject;
  ObjectRef<Text> _canTakeValueText;
  ObjectRef<GameObject> _canTakeValueImage;
  MainDataSO* _mainDataSO = nullptr;
  bool playerInside = false;
  bool flag = true;
  int build = 0;
  std::vector<int> _startRequestValue;
  std::vector<int> _dropedStoneValue;
  bool _inProcess = false;
  ObjectRef<Collider> _playerCol;
  ObjectRef<Collider> _mainCol;
  bool _playerInsideTakeCoin = false;
  BackPackDataSO* _backPackDataSO = nullptr;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  ObjectRef<ParticleEffect> _particleObj;
  int _allItemCounter = 0;
  int _takeValueCounter = 0;
  int stoneID = 0;
  int currentDropedMoneyValue = 0;
  int droped = 0;
  std::vector<ExchangeData> ExchangeDataList;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void EfforButtonTrigger();
  void AllConvertButtonTrigger();
  void ExchangeUpgradeAction(ExchangeUpgradeType upgradeType);

  void SetTheData();
  void CacheSystem();
  void SetTextStart();

  // The machine's stats at its level; none without a row.
  const LevelStats* Stats() const;
  int CoinCount(StoneType type) const;

 private:
  Sequence Pull();
  Sequence Production(int outputs);
  Sequence ConvertAll();
  Sequence CollectLoop();
  void PlayerLeft();
  bool PlayerStillInZone() const;
  void OfferButton(GameObject* button);
  void HideButton(GameObject* button);
  void Punch();
  void ShowReady();
  void SaveCounter();
  TemplateRef PieceOf(StoneType type) const;
  float Speed() const;

  ObjectRef<Transform> player_;
  int producing_ = 0;
  bool reconfigureAfterPull_ = false;
  Subscriptions subs_;
};

}  // namespace tw::game
