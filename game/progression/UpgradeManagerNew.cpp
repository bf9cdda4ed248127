/*
 * Runs the upgrade shop: a panel of rows, each selling the next level of one upgrade. Awake ties
 * the list entries to row objects, then Start loads the saved levels into the shared data asset,
 * draws the rows and hooks up the buttons. A purchase raises the level in that asset, saves it,
 * announces it through EventManager and redraws the row. Rows are found by upgrade type after
 * binding, because locking and finishing a row change its place among its siblings.
 */
#include "game/progression/UpgradeManagerNew.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/CollectData.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/QueryData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneAreaDataSO.h"
#include "game/frame/StoneData.h"
#include "game/frame/WeaponDataSO.h"
#include "game/presentation/InteractionData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(UpgradeManagerNew);

namespace {
void ClickEffect(Transform* at) {
  InteractionData d;
  d.effectType = EffectType::buttonClick;
  d.particleSpawnPosition = at;
  d.vibrationStatue = true;
  d.soundStatue = true;
  InteractionEvent::InteractionPlayAction(d);
}

// Gives null for a missing row, a missing child or a child without a T, so a short row leaves
// empty references that the drawing code skips.
template <class T> T* ChildComponent(Transform* row, int index) {
  if (!row || index >= row->childCount()) return nullptr;
  return row->GetChild(index)->gameObject()->GetComponent<T>();
}

// Levels are stored from 0 and shown from 1: stored level 0 reads "Lv 1".
std::string LevelText(int level) { return "Lv " + std::to_string(level + 1); }
}  // namespace

void UpgradeManagerNew::Reflect(Fields& f) {
  f("_generalUpgradeDataSO", _generalUpgradeDataSO)("_collectDataSO", _collectDataSO)("_stoneDataSO", _stoneDataSO);
  f("_weaponDataSO", _weaponDataSO)("_stoneAreaDataSOList", _stoneAreaDataSOList)("_soShare", _soShare)("flag", flag);
  f("_upgradeUIPanel", _upgradeUIPanel)("_upgradeMainParentPanel", _upgradeMainParentPanel);
  f("_upgradeUIPanelButtons", _upgradeUIPanelButtons)("_currentOpenPanel", _currentOpenPanel);
  f("upgradeButtonFlag", upgradeButtonFlag)("_panelStatue", _panelStatue)("upgradePanelUIList", upgradePanelUIList);
  f("panelUIDataList", panelUIDataList);
  f.Method("UpgradeButtonClick", this, &UpgradeManagerNew::UpgradeButtonClick);
  f.Method("PanelButtonAction", this, &UpgradeManagerNew::PanelButtonAction);
  f.Method("PanelToggle", this, &UpgradeManagerNew::PanelToggle);
  f.Method("UpgradePanelOpenClose", this, &UpgradeManagerNew::UpgradePanelOpenClose);
}

void UpgradeManagerNew::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < upgradePanelUIList.size(); ++i) {
    const auto& e = upgradePanelUIList[i];
    std::string at = "upgradePanelUIList[" + std::to_string(i) + "]";
    if (e.upgradeType == UpgradeType::not_) issues.Error(at + ".upgradeType", "expected the upgrade this row sells");
    // Each entry is compared only with those before it, so the error lands on the later duplicate,
    // the one UpgradePanelReturn would never reach.
    for (size_t j = 0; j < i; ++j)
      if (upgradePanelUIList[j].upgradeType == e.upgradeType)
        issues.Error(at + ".upgradeType", std::string("'") + Name(e.upgradeType) + "' has a row already (upgradePanelUIList[" +
                                              std::to_string(j) + "]); only the first would be used");
  }
  if (Transform* parent = _upgradeMainParentPanel.get()) {
    // Entries and row objects are paired by position. Spare row objects are allowed, but an entry
    // without one is an error.
    if (parent->childCount() < static_cast<int>(upgradePanelUIList.size()))
      issues.Error("_upgradeMainParentPanel", "expected a row object per entry (" + std::to_string(upgradePanelUIList.size()) +
                                                  "), found " + std::to_string(parent->childCount()));
    for (int i = 0; i < std::min(parent->childCount(), static_cast<int>(upgradePanelUIList.size())); ++i)
      if (parent->GetChild(i)->childCount() < 8)
        issues.Error("_upgradeMainParentPanel", "row " + std::to_string(i) +
                                                    " needs 8 children (title, buy, price icon, price, level, description, "
                                                    "picture, overlay)");
  } else if (!upgradePanelUIList.empty()) {
    issues.Error("_upgradeMainParentPanel", "expected the parent of the rows");
  }
}

