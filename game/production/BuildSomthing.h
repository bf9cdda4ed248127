#pragma once
// A build area: a marked spot where the player pays resources piece by piece; once every cost
// line is paid the area disappears and the object it builds appears. Paid amounts are saved with
// every piece; each area also keeps its own completion ("BuildDone"), since areas of one type
// share their "BuildType" key.
//
// Layout: the area's object carries its trigger zone; `_indicatorMesh` is the ground marker;
// the first canvas below the area holds the cost panel as its first child, and the texts below
// the area are the cost lines in order, each with an icon image as its first child (texts after
// the last cost line, such as a title, are left alone).
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"
#include "game/frame/IUIOpenActions.h"
#include "game/frame/SavedLists.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
}

namespace tw::game {

class StoneData;
class CollectData;
class MainDataSO;
class UIOpenClose;

// One cost line of an area; also the record of the saved list.
struct CreateAreaData {
  StoneType stoneType = StoneType::not_;
  int areaCost = 0;
  int dropedCount = 0;
  bool statue = false;
  std::vector<ObjectRef<GameObject>> testObj;

  CreateAreaData() = default;
  CreateAreaData(std::vector<ObjectRef<GameObject>> objs, StoneType type, int cost, bool done, int dropped)
      : stoneType(type), areaCost(cost), dropedCount(dropped), statue(done), testObj(std::move(objs)) {}
  void Reflect(Fields& f) {
    f("stoneType", stoneType)("areaCost", areaCost)("dropedCount", dropedCount)("statue", statue)("testObj", testObj);
  }
};

class BuildSomthing : public Behaviour, public IUIOpenActions {
  TW_COMPONENT(BuildSomthing)
 public:
  ObjectOpenCloseType openCloseType = ObjectOpenCloseType::not_;
  bool _customID = false;
  int buildID = 0;
  ObjectRef<GameObject> _createdObject;
  TemplateRef _colliderForUI;
  StoneData* _stoneDataSO = nullptr;
  CollectData* _collectData = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<Transform> _uiTransform;
  ObjectRef<UIOpenClose> _uiOpenClose;
  ObjectRef<Collider> _mainCol;
  bool _openDefault = false;
  bool playerInside = false;
  std::vector<ObjectRef<Text>> upgradeText;
  bool flag = true;
  int build = 0;
  ObjectRef<GameObject> colliderForUIOpenClose;
  ObjectRef<GameObject> _indicatorMesh;
  ObjectRef<UIOpenClose> uiColliderCs;
  float _playerMoneyDropSpeed = 0.1f;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  int stoneID = 0;
  ObjectRef<Transform> _setParent;
  std::vector<CreateAreaData> BuildAreaCost;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;

  void ShowAreaForTask(bool statue) override;

  void BridgeOpenAction();
  void BuildSomthingOpenAction(ObjectOpenCloseType type, int id, bool statue);
  void OpenAreaAction(ObjectOpenCloseType type);

  int CoinCount(StoneType stoneType) const;
  TemplateRef StonePieceReturn(StoneType stoneType) const;
  void SetTextStart(int i);
  void SetText(int i);

  // Whether this area counts as built (its own "BuildDone", or an older save's "BuildType").
  bool IsBuilt() const;
  // Completion: the event, the sound, the built object and the saved keys.
  void UpgradeTheTower();

 private:
  Sequence DropSpeedTimer();
  Sequence PaymentLoop();
  Sequence OpenLater(bool statue);
  void ShowBuilt(bool scaleIn);
  void MarkBuilt();
  void SetOpen(bool statue);

  SequenceHandle _speedCoroutine;
  SequenceHandle payment_;
  ObjectRef<Transform> player_;
  SavedJsonList<CreateAreaData> saved_;
  bool built_ = false;
  Subscriptions subs_;
};

}  // namespace tw::game
