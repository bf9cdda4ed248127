/*
 * Turns named UI calls into game events: string arguments are translated to enum values and handed
 * to EventManager, so no upgrade is carried out here. Two flags remember whether the pack and
 * settings panels were last toggled on. Handlers that open or close a panel announce the change
 * first and then have PanelUIManager check that panel's type.
 */
#include "game/progression/UIManager.h"

#include "engine/content/Registry.h"
#include "game/frame/EventManager.h"
#include "game/gathering/PackManager.h"
#include "game/presentation/PanelUIManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(UIManager);

namespace {
// Does nothing when no panel manager exists, so the handlers can call it without a test of their
// own.
void Check(PanelUIManager::PanelTypes type) {
  if (PanelUIManager* m = PanelUIManager::panelUIManager.get()) m->CheckPanels(type);
}
void ClickFeedback() {
  EventManager::SoundPlayAction(SoundType::buttonClick);
  EventManager::VibrationPlayAction();
}
}  // namespace

void UIManager::Reflect(Fields& f) {
  f("_isClickPack", _isClickPack)("upgradeType", upgradeType)("stoneType", stoneType)("_packManager", _packManager);
  f("_isClickUI", _isClickUI);
  // The quoted string is the name the method is registered under. Renaming the C++ method alone
  // leaves that name as it was, while changing the string breaks whatever looks it up.
  f.Method("ExchangeUpgrade", this, &UIManager::ExchangeUpgrade);
  f.Method("BackPackUpgrade", this, &UIManager::BackPackUpgrade);
  f.Method("FarmerUpgradeAction", this, &UIManager::FarmerUpgradeAction);
  f.Method("StorageUpgradeAction", this, &UIManager::StorageUpgradeAction);
  f.Method("HelperStorageUpgradeAction", this, &UIManager::HelperStorageUpgradeAction);
  f.Method("TrainUpgradeAction", this, &UIManager::TrainUpgradeAction);
  f.Method("WeaponUpgradeButtonClick", this, &UIManager::WeaponUpgradeButtonClick);
  f.Method("BackPackUIPanel", this, &UIManager::BackPackUIPanel);
  f.Method("SettingsButtonClick", this, &UIManager::SettingsButtonClick);
  f.Method("SoundAndVibrationActions", this, &UIManager::SoundAndVibrationActions);
  f.Method("UpgradePanelCloseAction", this, &UIManager::UpgradePanelCloseAction);
  f.Method("GoldExchangePanelCloseAction", this, &UIManager::GoldExchangePanelCloseAction);
}

// The choice is stored in the reflected upgradeType member before the event is raised from it, so
// "metal" leaves the member at metal after the call.
void UIManager::ExchangeUpgrade(const std::string& type) {
  if (type == "wood")
    upgradeType = ExchangeUpgradeType::wood;
  else if (type == "stone")
    upgradeType = ExchangeUpgradeType::stone;
  else if (type == "metal")
    upgradeType = ExchangeUpgradeType::metal;
  else if (type == "arrow")
    upgradeType = ExchangeUpgradeType::arrow;
  EventManager::ExchangeUpgradeAction(upgradeType);
}

// The argument is ignored; the event is raised with stone whatever string comes in.
void UIManager::BackPackUpgrade(const std::string&) { EventManager::BackPackUpgradeAction(StoneType::stone); }

// Expects the longer names "woodFarmer" and "stoneFarmer", unlike the storage handlers, which take
// plain "wood" and "stone". All three share the stoneType member, so each call overwrites the
// choice of the one before.
void UIManager::FarmerUpgradeAction(const std::string& type) {
  if (type == "woodFarmer")
    stoneType = StoneType::wood;
  else if (type == "stoneFarmer")
    stoneType = StoneType::stone;
  EventManager::FarmerUpgradeAction(stoneType);
}

void UIManager::StorageUpgradeAction(const std::string& type) {
  if (type == "wood")
    stoneType = StoneType::wood;
  else if (type == "stone")
    stoneType = StoneType::stone;
  EventManager::StorageUpgradeAction(stoneType, 1);
}

void UIManager::HelperStorageUpgradeAction(const std::string& type) {
  if (type == "wood")
    stoneType = StoneType::wood;
  else if (type == "stone")
    stoneType = StoneType::stone;
  EventManager::HelperStorageUpgradeAction(stoneType, 1);
}

void UIManager::TrainUpgradeAction() { EventManager::TrainUpgradeAction(); }

// Keeps no state: the weapon goes directly into the event, and a string other than these two
// raises nothing.
void UIManager::WeaponUpgradeButtonClick(const std::string& type) {
  if (type == "axe")
    EventManager::WeaponUpgradeAction(WeaponType::axe);
  else if (type == "pickaxe")
    EventManager::WeaponUpgradeAction(WeaponType::pickAxe);
}

void UIManager::BackPackUIPanel(const std::string& uiType) {
  // Flipped before anything is sent, so the event and the pack manager both receive the new state:
  // from false, the first call sends true and the second sends false.
  _isClickPack = !_isClickPack;
  EventManager::SoundPlayAction(SoundType::packOpen);
  EventManager::AllUITriggerActions(uiType, _isClickPack);
  EventManager::VibrationPlayAction();
  // The flag flips for every uiType, but the pack manager is told only for "PACK".
  if (uiType == "PACK")
    if (PackManager* p = _packManager.get()) p->ClosePanelAction(_isClickPack);
  Check(PanelUIManager::PanelTypes::backPackPanel);
}

// Works like the pack toggle but on its own flag, so opening the settings leaves the pack's state
// untouched.
void UIManager::SettingsButtonClick(const std::string& uiType) {
  _isClickUI = !_isClickUI;
  EventManager::SoundPlayAction(SoundType::settingsClick);
  EventManager::AllUITriggerActions(uiType, _isClickUI);
  EventManager::VibrationPlayAction();
  Check(PanelUIManager::PanelTypes::settingsPanel);
}

void UIManager::SoundAndVibrationActions(const std::string& type) {
  // The string is passed on unchanged, and ahead of the click feedback, so the setting is
  // announced before the click's sound and vibration are requested.
  EventManager::SoundAndVibrationActions(type);
  ClickFeedback();
}

// Only ever closes: it sends a fixed false and keeps no flag, so repeated calls send the same
// thing.
void UIManager::UpgradePanelCloseAction() {
  EventManager::UpgradePanelOpenCloseAction(false);
  ClickFeedback();
  Check(PanelUIManager::PanelTypes::upgradePanel);
}

void UIManager::GoldExchangePanelCloseAction() {
  // The exchange panel is closed through the sell item event, while the check below uses
  // exchangePanel; the two names belong to the same action here.
  EventManager::SellItemPanelOpenCloseAction(false);
  ClickFeedback();
  Check(PanelUIManager::PanelTypes::exchangePanel);
}

}  // namespace tw::game