// Widgets by child position: 0 title, 1 buy button, 2 price icon, 3 price, 4's first child
// level, 5 description, 6 picture, 7 overlay.
void UpgradeManagerNew::BindRow(UpgradePanelUIClass& e, Transform* row) {
  e.mainPanel.reset(row ? row->gameObject() : nullptr);
  e.panelTypeText.reset(ChildComponent<Text>(row, 0));
  e.upgradeButton.reset(ChildComponent<Button>(row, 1));
  e.requestValueImage.reset(ChildComponent<Image>(row, 2));
  e.requestValueText.reset(ChildComponent<Text>(row, 3));
  // The level text sits one step deeper than the other widgets. The count is checked first because
  // GetChild is called directly here, and a null level then passes through ChildComponent as null.
  Transform* level = row && row->childCount() > 4 ? row->GetChild(4) : nullptr;
  e.levelText.reset(ChildComponent<Text>(level, 0));
  e.descriptionText.reset(ChildComponent<Text>(row, 5));
  e.upgradeImage.reset(ChildComponent<Image>(row, 6));
  e.upgradeDoneImage.reset(ChildComponent<Image>(row, 7));
}

void UpgradeManagerNew::Awake() {
  flag = true;
  upgradeButtonFlag = true;
  Transform* parent = _upgradeMainParentPanel.get();
  // Rows move among their siblings later: bind them while they are still in list order.
  std::vector<Transform*> rows;
  for (int i = 0; parent && i < parent->childCount(); ++i) rows.push_back(parent->GetChild(i));
  // Entries beyond the last row object are bound to null, which clears their widgets: with 5
  // entries and 3 rows, entries 3 and 4 stay empty.
  for (size_t i = 0; i < upgradePanelUIList.size(); ++i)
    BindRow(upgradePanelUIList[i], i < rows.size() ? rows[i] : nullptr);
}

void UpgradeManagerNew::OnEnable() {
  subs_.Add<&UpgradeManagerNew::UpgradePanelOpenCloseAction>(EventManager::OnUpgradePanelOpenCloseAction, this);
}
void UpgradeManagerNew::OnDisable() { subs_.Clear(); }

// Shared assets replace the ones set in the content only where the share has them, so the
// content's own references serve as fallback. Start calls this first because the levels, prices
// and tool data below are read through these pointers.
void UpgradeManagerNew::TakeAssets() {
  _soShare.reset(SOShare::Find());
  if (SOShare* s = _soShare.get()) {
    if (s->generalUpgradeDataSO) _generalUpgradeDataSO = s->generalUpgradeDataSO;
    if (s->mainCollectData) _collectDataSO = s->mainCollectData;
    if (s->mainStoneData) _stoneDataSO = s->mainStoneData;
    if (s->weaponDataSO) _weaponDataSO = s->weaponDataSO;
  }
}

