/*
 * Keeps the sell rows in step with the player's stock and turns a slider position into a sale. A
 * row's numbers come either from DataSet, which offers the whole stock, or from SliderAction,
 * which reads the slider; both store giveValue and takeValue, and ExchangeActionButton later sells
 * from giveValue. Stock is read from the collect data and changed only by raising events, while
 * pickaxe level and built areas are read from Prefs. Game events open further rows, and
 * UpdateScrolling has to run after rows are shown or hidden because it counts active panels. Code
 * that moves a slider holds a shared flag so that SliderAction ignores the change.
 */
#include "game/production/GoldExchangeManager.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Registry.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/BackPackDataSO.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/CollectData.h"
#include "game/frame/EventManager.h"
#include "game/frame/QueryData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(GoldExchangeManager);

namespace {
void SetText(Text* t, int v) {
  if (t) t->text = std::to_string(v);
}
int PickaxeLevel() { return Prefs::GetInt(SaveKeys::WeaponLevel(WeaponType::pickAxe), 0); }
// An area has two save keys, and a 1 under either of them counts as built.
bool AreaBuilt(ObjectOpenCloseType type) {
  return Prefs::GetInt(SaveKeys::BuildType(type), 0) == 1 || Prefs::GetInt(SaveKeys::BuildTypeSecond(type), 0) == 1;
}
// Gold for `units` at the row's rate: whole batches only; a rate of 0 sells nothing.
int GoldFor(const GoldExchangeManager::ExchangeDataSlider& row, int units) {
  // The units test also guards the division below, since units() gives 0 for a row with no
  // exchangeStat.
  if (row.units() <= 0 || units <= 0) return 0;
  // The integer division drops the incomplete batch: at 5 units for 2 gold, 13 units make 2
  // batches and 4 gold.
  return (units / row.units()) * row.gold();
}
// Moves a slider from code without running its change binding.
struct QuietSlider {
  bool& flag;
  explicit QuietSlider(bool& f) : flag(f) { flag = true; }
  ~QuietSlider() { flag = false; }
};
// Shared by all instances of the component; SliderAction returns at once while it is set.
bool g_settingSlider = false;
}  // namespace

void GoldExchangeManager::Reflect(Fields& f) {
  f("_stoneDataSO", _stoneDataSO)("_collectDataSO", _collectDataSO)("_mainDataSO", _mainDataSO);
  f("_sellItemPanel", _sellItemPanel)("_panelScrollRect", _panelScrollRect)("_textFlag", _textFlag);
  f("_backPackDataSO", _backPackDataSO)("exchangeDataList", exchangeDataList);
  // These names are how content binds the controls to the handlers, so renaming one here breaks
  // the bindings that use it.
  f.Method("SliderAction", this, &GoldExchangeManager::SliderAction);
  f.Method("ExchangeActionButton", this, &GoldExchangeManager::ExchangeActionButton);
  f.Method("SellItemPanelOpenCloseAction", this, &GoldExchangeManager::SellItemPanelOpenCloseAction);
}

void GoldExchangeManager::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < exchangeDataList.size(); ++i) {
    const ExchangeDataSlider& r = exchangeDataList[i];
    std::string at = "exchangeDataList" + IndexSegment(i);
    // Handlers pass a row's id to DataSet, which uses it as an index, so a wrong id would refresh
    // a different row.
    if (r.id != static_cast<int>(i))
      issues.Error(at + ".id", "expected the row's own index " + std::to_string(i) + ", got " + std::to_string(r.id));
    if (r.exchangeStat.size() != 2) issues.Error(at + ".exchangeStat", "expected [units per batch, gold per batch]");
    if (!r.slider) issues.Error(at + ".slider", "expected the row's slider");
    if (!r.panel) issues.Error(at + ".panel", "expected the row's UI");
  }
}

// The match is exact and case-sensitive: "wood" finds its type, "Wood" gives not_.
StoneType GoldExchangeManager::TypeFromName(const std::string& name) {
  static const std::pair<const char*, StoneType> names[] = {
      {"wood", StoneType::wood},           {"stone", StoneType::stone}, {"metal", StoneType::metal},
      {"woodblock", StoneType::woodblock}, {"azure", StoneType::azure}, {"amatis", StoneType::amatis},
      {"oldtree", StoneType::oldtree},
  };
  for (auto& [n, t] : names)
    if (name == n) return t;
  return StoneType::not_;
}

