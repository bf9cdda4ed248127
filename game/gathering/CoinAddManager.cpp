/*
 * Loads the saved resource counters, shows them in HUD rows and applies gain and hand-over events
 * to them. Both event handlers go through Change, which limits the amount and then updates
 * counter, pack fill, row and saved value together; afterwards the handler sends out a query and
 * an effect. Awake has to run before Start, because it binds the rows to their widgets and fills
 * the counters that Start displays.
 */
#include "game/gathering/CoinAddManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/QueryData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"
#include "game/frame/StoneData.h"
#include "game/presentation/InteractionData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(CoinAddManager);

void CoinAddManager::Reflect(Fields& f) {
  f("_mainBackPackDataSO", _mainBackPackDataSO)("_collectData", _collectData)("_stoneData", _stoneData);
  f("_mainDataSO", _mainDataSO)("_soSharer", _soSharer)("_parentUI", _parentUI);
  f("stoneTypesForTexts", stoneTypesForTexts);
  f.Method("AddCoinAction", this, &CoinAddManager::AddCoinAction);
  f.Method("MoneyDropAction", this, &CoinAddManager::MoneyDropAction);
}

void CoinAddManager::Validate(ContentIssues& issues) const {
  if (!_mainBackPackDataSO) issues.Error("_mainBackPackDataSO", "the wallet needs the player's backpack asset");
  if (!_parentUI) issues.Error("_parentUI", "the wallet needs the HUD list its rows live in");
  else if (_parentUI->childCount() < static_cast<int>(stoneTypesForTexts.size()))
    issues.Error("_parentUI", "expected a HUD row per entry of stoneTypesForTexts (" +
                                  std::to_string(stoneTypesForTexts.size()) + "), got " +
                                  std::to_string(_parentUI->childCount()));
}

void CoinAddManager::Awake() {
  if (Transform* list = _parentUI.get()) {
    // Every row is hidden first, so that children beyond the configured entries stay hidden. With
    // five children and three entries, rows 0 to 2 come back on and rows 3 and 4 remain off.
    for (int i = 0; i < list->childCount(); ++i) list->GetChild(i)->gameObject()->SetActive(false);
    for (size_t i = 0; i < stoneTypesForTexts.size() && static_cast<int>(i) < list->childCount(); ++i) {
      GameObject* row = list->GetChild(static_cast<int>(i))->gameObject();
      row->SetActive(true);
      // Entries are matched to rows by child index only here. Change later reorders the children,
      // so everything after this has to use the stored references and not the index.
      stoneTypesForTexts[i].coinImage = row->GetComponent<Image>();
      if (row->transform().childCount() > 0)
        stoneTypesForTexts[i].counterText = row->transform().GetChild(0)->gameObject()->GetComponent<Text>();
    }
  }
  _soSharer = SOShare::Find();
  if (SOShare* s = _soSharer.get()) {
    _stoneData = s->mainStoneData;
    _collectData = s->mainCollectData;
    if (!_mainBackPackDataSO) _mainBackPackDataSO = s->mainbackPackDataSO;
    if (!_mainDataSO) _mainDataSO = s->mainDataSO;
  }
  if (_collectData)
    for (CollectDataList& r : _collectData->CollectDataListt) {
      // The saved value replaces whatever count the asset held.
      r.coinCount = ReadSavedCounter(SaveKeys::Coin(r.stoneType));
    }
  // The pack fill is rebuilt from the counters, not loaded. Gold takes no room, so 3 azure, 4
  // amatis and 50 gold give a fill of 7. The sum is kept in 64 bits because several large counters
  // together could overflow an int; the result is capped when stored.
  int64_t fill = 0;
  for (StoneTypesForText& row : stoneTypesForTexts)
    if (row.coinImage) row.position = row.coinImage->transform()->position();
  if (_collectData)
    for (const CollectDataList& r : _collectData->CollectDataListt)
      if (r.stoneType != StoneType::gold) fill += r.coinCount;
  if (_mainBackPackDataSO && !_mainBackPackDataSO->backPackDataList.empty())
    _mainBackPackDataSO->backPackDataList.front().currentPackValue =
        static_cast<int>(std::min<int64_t>(fill, std::numeric_limits<int>::max()));
}

void CoinAddManager::OnEnable() {
  subs_.Add<&CoinAddManager::AddCoinAction>(EventManager::OnAddCoinAction, this);
  subs_.Add<&CoinAddManager::MoneyDropAction>(EventManager::OnMoneyDropAction, this);
  subs_.Add<&CoinAddManager::TowerTransitionAction>(EventManager::OnTowerTransitionAction, this);
}

void CoinAddManager::OnDisable() { subs_.Clear(); }

void CoinAddManager::Start() {
  for (StoneTypesForText& row : stoneTypesForTexts) {
    // The first display does not pulse, since nothing was gained.
    ShowCount(row, CoinCount(row.stoneType), false);
    StoneDataList* entry = _stoneData ? _stoneData->StoneDataReturner(row.stoneType) : nullptr;
    if (row.coinImage && entry) row.coinImage->sprite = entry->stoneImage;
  }
}

void CoinAddManager::Update() {
  // Developer key: plenty of every resource.
  if (!world().developerMode || !Input::KeyPressedThisFrame("a") || !_collectData) return;
  std::vector<StoneType> types;
  // Starts at 1, so the first entry of the list gets nothing. Each unit is sent as its own event
  // and takes the same path as a real gain: with three entries, two types get 500 each through
  // 1000 events.
  for (size_t i = 1; i < _collectData->CollectDataListt.size(); ++i)
    types.push_back(_collectData->CollectDataListt[i].stoneType);
  for (int n = 0; n < 500; ++n)
    for (StoneType t : types) EventManager::AddCoinAction(t, 1);
}

