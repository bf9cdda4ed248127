#pragma once
// The arrow workshop. Resources dropped into its zone (by the player or a carrier helper) fill the
// recipe; when the first entry reaches its quota a batch of arrows is ordered and the worker
// makes them one by one. Finished arrows pile on the stack, which the player empties through the
// collect zone and trains waiting at their loading point empty one arrow at a time. The stack and
// the arrows still owed survive a restart; a half-filled recipe does not.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Animator;
class Text;
}  // namespace tw

namespace tw::game {

class TrainForArrow;
class CollectData;
class StoneData;
class BackPackDataSO;
class MainDataSO;
struct UpgradeDataClass;
class IHelperActions;

// One resource of the recipe.
struct ExchangeDataForArrow {
  StoneType requestStoneType = StoneType::not_;
  int requestValue = 0;  // pieces per batch
  int dropedValue = 0;   // pieces in the current batch (live)
  bool statue = false;   // quota reached (live)
  ExchangeDataForArrow() = default;
  ExchangeDataForArrow(StoneType type, int droped, bool full, int request)
      : requestStoneType(type), requestValue(request), dropedValue(droped), statue(full) {}
  void Reflect(Fields& f) {
    f("requestStoneType", requestStoneType)("requestValue", requestValue)("dropedValue", dropedValue)("statue", statue);
  }
};

struct Request {
  std::vector<ExchangeDataForArrow> request;
  Request() = default;
  explicit Request(std::vector<ExchangeDataForArrow> r) : request(std::move(r)) {}
  void Reflect(Fields& f) { f("request", request); }
};

// A train's claim on the next arrow: its tower's stock and its place in the train list.
struct ArrowClass {
  float arrowCount = 0;
  int towerIndexToList = 0;
};

class ArrowCreatorArea : public Behaviour {
  TW_COMPONENT(ArrowCreatorArea)
 public:
  int _arrowBenchID = 0;
  UpgradeType _machineUpgradeType = UpgradeType::exchangeArrow;
  ExchangeUpgradeType exchangeUpgradeType = ExchangeUpgradeType::arrow;
  std::vector<Request> ExchangeDataList;  // only the first is used
  std::vector<ObjectRef<TrainForArrow>> _trainList;
  CollectData* _collectData = nullptr;
  StoneData* _stoneDataSO = nullptr;
  BackPackDataSO* _backPackDataSO = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<Transform> _arrowspawnPos;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  ObjectRef<Transform> _punchScaleObj;
  ObjectRef<Animator> _workerAnimator;
  std::vector<ObjectRef<Text>> _text;      // [0] quota of the first entry, [1] arrows per batch
  std::vector<ObjectRef<Text>> upgradeText;  // each with its icon as first child; [2] is the arrow
  ObjectRef<Text> _canTakeValueText;
  ObjectRef<GameObject> _canTakeValueImage;
  TemplateRef _colliderForUI;
  ObjectRef<Transform> _uiTransform;
  ObjectRef<GameObject> _canEfforButton;
  ObjectRef<GameObject> _canCovertAllButton;
  ObjectRef<GameObject> _rayCastObject;
  // The visible pile: bundle k shows while the stack holds more than k * _arrowsPerPile arrows.
  std::vector<ObjectRef<GameObject>> _stackPile;
  int _arrowsPerPile = 5;

  int _takeValueCounter = 0;    // arrows on the stack
  int _arrowCountToCreate = 0;  // arrows ordered, not yet made
  bool playerInside = false;
  bool _playerInsideTakeCoin = false;
  bool helperInside = false;
  bool flag = true;
  UpgradeDataClass* _myUpgradeDataClass = nullptr;
  std::vector<ArrowClass> _trainArrowList;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // A train registers once, at its start.
  void TrainAddAction(int id);
  // The collect zone saw the player come in / go out.
  void CollectTriggerAction(Transform* target);
  void ExiTheCollectZoneAction();

  void ExchangeUpgradeAction(ExchangeUpgradeType upgradeType);

  // The train the next arrow goes to, or none.
  TrainForArrow* ChooseTrain();

 private:
  std::vector<ExchangeDataForArrow>* Recipe();
  ExchangeDataForArrow* EntryFor(StoneType type);
  int Carried(StoneType type) const;
  int ArrowsPerBatch() const;
  float SecondsPerArrow() const;
  void RefreshTexts();
  void ResetRecipeDisplay(bool clearDropped);
  void ShowStack();
  void Pulse(float duration);
  void FlyPiece(StoneType type, Vec3 from, Vec3 to, float power, int jumps, float duration);
  Vec3 DropPoint() const;
  void CompleteBatch(bool byPlayer);
  bool TrainCanLoad(TrainForArrow* train);
  void StartTrainLoops(int id);
  Sequence Production();
  Sequence PlayerDrop(ObjectRef<Transform> player);
  Sequence HelperDrop(ObjectRef<GameObject> helper);
  bool HelperIsInside(const GameObject* helper) const;
  Sequence PlayerCollect(ObjectRef<Transform> target);
  Sequence TrainLoading(size_t index);

  Subscriptions subs_;
  ObjectRef<Collider> _dropCol;
  std::vector<int> registeredTrains_;
  std::vector<ObjectRef<GameObject>> helpersInside_;
};

}  // namespace tw::game