void UpgradeManagerNew::Start() {
  TakeAssets();
  for (auto& b : _upgradeUIPanelButtons)
    if (Button* btn = b.get()) btn->onClick.AddListener([this](float) { PanelToggle(); });
  if (_generalUpgradeDataSO)
    for (UpgradeDataClass& d : _generalUpgradeDataSO->upgradeDataList) {
      // Entries with enableThisPanel set are left out of the shop: no saved level is loaded here,
      // no buy button is hooked up, and UpgradeButtonClick turns them away too.
      if (d.enableThisPanel) continue;
      int rows = static_cast<int>(d.upgradeValueData.size());
      int level = Prefs::GetInt(SaveKeys::UpgradeLevel(d.upgradeType), 0);
      // A saved level must index an existing value row. With 5 rows, a saved 7 becomes 4 and a
      // saved -2 becomes 0. The corrected level is kept in the asset only; the saved number is not
      // rewritten here.
      if (rows > 0 && (level < 0 || level >= rows)) {
        log::warn("saved upgrade level {} of '{}' has no row (there are {}); using {}", level, Name(d.upgradeType), rows,
                  std::clamp(level, 0, rows - 1));
        level = std::clamp(level, 0, rows - 1);
      }
      // Still needed for an upgrade with no value rows, which skips the clamp above and could
      // otherwise keep a negative level.
      d.upgradeLevel = std::max(0, level);
      UpgradePanelUIClass* e = UpgradePanelReturn(d.upgradeType);
      if (!e) continue;
      if (Text* t = e->panelTypeText.get()) t->text = e->panelString;
      if (Text* t = e->descriptionText.get()) t->text = e->descriptionString;
      // Must come before UpgradeDone: for an unlocked row this hides the overlay and moves the row
      // to the front, which would undo the finished look.
      LockStatue(*e, Locked(*e));
      // A finished row gets no buy listener. A locked one does, since the lock is tested at each
      // click and may have opened by then.
      if (d.IsLastLevel()) {
        UpgradeDone(*e, d);
      } else {
        ShowPrice(*e, d);
        UpgradeType type = d.upgradeType;
        // The purchase comes before the row's authored calls, so that a machine told of its
        // upgrade by them reads the level just bought.
        if (Button* b = e->upgradeButton.get())
          b->onClick.AddListener([this, type](float) { UpgradeButtonClick(type); }, true);
      }
    }
  for (PanelUIData& tab : panelUIDataList) {
    PanelTypes type = tab.panelTypes;
    if (Button* b = tab.panelOpenButton.get()) b->onClick.AddListener([this, type](float) { PanelButtonAction(type); });
  }
  // Tool levels and the yields that follow them.
  if (_weaponDataSO)
    for (WeaponDataList& w : _weaponDataSO->weaponDataList)
      if (w.weaponType != WeaponType::not_) w.level = std::max(0, Prefs::GetInt(SaveKeys::WeaponLevel(w.weaponType), 0));
  // Needs the upgrade levels loaded above, because Current() picks the value row by level. A node
  // whose upgrade has no data or no current row keeps the yield it had.
  for (StoneAreaDataSO* node : _stoneAreaDataSOList) {
    if (!node) continue;
    const UpgradeDataClass* d = UpgradeDataReturn(node->stoneAreaData.UpgradeType);
    if (const UpgradeValueData* row = d ? d->Current() : nullptr) node->stoneAreaData.addCoinValue = row->weaponDiggingData.dropCount;
  }
  // Sets _panelStatue to false whatever the content held, so the first toggle opens the panel.
  UpgradePanelOpenClose(false);
}

// An upgrade tied to no building is never locked. Otherwise the saved build value must be exactly
// 1; a missing key reads as 0 and locks the row.
bool UpgradeManagerNew::Locked(const UpgradePanelUIClass& e) {
  if (e.objectOpenCloseType == ObjectOpenCloseType::not_) return false;
  return Prefs::GetInt(SaveKeys::BuildType(e.objectOpenCloseType), 0) != 1;
}

void UpgradeManagerNew::LockStatue(UpgradePanelUIClass& e, bool locked) {
  // Locked rows go to the end and unlocked ones to the front. Since each call moves one row,
  // unlocked rows A, B, C handled in that order end up as C, B, A, while locked rows keep their
  // order.
  if (GameObject* row = e.mainPanel.get()) {
    if (locked)
      row->transform().SetAsLastSibling();
    else
      row->transform().SetAsFirstSibling();
  }
  if (Image* overlay = e.upgradeDoneImage.get()) {
    overlay->gameObject()->SetActive(locked);
    // The overlay's first child is shown for a locked row and hidden by UpgradeDone, which is how
    // the two states differ on the same overlay.
    if (overlay->transform()->childCount() > 0) overlay->transform()->GetChild(0)->gameObject()->SetActive(locked);
  }
}

void UpgradeManagerNew::ShowPrice(UpgradePanelUIClass& e, const UpgradeDataClass& d) {
  // The price comes from the next value row but the level text from the current one: at stored
  // level 2 the row reads "Lv 3" and asks the price held in row 3. Without a next row nothing is
  // touched.
  const UpgradeValueData* next = d.Next();
  if (!next) return;
  const UpgradeRequestData& price = next->upgradeRequestData;
  StoneDataList* coin = _stoneDataSO ? _stoneDataSO->StoneDataReturner(price.requestCoinType) : nullptr;
  if (Image* i = e.requestValueImage.get()) {
    i->SetEnabled(true);
    // If the coin type has no data, the icon keeps its earlier sprite while the amount still
    // changes.
    if (coin) i->sprite = coin->stoneImage;
  }
  if (Text* t = e.requestValueText.get()) t->text = std::to_string(price.requestValue);
  if (Image* i = e.upgradeImage.get()) i->sprite = d.upgradeData.upgradeSprite;
  if (Text* t = e.levelText.get()) t->text = LevelText(d.upgradeLevel);
}