// Missing collect data or a type without an entry counts as a stock of 0.
int GoldExchangeManager::CoinCount(StoneType type) const {
  if (!_collectDataSO) return 0;
  const CollectDataList* r = _collectDataSO->CoinCountReturner(type);
  return r ? r->coinCount : 0;
}

// Returns the first row of the type, as a pointer into exchangeDataList; it goes stale if the list
// is resized.
GoldExchangeManager::ExchangeDataSlider* GoldExchangeManager::RowFor(StoneType type) {
  for (ExchangeDataSlider& r : exchangeDataList)
    if (r.coinType == type) return &r;
  return nullptr;
}

bool GoldExchangeManager::IsSpecial(StoneType type) {
  return type == StoneType::azure || type == StoneType::amatis || type == StoneType::oldtree;
}

// The old tree row needs its area built as well as pickaxe level 2; the other special rows need
// only the level.
bool GoldExchangeManager::SpecialRowOpen(const ExchangeDataSlider& row) const {
  if (row.coinType == StoneType::oldtree) return PickaxeLevel() >= 2 && AreaBuilt(row.openCloseType);
  return PickaxeLevel() > 1;
}

// The guard is needed because changing the maximum can move the slider's value and so fire its
// change binding.
void GoldExchangeManager::SetMaximum(ExchangeDataSlider& row) {
  Slider* s = row.slider.get();
  if (!s) return;
  int count = CoinCount(row.coinType);
  QuietSlider quiet(g_settingSlider);
  s->SetMaxValue(static_cast<float>(count < row.gold() ? 1 : count));
}

void GoldExchangeManager::ShowRow(ExchangeDataSlider& row, bool on) {
  if (GameObject* p = row.panel.get()) p->SetActive(on);
}

// Puts a row in its nothing-chosen state with the button hidden. Callers that want the stock
// offered follow it with DataSet.
void GoldExchangeManager::ResetRow(ExchangeDataSlider& row) {
  if (Slider* s = row.slider.get()) {
    QuietSlider quiet(g_settingSlider);
    s->SetValueWithoutNotify(0);
  }
  row.giveValue = 0;
  row.takeValue = 0;
  SetText(row.giveValueText.get(), 0);
  SetText(row.takeValueText.get(), 0);
  if (Button* b = row.exchangeButton.get()) b->gameObject()->SetActive(false);
}

// Refreshes a row so that the whole stock is offered. An ID outside the list is ignored.
void GoldExchangeManager::DataSet(int ID) {
  if (ID < 0 || ID >= static_cast<int>(exchangeDataList.size())) return;
  ExchangeDataSlider& row = exchangeDataList[static_cast<size_t>(ID)];
  if (_stoneDataSO && row.coinImage)
    if (StoneDataList* e = _stoneDataSO->StoneDataReturner(row.coinType)) row.coinImage->sprite = e->stoneImage;
  // The maximum is updated before the value, so the slider's range already fits the current stock
  // when the value is set.
  SetMaximum(row);
  if (Slider* s = row.slider.get()) {
    QuietSlider quiet(g_settingSlider);
    s->SetValueWithoutNotify(static_cast<float>(CoinCount(row.coinType)));
    // Read back from the slider rather than from the stock, so giveValue agrees with what the
    // slider really holds.
    row.giveValue = static_cast<int>(std::trunc(s->value()));
  } else {
    row.giveValue = 0;
  }
  SetText(row.giveValueText.get(), row.giveValue);
  // The refresh computes the gold itself, so the button matches what the texts say.
  row.takeValue = GoldFor(row, row.giveValue);
  SetText(row.takeValueText.get(), row.takeValue);
  // With less than one full batch there is no gold to gain, so the button stays hidden.
  if (Button* b = row.exchangeButton.get()) b->gameObject()->SetActive(row.takeValue > 0);
}

