#pragma once
// The upgrade panel: one row per upgrade kind under three tabs, each with the price of its next
// level, its level and a buy button. Rows of buildings not yet built are locked. Buying raises the
// level in the shared upgrade table, saves it, pays the price and tells the rest of the game.
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class GeneralUpgradeDataso;
class CollectData;
class StoneData;
class WeaponDataSO;
class StoneAreaDataSO;
class SOShare;
struct UpgradeDataClass;

class UpgradeManagerNew : public Behaviour {
  TW_COMPONENT(UpgradeManagerNew)
 public:
  using PanelTypes = UpgradeTypes::PanelTypes;
  // One row of the panel. The widgets are bound from the row's children when the panel wakes.
  struct UpgradePanelUIClass {
    PanelTypes panelTypes = PanelTypes::not_;
    UpgradeType upgradeType = UpgradeType::not_;
    ObjectOpenCloseType objectOpenCloseType = ObjectOpenCloseType::not_;  // the building that unlocks it
    WeaponType weaponType = WeaponType::not_;
    ObjectRef<GameObject> mainPanel;
    ObjectRef<Text> requestValueText;
    ObjectRef<Image> requestValueImage;
    ObjectRef<Button> upgradeButton;
    ObjectRef<Image> upgradeDoneImage;  // the overlay; its first child is the lock mark
    ObjectRef<Image> upgradeImage;
    ObjectRef<Text> panelTypeText;
    ObjectRef<Text> descriptionText;
    ObjectRef<Text> levelText;
    std::string panelString;
    std::string descriptionString;
    bool _isDoneStatue = false;

    UpgradePanelUIClass() = default;
    void Reflect(Fields& f) {
      f("panelTypes", panelTypes)("upgradeType", upgradeType)("objectOpenCloseType", objectOpenCloseType);
      f("weaponType", weaponType)("mainPanel", mainPanel)("requestValueText", requestValueText);
      f("requestValueImage", requestValueImage)("upgradeButton", upgradeButton)("upgradeDoneImage", upgradeDoneImage);
      f("upgradeImage", upgradeImage)("panelTypeText", panelTypeText)("descriptionText", descriptionText);
      f("levelText", levelText)("panelString", panelString)("descriptionString", descriptionString);
      f("_isDoneStatue", _isDoneStatue);
    }
  };
  // One tab.
  struct PanelUIData {
    PanelTypes panelTypes = PanelTypes::not_;
    ObjectRef<Button> panelOpenButton;
    ObjectRef<GameObject> mainPanel;
    PanelUIData() = default;
    PanelUIData(PanelTypes type, Button* button, GameObject* panel) : panelTypes(type), panelOpenButton(button), mainPanel(panel) {}
    void Reflect(Fields& f) { f("panelTypes", panelTypes)("panelOpenButton", panelOpenButton)("mainPanel", mainPanel); }
  };

  GeneralUpgradeDataso* _generalUpgradeDataSO = nullptr;
  CollectData* _collectDataSO = nullptr;
  StoneData* _stoneDataSO = nullptr;
  WeaponDataSO* _weaponDataSO = nullptr;
  std::vector<StoneAreaDataSO*> _stoneAreaDataSOList;  // node kinds whose yield follows a tool level
  ObjectRef<SOShare> _soShare;
  bool flag = true;  // the refusal shake may start
  ObjectRef<GameObject> _upgradeUIPanel;
  ObjectRef<Transform> _upgradeMainParentPanel;  // child i is the row of entry i
  std::vector<ObjectRef<Button>> _upgradeUIPanelButtons;
  PanelTypes _currentOpenPanel = PanelTypes::not_;
  bool upgradeButtonFlag = false;
  bool _panelStatue = false;
  std::vector<UpgradePanelUIClass> upgradePanelUIList;
  std::vector<PanelUIData> panelUIDataList;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void UpgradePanelOpenCloseAction(bool statue);
  void UpgradePanelOpenClose(bool statue);
  void PanelToggle();
  void PanelButtonAction(PanelTypes panelType);
  void UpgradeButtonClick(UpgradeType upgradeType);

  UpgradePanelUIClass* UpgradePanelReturn(UpgradeType upgradeType);
  UpgradeDataClass* UpgradeDataReturn(UpgradeType upgradeType);
  PanelUIData* ReturnPanelData(PanelTypes panelTypes);
  static WeaponType ReturnWeaponType(UpgradeType upgradeType);
  // A row stays locked until its building is built; rows of no building are always open.
  static bool Locked(const UpgradePanelUIClass& entry);

 private:
  void TakeAssets();
  void BindRow(UpgradePanelUIClass& e, Transform* row);
  void LockStatue(UpgradePanelUIClass& entry, bool locked);
  void UpgradeDone(UpgradePanelUIClass& entry, const UpgradeDataClass& data);
  void ShowPrice(UpgradePanelUIClass& entry, const UpgradeDataClass& data);
  void WeaponUpgrade(const UpgradeDataClass& data);
  void Refuse(UpgradePanelUIClass* entry);
  void ShowTabRows();
  Subscriptions subs_;
};

}  // namespace tw::game