// A one-way change: ShowPrice and LockStatue do not bring back the button or the description
// hidden here, so callers check IsLastLevel before choosing how to draw a row.
void UpgradeManagerNew::UpgradeDone(UpgradePanelUIClass& e, const UpgradeDataClass& d) {
  if (Image* i = e.upgradeImage.get()) i->sprite = d.upgradeData.upgradeSprite;
  if (Image* overlay = e.upgradeDoneImage.get()) {
    overlay->gameObject()->SetActive(true);
    if (overlay->transform()->childCount() > 0) overlay->transform()->GetChild(0)->gameObject()->SetActive(false);
  }
  if (Text* t = e.descriptionText.get()) t->gameObject()->SetActive(false);
  if (GameObject* row = e.mainPanel.get()) row->transform().SetAsLastSibling();
  if (Button* b = e.upgradeButton.get()) b->gameObject()->SetActive(false);
  if (Image* i = e.requestValueImage.get()) i->SetEnabled(false);
  if (Text* t = e.requestValueText.get()) t->text.clear();
  if (Text* t = e.levelText.get()) t->text = "MAX";
  e._isDoneStatue = true;
}

// ------------------------------------------------------------------ panel, tabs

void UpgradeManagerNew::UpgradePanelOpenCloseAction(bool statue) { UpgradePanelOpenClose(statue); }

void UpgradeManagerNew::UpgradePanelOpenClose(bool statue) {
  // Recorded before the panel is looked up, so the state and the rows stay current even when no
  // panel is set.
  _panelStatue = statue;
  GameObject* panel = _upgradeUIPanel.get();
  if (statue) {
    // Rows are redrawn at each opening because a building may have been built, or a level changed,
    // since the last time.
    if (_generalUpgradeDataSO)
      for (UpgradeDataClass& d : _generalUpgradeDataSO->upgradeDataList) {
        if (d.enableThisPanel) continue;
        UpgradePanelUIClass* e = UpgradePanelReturn(d.upgradeType);
        if (!e) continue;
        if (d.IsLastLevel()) {
          if (GameObject* row = e->mainPanel.get()) row->transform().SetAsLastSibling();
        } else {
          ShowPrice(*e, d);
          LockStatue(*e, Locked(*e));
        }
      }
    ShowTabRows();
    if (!panel) return;
    // A closing tween still running would switch the panel off when it completes, even though it
    // has just been reopened, so it is killed first.
    Tweens::Kill(panel->transformPtr());
    panel->SetActive(true);
    Tweens::Scale(panel->transformPtr(), 1.0f, 0.4f).SetEase(Ease::OutCubic);
  } else {
    if (!panel) return;
    Tweens::Kill(panel->transformPtr());
    // The panel is switched off only once the shrink has finished; doing it at once would hide the
    // animation.
    Tweens::Scale(panel->transformPtr(), 0.0f, 0.4f).SetEase(Ease::InCubic).OnComplete([panel] { panel->SetActive(false); });
  }
}

void UpgradeManagerNew::PanelToggle() {
  ClickEffect(transform());
  // Goes by the requested state, not by whether the object is active, so a click during the
  // closing animation opens the panel again.
  UpgradePanelOpenClose(!_panelStatue);
}

void UpgradeManagerNew::PanelButtonAction(PanelTypes panelType) {
  // Choosing the open tab again changes nothing. For another tab, the panels are all switched off
  // before the chosen one is switched on, so a type without an entry leaves them all hidden.
  if (panelType == _currentOpenPanel) return;
  _currentOpenPanel = panelType;
  for (PanelUIData& tab : panelUIDataList)
    if (GameObject* p = tab.mainPanel.get()) p->SetActive(false);
  if (PanelUIData* tab = ReturnPanelData(panelType))
    if (GameObject* p = tab->mainPanel.get()) p->SetActive(true);
  ShowTabRows();
}

// The rows of the chosen tab; all of them until a tab is chosen.
void UpgradeManagerNew::ShowTabRows() {
  for (UpgradePanelUIClass& e : upgradePanelUIList)
    if (GameObject* row = e.mainPanel.get())
      row->SetActive(_currentOpenPanel == PanelTypes::not_ || e.panelTypes == _currentOpenPanel);
}

// ------------------------------------------------------------------ buying

void UpgradeManagerNew::Refuse(UpgradePanelUIClass* e) {
  // The flag is shared by the rows: while one button shakes, refusals on the others give no shake
  // either. It is set again when the shake completes.
  if (!flag || !e || !e->upgradeButton) return;
  flag = false;
  Transform* t = e->upgradeButton->transform();
  // Linked to this component because the callback writes to its flag.
  Tweens::ShakeScale(t, 0.3f, 0.2f, 15, 90, true).OnComplete([this] { flag = true; }).SetLink(this);
}

