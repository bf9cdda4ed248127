/*
 * Shows the held count of each listed resource and the fill of the pack, and turns slider and
 * trash input into drop events. It changes no counts itself: both ways of throwing away end in
 * EventManager::MoneyDropAction, and the handlers for added and dropped units re-read the counts
 * shortly afterwards. A slider drag runs SliderAction, then PointerReleased from Update, then
 * SellSelectedItem; the trash way runs SellItemButtonGeneral, then SellSelectedItemData.
 * SetTheValues redraws the panel and clears the pending slider amounts, so it must not run between
 * choosing amounts and selling them.
 */
#include "game/gathering/PackManager.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/StoneData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PackManager);

// The raw pointers _selectedSellItemData and exchangeDataForPackSell are left out: they point into
// exchangeDataList and are set at run time.
void PackManager::Reflect(Fields& f) {
  f("_mainDataSO", _mainDataSO)("_collectData", _collectData)("_stoneData", _stoneData);
  f("_mainBackPackDataSO", _mainBackPackDataSO)("_packSizeText", _packSizeText)("_sellItemCountText", _sellItemCountText);
  f("_sellItemCount", _sellItemCount)("_soSharer", _soSharer)("_inProcess", _inProcess)("_trashUI", _trashUI);
  f("stoneTypesForTexts", stoneTypesForTexts)("exchangeDataList", exchangeDataList)("selectedStonety", selectedStonety);
  f("_trashLabelText", _trashLabelText);
  f.Method("SetTheValues", this, &PackManager::SetTheValues);
  f.Method("SliderAction", this, &PackManager::SliderAction);
  f.Method("SellSelectedItem", this, &PackManager::SellSelectedItem);
  f.Method("SellItemButtonGeneral", this, &PackManager::SellItemButtonGeneral);
  f.Method("SellSelectedItemData", this, &PackManager::SellSelectedItemData);
  f.Method("ClosePanelAction", this, &PackManager::ClosePanelAction);
  f.Method("TogglePanel", this, &PackManager::TogglePanel);
  f.Method("PointerReleased", this, &PackManager::PointerReleased);
}

void PackManager::Validate(ContentIssues& issues) const {
  if (!_mainBackPackDataSO) issues.Error("_mainBackPackDataSO", "the panel needs the player's backpack asset");
  // A control left at not_ would be the one ControlFor returns for an unknown resource name.
  for (size_t i = 0; i < exchangeDataList.size(); ++i)
    if (exchangeDataList[i].coinType == StoneType::not_)
      issues.Error("exchangeDataList[" + std::to_string(i) + "].coinType", "expected the resource of this control");
}

// The match is exact and case-sensitive: "wood" is found, "Wood" falls through to not_.
StoneType PackManager::TypeFromName(const std::string& name) {
  static const std::pair<const char*, StoneType> table[] = {
      {"wood", StoneType::wood},         {"stone", StoneType::stone},   {"metal", StoneType::metal},
      {"gold", StoneType::gold},         {"woodblock", StoneType::woodblock}, {"amatis", StoneType::amatis},
      {"azure", StoneType::azure},       {"oldtree", StoneType::oldtree}, {"arrow", StoneType::arrow},
  };
  for (auto& [n, t] : table)
    if (name == n) return t;
  return StoneType::not_;
}

// One unit takes the singular and any other count, zero included, the plural: woodblock gives "1
// block", "3 blocks" and "0 blocks". A type missing from the table reads "2 of it".
std::string PackManager::TrashLabel(StoneType type, int count) {
  struct Words {
    StoneType type;
    const char *one, *many;
  };
  static const Words table[] = {
      {StoneType::wood, "wood", "wood"},         {StoneType::stone, "stone", "stone"},
      {StoneType::metal, "metal", "metal"},      {StoneType::gold, "gold", "gold"},
      {StoneType::woodblock, "block", "blocks"}, {StoneType::amatis, "amatis", "amatis"},
      {StoneType::azure, "azure", "azure"},      {StoneType::oldtree, "old wood", "old wood"},
      {StoneType::arrow, "arrow", "arrows"},
  };
  std::string name = "of it";
  for (const Words& w : table)
    if (w.type == type) name = count == 1 ? w.one : w.many;
  return "Throw away " + std::to_string(count) + " " + name;
}

// Does nothing once both data assets are set, so it is cheap to call before each refresh. If
// either is missing, both are taken from the share, while a backpack asset that is already
// assigned is kept.
void PackManager::TakeAssets() {
  if (_collectData && _stoneData) return;
  _soSharer = SOShare::Find();
  if (SOShare* s = _soSharer.get()) {
    _stoneData = s->mainStoneData;
    _collectData = s->mainCollectData;
    if (!_mainBackPackDataSO) _mainBackPackDataSO = s->mainbackPackDataSO;
  }
}