void GoldExchangeManager::Pulse(Text* t) {
  if (!t) return;
  Transform* tr = t->transform();
  // Slider moves can arrive faster than the 0.2 s pulse lasts. Stopping the old tween and
  // resetting the scale makes each pulse start from 1.
  Tweens::Kill(tr);
  tr->SetLocalScale(Vec3(1));
  ObjectRef<Transform> ref(tr);
  Tweens::Scale(tr, 1.15f, 0.1f).SetLink(this).OnComplete([ref] {
    if (Transform* x = ref.get()) Tweens::Scale(x, 1.0f, 0.1f);
  });
}

void GoldExchangeManager::SliderAction(const std::string& type) {
  if (g_settingSlider) return;
  ExchangeDataSlider* row = RowFor(TypeFromName(type));
  if (!row || !row->slider) return;
  // The stock may have changed since the last refresh, so the limit is renewed before the value is
  // read.
  SetMaximum(*row);
  // A slider value is a float; 7.8 becomes 7 whole units.
  row->giveValue = static_cast<int>(std::trunc(row->slider->value()));
  SetText(row->giveValueText.get(), row->giveValue);
  row->takeValue = GoldFor(*row, row->giveValue);
  SetText(row->takeValueText.get(), row->takeValue);
  if (Button* b = row->exchangeButton.get()) b->gameObject()->SetActive(row->takeValue > 0);
  EventManager::VibrationPlayAction();
  Pulse(row->giveValueText.get());
  Pulse(row->takeValueText.get());
}

// Sells whole batches from giveValue. With 5 units for 2 gold and 13 chosen, n is 2, so 10 units
// leave the stock, 4 gold are added and 3 units remain.
void GoldExchangeManager::ExchangeActionButton(const std::string& type) {
  ExchangeDataSlider* row = RowFor(TypeFromName(type));
  if (!row) return;
  int a = row->units();
  if (a <= 0) return;
  // Never more than the player holds.
  int g = std::min(row->giveValue, CoinCount(row->coinType));
  int n = g / a;
  if (n <= 0) return;
  int units = n * a;
  int gold = n * row->gold();
  row->giveValue = units;
  SetText(row->giveValueText.get(), units);
  EventManager::MoneyDropAction(row->coinType, units);
  EventManager::AddCoinAction(StoneType::gold, gold);
  EventManager::SoundPlayAction(SoundType::goldExcahngeClick);
  EventManager::QueryRequestAction(QueryData(TaskType::Not, QueryType::Exchange, row->coinType,
                                             ObjectOpenCloseType::not_, 0, WeaponType::not_, units, UpgradeType::not_));
  // Runs after the events so that the row is rebuilt from the stock as they leave it.
  DataSet(row->id);
}

void GoldExchangeManager::UpdateScrolling() {
  int shown = 0;
  for (const ExchangeDataSlider& r : exchangeDataList)
    if (r.panel && r.panel->activeSelf()) ++shown;
  // Four visible rows stay fixed; a fifth turns scrolling on.
  if (ScrollView* s = _panelScrollRect.get()) s->vertical = shown > 4;
}

// Decides the special rows anew from the saved state, so it can close a row as well as open one.
// Other rows are left alone.
void GoldExchangeManager::RefreshSpecialRows() {
  for (ExchangeDataSlider& r : exchangeDataList) {
    if (!IsSpecial(r.coinType)) continue;
    bool open = SpecialRowOpen(r);
    r.statue = open;
    ShowRow(r, open);
    if (!open) continue;
    ResetRow(r);
    DataSet(r.id);
  }
}