void UpgradeManagerNew::UpgradeButtonClick(UpgradeType upgradeType) {
  UpgradeDataClass* d = UpgradeDataReturn(upgradeType);
  UpgradePanelUIClass* e = UpgradePanelReturn(upgradeType);
  // An unknown upgrade, one left out of the shop or one at its last level ends here without a
  // shake.
  if (!d || d->enableThisPanel || !d->Next()) return;
  // A row whose building is not built yet sells nothing.
  if (e && Locked(*e)) {
    Refuse(e);
    return;
  }
  // Copied before the level goes up. Afterwards Next() is one row further on, and the cost
  // announced below would be that of the following level.
  UpgradeRequestData price = d->Next()->upgradeRequestData;
  CollectDataList* held = _collectDataSO ? _collectDataSO->CoinCountReturner(price.requestCoinType) : nullptr;
  // Holding exactly the price is enough: at a price of 50, 49 coins are refused and 50 are
  // accepted. A coin type with no record is refused as well.
  if (!held || held->coinCount < price.requestValue) {
    Refuse(e);
    return;
  }
  d->upgradeLevel += 1;
  // Sends the level as displayed, which is what the task's requestLevel is compared with: going
  // from stored level 0 to 1 reports 2.
  EventManager::QueryRequestAction(QueryData(TaskType::Not, QueryType::Upgrade, StoneType::not_, ObjectOpenCloseType::not_,
                                             0, WeaponType::not_, d->upgradeLevel + 1, upgradeType));
  Prefs::SetInt(SaveKeys::UpgradeLevel(upgradeType), d->upgradeLevel);
  // The held count is not changed in this method; the coin type and cost go out with the event.
  EventManager::MoneyDropAction(price.requestCoinType, price.requestValue);
  if (upgradeType == UpgradeType::axeUpgrade || upgradeType == UpgradeType::pickaxeUpgrade) WeaponUpgrade(*d);
  if (d->IsLastLevel()) {
    if (e) UpgradeDone(*e, *d);
    return;
  }
  if (e) {
    ShowPrice(*e, *d);
    LockStatue(*e, Locked(*e));
  }
  ClickEffect(transform());
  EventManager::GeneralUpgradeAction(upgradeType);
}

void UpgradeManagerNew::WeaponUpgrade(const UpgradeDataClass& d) {
  WeaponType weapon = ReturnWeaponType(d.upgradeType);
  // The tool level rises by one with each purchase, while the saved value is the upgrade's own
  // level. Start reads that saved value back as the tool level.
  if (_weaponDataSO)
    for (WeaponDataList& w : _weaponDataSO->weaponDataList)
      if (w.weaponType == weapon) w.level += 1;
  Prefs::SetInt(SaveKeys::WeaponLevel(weapon), d.upgradeLevel);
  // Nodes worked with this tool take the yield of the level just reached, so the level must
  // already have been raised by the caller.
  if (const UpgradeValueData* row = d.Current())
    for (StoneAreaDataSO* node : _stoneAreaDataSOList)
      if (node && node->stoneAreaData.weaponType == weapon) node->stoneAreaData.addCoinValue = row->weaponDiggingData.dropCount;
  // Raised last, so listeners find the new tool level and yields in place.
  EventManager::WeaponDataSetAction(weapon);
}

// ------------------------------------------------------------------ lookups

UpgradeManagerNew::UpgradePanelUIClass* UpgradeManagerNew::UpgradePanelReturn(UpgradeType upgradeType) {
  // The first match is returned, which is why Validate reports a second row for the same upgrade.
  // Null means the upgrade has no row, and a purchase can still go through without one.
  for (auto& e : upgradePanelUIList)
    if (e.upgradeType == upgradeType) return &e;
  return nullptr;
}

UpgradeDataClass* UpgradeManagerNew::UpgradeDataReturn(UpgradeType upgradeType) {
  // Null when the asset is not set or holds no such upgrade; callers test for it.
  return _generalUpgradeDataSO ? _generalUpgradeDataSO->DataReturner(upgradeType) : nullptr;
}

UpgradeManagerNew::PanelUIData* UpgradeManagerNew::ReturnPanelData(PanelTypes panelTypes) {
  for (auto& p : panelUIDataList)
    if (p.panelTypes == panelTypes) return &p;
  return nullptr;
}

WeaponType UpgradeManagerNew::ReturnWeaponType(UpgradeType upgradeType) {
  // Anything but the axe upgrade maps to the pickaxe, so the caller must first make sure the type
  // is one of the two tool upgrades, as UpgradeButtonClick does.
  return upgradeType == UpgradeType::axeUpgrade ? WeaponType::axe : WeaponType::pickAxe;
}

}  // namespace tw::game