void PackManager::OnEnable() {
  subs_.Add<&PackManager::AddCoinAction>(EventManager::OnAddCoinAction, this);
  subs_.Add<&PackManager::MoneyDropAction>(EventManager::OnMoneyDropAction, this);
}

void PackManager::OnDisable() { subs_.Clear(); }

void PackManager::Start() {
  TakeAssets();
  SetTheValues();
  for (auto& c : exchangeDataList)
    if (GameObject* ui = c.mainUI.get()) {
      // An earlier tween on the same transform is killed first, so that it cannot work against the
      // return to normal size.
      Tweens::Kill(ui->transformPtr());
      Tweens::Scale(ui->transformPtr(), 1.0f, 0.15f);
    }
}

void PackManager::Update() {
  if (_inProcess && Input::PointerReleasedThisFrame()) PointerReleased();
}

// A missing asset or entry counts as zero, so callers treat it like a resource the player does not
// hold.
int PackManager::Count(StoneType type) const {
  const CollectDataList* r = _collectData ? _collectData->CoinCountReturner(type) : nullptr;
  return r ? r->coinCount : 0;
}
int PackManager::Fill() const {
  // Only the first entry of the backpack list is read.
  return _mainBackPackDataSO && !_mainBackPackDataSO->backPackDataList.empty()
             ? _mainBackPackDataSO->backPackDataList.front().currentPackValue
             : 0;
}
int PackManager::Capacity() const { return _mainBackPackDataSO ? _mainBackPackDataSO->ReturnMaxCapacity() : 0; }

void PackManager::ShowPackSize() {
  if (Text* t = _packSizeText.get()) t->text = std::to_string(Fill()) + "/" + std::to_string(Capacity());
}

// The result points into exchangeDataList, so adding or removing controls would invalidate it.
// With duplicate types the first control wins, and null means that no control has this type.
PackManager::ExchangeDataForPackSell* PackManager::ControlFor(StoneType type) {
  for (auto& c : exchangeDataList)
    if (c.coinType == type) return &c;
  return nullptr;
}

void PackManager::ResetControl(ExchangeDataForPackSell& c, const char* text) {
  if (Slider* s = c.slider.get()) {
    // Set without a notification, because a change report that reached SliderAction would look
    // like a new drag.
    s->SetValueWithoutNotify(0);
    s->SetMaxValue(1);
  }
  c.giveValue = 0;
  if (Text* t = c.giveValueText.get()) t->text = text;
}

// Safe to repeat: rows, sprites, pack size and sliders are rebuilt from the current counts. The
// trash selection is left alone; ClearSelection handles that.
void PackManager::SetTheValues() {
  TakeAssets();
  for (StoneTypesForText& row : stoneTypesForTexts) {
    if (row.counterText) row.counterText->text = std::to_string(Count(row.stoneType));
    StoneDataList* entry = _stoneData ? _stoneData->StoneDataReturner(row.stoneType) : nullptr;
    if (row.coinImage && entry) row.coinImage->sprite = entry->stoneImage;
  }
  ShowPackSize();
  for (auto& c : exchangeDataList) ResetControl(c, "");
  _sellItemCount = 0;
  if (_sellItemCountText) _sellItemCountText->text = "";
}

// ------------------------------------------------------------------ slider mode

void PackManager::SliderAction(const std::string& type) {
  // The first report of a drag clears the old total, because PointerReleased adds to it. With wood
  // at 3 and stone at 2 the total is 5; dragging wood to 4 restarts from 0 and gives 6.
  if (!_inProcess) {
    _sellItemCount = 0;
    if (_sellItemCountText) _sellItemCountText->text = "";
  }
  ExchangeDataForPackSell* c = ControlFor(TypeFromName(type));
  _inProcess = true;
  if (!c) return;
  _selectedSellItemData = c;
  int have = Count(c->coinType);
  if (have <= 0) return;
  Slider* s = c->slider.get();
  // ResetControl leaves the maximum at 1, so the range is widened to the held count before the
  // value is read.
  if (s) s->SetMaxValue(static_cast<float>(have));
  c->giveValue = s ? static_cast<int>(s->value()) : 0;
  if (c->giveValueText) c->giveValueText->text = std::to_string(c->giveValue);
  EventManager::VibrationPlayAction();
}

// Adds up the amounts on all the controls, not just the one that was dragged. The flag is cleared
// first, so a second call for the same release adds nothing.
void PackManager::PointerReleased() {
  if (!_inProcess) return;
  _inProcess = false;
  for (auto& c : exchangeDataList) _sellItemCount += c.giveValue;
  if (_sellItemCountText) _sellItemCountText->text = std::to_string(_sellItemCount);
}

