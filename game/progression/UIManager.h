#pragma once
// Handlers of the HUD's and the upgrade panel's buttons; each raises the event the rest of the
// game listens to. The button's text argument picks the machine, resource or panel.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"

namespace tw::game {

class PackManager;

class UIManager : public Behaviour {
  TW_COMPONENT(UIManager)
 public:
  bool _isClickPack = false;
  ExchangeUpgradeType upgradeType = ExchangeUpgradeType::wood;  // the last machine chosen
  StoneType stoneType = StoneType::not_;                          // the last resource chosen
  ObjectRef<PackManager> _packManager;
  bool _isClickUI = false;

  void Reflect(Fields& f) override;

  void ExchangeUpgrade(const std::string& upgradeType);
  void BackPackUpgrade(const std::string& upgradeType);
  void FarmerUpgradeAction(const std::string& upgradeType);
  void StorageUpgradeAction(const std::string& upgradeType);
  void HelperStorageUpgradeAction(const std::string& upgradeType);
  void TrainUpgradeAction();
  void WeaponUpgradeButtonClick(const std::string& upgradeType);
  void BackPackUIPanel(const std::string& uiType);
  void SettingsButtonClick(const std::string& uiType);
  void SoundAndVibrationActions(const std::string& type);
  void UpgradePanelCloseAction();
  void GoldExchangePanelCloseAction();
};

}  // namespace tw::game
