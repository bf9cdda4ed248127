#pragma once
// The drop-off station: no buttons. While the player stands in its zone it pulls his input into
// a buffer, one unit every 0.1 s, up to the buffer's capacity; each full batch becomes one product
// on the next free place of its shelf, unless the player stands at the shelf. Walking up to the
// shelf takes the products, last placed first. Numbers come from the machine's upgrade level.
//
// Layout: child 0 holds the shelf places in order (place 10, or the last one when there are
// fewer, is also the collect point); child 1 is the parent of the products on the shelf.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"

namespace tw {
class Text;
class Image;
class Animator;
}  // namespace tw

namespace tw::game {

class GeneralUpgradeDataso;
struct UpgradeDataClass;
struct MachineDataClass;
class MainDataSO;
class BackPackDataSO;
class CollectData;
class StoneData;
class SOShare;

class ExchangeManagerNew : public Behaviour {
  TW_COMPONENT(ExchangeManagerNew)
 public:
  // This station's input and product.
  struct ExchangeData {
    StoneType requestStoneType = StoneType::not_;
    int requestValue = 0;
    StoneType receiveStoneType = StoneType::not_;
    int receiveValue = 0;
    bool statue = false;

    ExchangeData() = default;
    ExchangeData(StoneType request, StoneType receive, int value, bool busy, int receiveV)
        : requestStoneType(request), requestValue(value), receiveStoneType(receive), receiveValue(receiveV),
          statue(busy) {}
    void Reflect(Fields& f) {
      f("requestStoneType", requestStoneType)("requestValue", requestValue)("receiveStoneType", receiveStoneType);
      f("receiveValue", receiveValue)("statue", statue);
    }
  };

  // One place on the shelf.
  struct ObjectStayPositionData {
    ObjectRef<Transform> _stayTransform;
    ObjectRef<GameObject> objPiece;
    bool statue = false;

    ObjectStayPositionData() = default;
    ObjectStayPositionData(Transform* place, bool occupied, GameObject* piece)
        : _stayTransform(place), objPiece(piece), statue(occupied) {}
    void Reflect(Fields& f) { f("_stayTransform", _stayTransform)("objPiece", objPiece)("statue", statue); }
  };

  static constexpr float kCollectDistance = 3;

  ExchangeUpgradeType _machineType = ExchangeUpgradeType::wood;
  UpgradeType _machineUpgradeType = UpgradeType::not_;
  GeneralUpgradeDataso* _generalUpgradeDataSO = nullptr;
  UpgradeDataClass* _myUpgradeDataClass = nullptr;
  ObjectRef<Text> _currentSpawnCountText;
  ObjectRef<Image> _requestImage;
  ObjectRef<Image> _reciveImage;
  ObjectRef<Transform> _newCreatedObjSpawnPos;
  ObjectRef<Transform> _moneyDropPos;
  MainDataSO* _mainDataSO = nullptr;
  BackPackDataSO* _backPackDataSO = nullptr;
  CollectData* _collectData = nullptr;
  StoneData* _stoneDataSO = nullptr;
  ObjectRef<SOShare> _soShare;
  TemplateRef _myDropedCoinObj;
  TemplateRef _myCreatedNewObj;
  ObjectRef<Transform> _player;
  ObjectRef<Transform> _createdObjParentTransform;
  bool _machineStatue = true;
  int _dropedMoneyCount = 0;
  int _currentSpawnCount = 0;
  int createvALUE = 0;
  bool _textFlag = true;
  bool playerInside = false;
  bool _playerInsideTakeCoin = false;
  ObjectRef<Animator> _machineAnimator;
  ObjectRef<Collider> _playerCol;
  ObjectRef<Collider> _mainCol;
  std::vector<ObjectRef<GameObject>> createdObjects;
  std::vector<ObjectStayPositionData> objectStayPositionList;
  ExchangeData exchangeDataValue;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // The machine numbers at the current level (read anew at every use); none without an entry.
  const MachineDataClass* Machine() const;
  // The shelf place that is also the collect point; none without places.
  Transform* CollectPoint() const;

 private:
  Sequence PullLoop();
  Sequence ProductionLoop();
  Sequence CollectLoop();
  void UpdateFillText();
  void SetAnimation(bool on);
  int CoinCount(StoneType type) const;
  bool CanProduce() const;
  void PlaceProduct(GameObject* product, size_t place);
};

}  // namespace tw::game