// Raises one event per resource carrying the whole amount, unlike the trash way, which raises one
// per unit. Controls with nothing to give are reset as well.
void PackManager::SellSelectedItem() {
  if (_sellItemCount <= 0) return;
  for (auto& c : exchangeDataList) {
    // Never more than is held, even if the count changed since the slider was set.
    int give = std::min(c.giveValue, Count(c.coinType));
    if (give > 0) EventManager::MoneyDropAction(c.coinType, give);
    ResetControl(c, "0");
  }
  _sellItemCount = 0;
  if (_sellItemCountText) _sellItemCountText->text = "";
}

// ------------------------------------------------------------------ trash mode

void PackManager::SellItemButtonGeneral(const std::string& type) {
  // Pressing a resource that is not held returns before anything changes, so an earlier selection
  // stays.
  StoneType t = TypeFromName(type);
  if (Count(t) <= 0) return;
  ExchangeDataForPackSell* next = ControlFor(t);
  selectedStonety = t;
  // Only a different control is shrunk; pressing the same one again must not start two opposite
  // scale tweens on it.
  if (exchangeDataForPackSell && exchangeDataForPackSell != next)
    if (GameObject* ui = exchangeDataForPackSell->mainUI.get())
      Tweens::Scale(ui->transformPtr(), 1.0f, 0.15f).SetEase(Ease::InCubic);
  exchangeDataForPackSell = next;
  if (next)
    if (GameObject* ui = next->mainUI.get()) Tweens::Scale(ui->transformPtr(), 1.2f, 0.5f).SetEase(Ease::OutCubic);
  if (_sellItemCountText) _sellItemCountText->text = std::to_string(Count(t));
  if (_trashLabelText) _trashLabelText->text = TrashLabel(t, Count(t));
  if (GameObject* trash = _trashUI.get()) trash->SetActive(true);
}

// Undoes what SellItemButtonGeneral did: size, texts, selected type and trash object. It copes
// with having no control selected.
void PackManager::ClearSelection() {
  if (exchangeDataForPackSell)
    if (GameObject* ui = exchangeDataForPackSell->mainUI.get())
      Tweens::Scale(ui->transformPtr(), 1.0f, 0.15f).SetEase(Ease::InCubic);
  exchangeDataForPackSell = nullptr;
  if (_sellItemCountText) _sellItemCountText->text = "";
  if (_trashLabelText) _trashLabelText->text = "";
  selectedStonety = StoneType::not_;
  if (GameObject* trash = _trashUI.get()) trash->SetActive(false);
}

void PackManager::SellSelectedItemData() {
  if (selectedStonety == StoneType::not_) return;
  // The count is fixed before the loop, since the events raised there may lower it while the loop
  // runs. Holding 7 gold raises seven events of 1.
  int have = Count(selectedStonety);
  if (have <= 0) return;
  StoneType t = selectedStonety;
  for (int i = 0; i < have; ++i) EventManager::MoneyDropAction(t, 1);
  // Clearing the type here also keeps the delayed row refreshes from writing the trash label
  // again.
  ClearSelection();
}

// Only a false argument acts; true leaves the selection as it is.
void PackManager::ClosePanelAction(bool statue) {
  if (!statue && selectedStonety != StoneType::not_) ClearSelection();
}

// The new state is worked out before SetActive changes it. Closing ends in
// ClosePanelAction(false), which drops the trash selection, so the panel does not reopen with an
// old one.
void PackManager::TogglePanel() {
  bool open = !gameObject()->activeSelf();
  gameObject()->SetActive(open);
  if (open) SetTheValues();
  ClosePanelAction(open);
}

// ------------------------------------------------------------------ row refresh

void PackManager::AddCoinAction(StoneType stoneType, int) { StartSequence(RefreshRowLater(stoneType)); }
// Only refreshes the display; the amount is ignored because the row is written from the current
// count.
void PackManager::MoneyDropAction(StoneType stoneType, int) { StartSequence(RefreshRowLater(stoneType)); }

// The count is read after a short wait, so the result does not depend on whether this panel hears
// the event before or after the listener that changes the count. Several refreshes of one type
// simply write the same text again.
Sequence PackManager::RefreshRowLater(StoneType type) {
  co_await Wait(0.05);
  // The panel may have been closed during the wait; TogglePanel redraws it on the next opening.
  if (!gameObject()->activeInHierarchy()) co_return;
  for (StoneTypesForText& row : stoneTypesForTexts)
    if (row.stoneType == type && row.counterText) row.counterText->text = std::to_string(Count(type));
  // The trash button keeps saying what a press will do.
  if (type == selectedStonety && _trashLabelText) _trashLabelText->text = TrashLabel(type, Count(type));
  ShowPackSize();
}

}  // namespace tw::game
