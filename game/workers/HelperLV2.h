#pragma once
// The gold courier ("HelperV2"): waits at its post behind a filling timer ring; when the ring is
// full and the player touches it empty-handed it walks to a closed level's coin pile, is filled
// there, walks back and hands its gold to the player piece by piece. Its load is saved.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "game/defence/GoldCourier.h"
#include "game/frame/CollectData.h"
#include "game/frame/Enums.h"

namespace tw {
class NavAgent;
class Animator;
class Image;
class Text;
}  // namespace tw

namespace tw::game {

class StoneData;
class BackPackDataSO;

class HelperLV2 : public Behaviour, public GoldCourier {
  TW_COMPONENT(HelperLV2)
 public:
  int _helperID = 0;
  ObjectRef<NavAgent> _mainNav;
  ObjectRef<Animator> _mainAnim;
  ObjectRef<Transform> _farmerCollectZonePos;
  ObjectRef<Image> _timerImage;
  StoneData* _stoneDataSO = nullptr;
  float _timer = 5;
  int _maxCapacity = 10;
  int _generalMoneyCount = 0;
  Vec3 _startPos{0, 0, 0};
  bool _idleStatue = false;
  bool _collectZone = false;
  bool _playerInside = false;
  bool _canWalkToCollect = false;
  bool _isEnable = true;
  ObjectRef<Text> _itemCounterText;
  BackPackDataSO* _backPackDataSO = nullptr;
  std::vector<CollectDataList> helperCollectData;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // GoldCourier: what the coin pile calls.
  void CollectMoney(StoneType stoneType) override;
  void ReturnWaitPosition() override;
  int generalMoneyCount() const override { return _generalMoneyCount; }
  int maxCapacity() const override { return _maxCapacity; }

  bool handingOver() const { return handOver_; }

 private:
  void StartTimerRing();
  void RefreshCounter();
  void SaveEntry(const CollectDataList& e);
  void SetWalk(bool on);
  // Arrived: no path pending, close enough, and standing (no path or no speed).
  bool Arrived() const;
  Sequence HandOver(ObjectRef<Transform> player);

  bool handOver_ = false;
};

}  // namespace tw::game