// A type without a record counts as 0, so a caller cannot tell it from an empty counter.
int CoinAddManager::CoinCount(StoneType type) const {
  if (!_collectData) return 0;
  const CollectDataList* r = _collectData->CoinCountReturner(type);
  return r ? r->coinCount : 0;
}

int CoinAddManager::PackFill() const {
  if (!_mainBackPackDataSO || _mainBackPackDataSO->backPackDataList.empty()) return 0;
  return _mainBackPackDataSO->backPackDataList.front().currentPackValue;
}

int CoinAddManager::PackCapacity() const { return _mainBackPackDataSO ? _mainBackPackDataSO->ReturnMaxCapacity() : 0; }

// Returns the first match as a pointer into the vector, which stays valid only while
// stoneTypesForTexts is not resized. Null means that the type has no HUD row, and callers must
// allow for that.
StoneTypesForText* CoinAddManager::RowFor(StoneType type) {
  for (StoneTypesForText& r : stoneTypesForTexts)
    if (r.stoneType == type) return &r;
  return nullptr;
}

void CoinAddManager::ShowCount(StoneTypesForText& row, int count, bool pulse) {
  Text* text = row.counterText.get();
  if (!text) return;
  text->text = std::to_string(count);
  if (!pulse) return;
  Transform* t = text->transform();
  // Gains can arrive faster than the 0.3 s pulse lasts. Stopping the running tween and resetting
  // the scale to 1 makes every pulse start from the same size.
  Tweens::Kill(t);
  t->SetLocalScale(Vec3(1));
  // The text may be destroyed before the growing half ends, so the callback holds a reference and
  // checks it before shrinking the text back.
  ObjectRef<Transform> ref(t);
  Tweens::Scale(t, 1.3f, 0.15f).OnComplete([ref] {
    if (Transform* tt = ref.get()) Tweens::Scale(tt, 1.0f, 0.15f);
  });
}

// Applies a signed change, positive for a gain and negative for a hand-over. An unknown type is
// logged and leaves counter, pack and saved value untouched.
void CoinAddManager::Change(StoneType type, int delta) {
  CollectDataList* rec = _collectData ? _collectData->CoinCountReturner(type) : nullptr;
  if (!rec) {
    log::warn("the wallet has no counter for '{}'; change of {} ignored", Name(type), delta);
    return;
  }
  // The sum is widened to 64 bits before the comparison, because adding in int could overflow
  // before either limit is noticed.
  if (static_cast<int64_t>(rec->coinCount) + delta < 0) {
    log::warn("handing over {} '{}' with only {} held; handing over {}", -static_cast<int64_t>(delta), Name(type),
              rec->coinCount, rec->coinCount);
  } else if (static_cast<int64_t>(rec->coinCount) + delta > kMaxSavedCounter) {
    log::warn("'{}' is at its most ({}); {} more are not counted", Name(type), kMaxSavedCounter,
              static_cast<int64_t>(rec->coinCount) + delta - kMaxSavedCounter);
  }
  // From here on delta is the change that really takes place, not the one asked for. Handing over
  // 5 with 3 held turns -5 into -3, as the warning announces, so the pack fill and the counter
  // move by the same amount.
  delta = AddToCounter(rec->coinCount, delta) - rec->coinCount;
  StoneTypesForText* row = RowFor(type);
  // Moves the row of the latest change to the front of the HUD list.
  if (row && row->coinImage) row->coinImage->transform()->SetAsFirstSibling();
  // Leaves gold out just as Awake does; otherwise the running fill would differ from the one
  // rebuilt at the next load.
  if (type != StoneType::gold && _mainBackPackDataSO && !_mainBackPackDataSO->backPackDataList.empty())
    _mainBackPackDataSO->backPackDataList.front().currentPackValue += delta;
  rec->coinCount += delta;
  if (row) ShowCount(*row, rec->coinCount, true);
  Prefs::SetInt(SaveKeys::Coin(type), rec->coinCount);
}

void CoinAddManager::AddCoinAction(StoneType stoneType, int addCoinValue) {
  Change(stoneType, addCoinValue);
  // Sent after Change, so a listener that reads the counter sees the new value.
  EventManager::QueryRequestAction(QueryData(TaskType::Not, QueryType::Count, stoneType, ObjectOpenCloseType::not_, 0,
                                             WeaponType::not_, 0, UpgradeType::not_));
  InteractionEvent::InteractionPlayAction(
      InteractionData{EffectType::coinAdd, nullptr, Color::White(), false, true, true});
}

void CoinAddManager::MoneyDropAction(StoneType stoneType, int value) {
  // The event carries the amount handed over as a positive number, hence the sign change.
  Change(stoneType, -value);
  InteractionEvent::InteractionPlayAction(
      InteractionData{EffectType::coinDrop, nullptr, Color::White(), false, true, true});
  EventManager::QueryRequestAction(QueryData(TaskType::Not, QueryType::dropCount, stoneType,
                                             ObjectOpenCloseType::not_, 0, WeaponType::not_, 0, UpgradeType::not_));
}

// The tower number is not used; any transition starts the same delayed sequence.
void CoinAddManager::TowerTransitionAction(int) { StartSequence(ShowLaterLevelRows()); }

Sequence CoinAddManager::ShowLaterLevelRows() {
  co_await Wait(1.0);
  // Both rows end up shown whatever the level; the level only decides whether it is asked.
  for (StoneType t : {StoneType::azure, StoneType::amatis})
    if (StoneTypesForText* row = RowFor(t); row && row->coinImage) row->coinImage->gameObject()->SetActive(true);
}

}  // namespace tw::game