// Opens the panel on true and closes it on false; the rows are prepared the same way in both
// cases.
void GoldExchangeManager::SellItemPanelOpenCloseAction(bool statue) {
  for (ExchangeDataSlider& r : exchangeDataList) {
    r.takeValue = 0;
    if (Slider* s = r.slider.get()) {
      QuietSlider quiet(g_settingSlider);
      s->SetValueWithoutNotify(0);
    }
    if (Button* b = r.exchangeButton.get()) b->gameObject()->SetActive(false);
  }
  for (ExchangeDataSlider& r : exchangeDataList) {
    if (!IsSpecial(r.coinType)) continue;
    bool open = SpecialRowOpen(r);
    r.statue = open;
    ShowRow(r, open);
    if (open) ResetRow(r);
  }
  // Has to follow the ResetRow calls above, which write 0 into the texts this loop fills with the
  // stock.
  for (ExchangeDataSlider& r : exchangeDataList) {
    SetMaximum(r);
    r.giveValue = CoinCount(r.coinType);
    SetText(r.giveValueText.get(), r.giveValue);
    if (r.takeValueText) r.takeValueText->text = "0";
  }
  UpdateScrolling();
  GameObject* panel = _sellItemPanel.get();
  if (!panel) return;
  Transform* t = panel->transformPtr();
  // Stops a scale tween still under way, so a quick close and reopen do not both drive the panel's
  // scale.
  Tweens::Kill(t);
  if (statue) {
    panel->SetActive(true);
    Tweens::Scale(t, 1.0f, 0.4f).SetEase(Ease::OutCubic).SetLink(this);
  } else {
    // The panel could be destroyed during the 0.4 s tween, so the callback holds a reference it
    // can test instead of a raw pointer.
    ObjectRef<GameObject> ref(panel);
    Tweens::Scale(t, 0.0f, 0.4f).SetEase(Ease::InCubic).SetLink(this).OnComplete([ref] {
      if (GameObject* p = ref.get()) p->SetActive(false);
    });
  }
}

void GoldExchangeManager::Awake() {
  if (SOShare* s = SOShare::Find()) {
    // References set in content win; the shared data only fills the gaps.
    if (!_stoneDataSO) _stoneDataSO = s->mainStoneData;
    if (!_collectDataSO) _collectDataSO = s->mainCollectData;
  }
  if (GameObject* p = _sellItemPanel.get()) {
    p->SetActive(false);
    // Starting at scale 0 lets the first opening grow from nothing.
    p->transform().SetLocalScale(Vec3(0));
  }
  for (size_t i = 0; i < exchangeDataList.size(); ++i) {
    ExchangeDataSlider& r = exchangeDataList[i];
    ResetRow(r);
    r.statue = r.openCloseType == ObjectOpenCloseType::not_ || AreaBuilt(r.openCloseType);
    ShowRow(r, r.statue);
    if (r.statue) DataSet(static_cast<int>(i));
  }
  // Comes after the loop because that loop shows a row without an area at once, whereas special
  // rows also depend on the pickaxe.
  RefreshSpecialRows();
  UpdateScrolling();
}

void GoldExchangeManager::OnEnable() {
  subs_.Add<&GoldExchangeManager::SellItemPanelOpenCloseAction>(EventManager::OnSellItemPanelOpenCloseAction, this);
  subs_.Add<&GoldExchangeManager::BuildSomthingAction>(EventManager::OnBuildSomthingAction, this);
  subs_.Add<&GoldExchangeManager::GeneralUpgradeAction>(EventManager::OnGeneralUpgradeAction, this);
  subs_.Add<&GoldExchangeManager::TowerTransitionAction>(EventManager::OnTowerTransitionAction, this);
}

void GoldExchangeManager::OnDisable() { subs_.Clear(); }

void GoldExchangeManager::BuildSomthingAction(ObjectOpenCloseType openCloseType, int) {
  // Rows without an area carry not_ themselves, so letting it through would open them all.
  if (openCloseType == ObjectOpenCloseType::not_) return;
  for (ExchangeDataSlider& r : exchangeDataList) {
    if (r.openCloseType != openCloseType) continue;
    r.statue = true;
    ShowRow(r, true);
    DataSet(r.id);
  }
  log::debug("ExchangeOpen{}", Name(openCloseType));
  UpdateScrolling();
}

// The level is read from Prefs, so the new level must be saved before this event is raised for the
// rows to open.
void GoldExchangeManager::GeneralUpgradeAction(UpgradeType upgradeType) {
  if (upgradeType != UpgradeType::pickaxeUpgrade) return;
  RefreshSpecialRows();
  UpdateScrolling();
}

void GoldExchangeManager::TowerTransitionAction(int) { StartSequence(UnlockLaterRows()); }

// Opens the special rows directly, without asking SpecialRowOpen. Because of the wait, the rows
// change after the event call has returned, not during it.
Sequence GoldExchangeManager::UnlockLaterRows() {
  co_await Wait(0.05);
  for (ExchangeDataSlider& r : exchangeDataList) {
    if (!IsSpecial(r.coinType)) continue;
    r.statue = true;
    ShowRow(r, true);
    DataSet(r.id);
  }
  UpdateScrolling();
}

}  // namespace tw::game
