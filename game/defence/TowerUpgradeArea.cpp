/*
 * Turns carried pieces into a tower's rise. Start prepares the texts and restores the saved
 * counts; after that, entering the trigger starts PlayerPayment or HelperPayment, and both pay
 * through PayPiece. When the last open cost is filled, PayPiece calls UpgradeTheTower, which
 * raises the events and then sets the pad up for whatever state the tower has by then. The current
 * cost row, _dropedMoney and upgradeText share one index, and build counts the paid entries, so
 * all of them must be renewed together when the state changes. The payment loops are not stopped
 * from outside: they end when they see playerInside or helperInside cleared, or the last state
 * reached.
 */
#include "game/defence/TowerUpgradeArea.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/IHelperActions.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/QueryData.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/TowerDataSO.h"
#include "game/presentation/UIOpenClose.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TowerUpgradeArea);

namespace {
using Tags = Constants::Tags;

// A null helper, a missing pack and a pack without a slot of this type all give 0, so the caller
// can compare the result directly.
int HelperCarries(IHelperActions* h, StoneType type) {
  StorageUpgradeDataSO* pack = h ? h->storageUpgradeDataSO() : nullptr;
  if (!pack) return 0;
  for (auto& slot : pack->towerStorageDataList)
    if (slot.coinType == type) return slot.currentPackCount;
  return 0;
}

// The icon image under a cost text.
Image* IconOf(Text* t) {
  if (!t || t->transform()->childCount() == 0) return nullptr;
  return t->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
}
}  // namespace

void TowerUpgradeArea::Reflect(Fields& f) {
  f("_towerDataSO", _towerDataSO)("BuildAreaCost", BuildAreaCost)("_openObjectStatue", _openObjectStatue);
  f("_colliderForUI", _colliderForUI)("_stoneDropAreas", _stoneDropAreas)("_stoneDataSO", _stoneDataSO);
  f("_collectData", _collectData)("_mainDataSO", _mainDataSO)("_uiTransform", _uiTransform)("_mainCol", _mainCol);
  f("upgradeText", upgradeText)("_whiteMesh", _whiteMesh)("colliderForUIOpenClose", colliderForUIOpenClose);
  f("_uiOpenClose", _uiOpenClose)("_dropedMoney", _dropedMoney)("build", build)("playerInside", playerInside);
  f("helperInside", helperInside)("_playerMoneyDropSpeed", _playerMoneyDropSpeed)("_return", _return)("flag", flag);
  f.Method("ShowAreaForTask", this, &TowerUpgradeArea::ShowAreaForTask);
}

void TowerUpgradeArea::Validate(ContentIssues& issues) const {
  if (!_towerDataSO) {
    issues.Error("_towerDataSO", "an upgrade pad needs its tower's data");
    return;
  }
  // A rise and a reset also read the row above the current state: one row per tower state.
  size_t states = _towerDataSO->towerStatesList.size();
  if (BuildAreaCost.size() < states)
    issues.Error("BuildAreaCost", "expected one cost row per tower state (" + std::to_string(states) + "), got " +
                                      std::to_string(BuildAreaCost.size()));
  // The last state's row is skipped because nothing rises from it: with 4 states and 4 rows, rows
  // 0 to 2 are checked. Adding 1 to r, rather than taking 1 from the unsigned minimum, keeps an
  // empty table from wrapping round.
  for (size_t r = 0; r + 1 < std::min(states, BuildAreaCost.size()); ++r) {
    std::string at = "BuildAreaCost[" + std::to_string(r) + "].upgradeValues";
    if (BuildAreaCost[r].upgradeValues.empty()) issues.Error(at, "a state that can rise needs at least one cost");
    for (size_t i = 0; i < BuildAreaCost[r].upgradeValues.size(); ++i)
      if (BuildAreaCost[r].upgradeValues[i].areaCost <= 0)
        issues.Error(at + "[" + std::to_string(i) + "].areaCost", "expected a cost above 0");
  }
}

int TowerUpgradeArea::State() const { return _towerDataSO ? _towerDataSO->towerState : 0; }

bool TowerUpgradeArea::AtLastState() const {
  // With 4 states, state 3 gives 4 <= 4 and is the last; state 2 gives 4 <= 3 and is not. A pad
  // without data counts as finished, which keeps the payment loops from running.
  return !_towerDataSO || static_cast<int>(_towerDataSO->towerStatesList.size()) <= State() + 1;
}

BuildAreaData* TowerUpgradeArea::Row(int state) {
  if (state < 0 || state >= static_cast<int>(BuildAreaCost.size())) return nullptr;
  return &BuildAreaCost[static_cast<size_t>(state)];
}

// Gives 0 when the state has no row, so a loop bounded by this count may use Row(State()) without
// a null check.
int TowerUpgradeArea::EntryCount() const {
  int s = State();
  if (s < 0 || s >= static_cast<int>(BuildAreaCost.size())) return 0;
  return static_cast<int>(BuildAreaCost[static_cast<size_t>(s)].upgradeValues.size());
}

void TowerUpgradeArea::Awake() {
  _mainCol = GetComponent<Collider>();
  if (Canvas* c = gameObject()->GetComponentInChildren<Canvas>(true); c && c->transform()->childCount() > 0)
    _uiTransform = c->transform()->GetChild(0);
}

void TowerUpgradeArea::OnEnable() {
  subs_.Add<&TowerUpgradeArea::TowerUpgradeSetAction>(EventManager::OnTowerUpgradeSetAction, this);
  subs_.Add<&TowerUpgradeArea::TowerUpgradeStatueAction>(EventManager::OnTowerUpgradeStatueAction, this);
}

void TowerUpgradeArea::OnDisable() { subs_.Clear(); }

void TowerUpgradeArea::FindWhiteMesh() {
  if (Transform* w = transform()->Find("whiteMesh")) _whiteMesh = w->gameObject();
}

void TowerUpgradeArea::Start() {
  if (AtLastState()) {
    if (Transform* p = _uiTransform.get()) p->gameObject()->SetActive(false);
    FindWhiteMesh();
    gameObject()->SetActive(false);
    return;
  }
  FindWhiteMesh();
  if (_colliderForUI) {
    Vec3 at = _whiteMesh ? _whiteMesh->transform().position() : transform()->position();
    GameObject* ui = Instantiate(_colliderForUI, at, Quat(1, 0, 0, 0));
    colliderForUIOpenClose = ui;
    if (UIOpenClose* oc = ui->GetComponent<UIOpenClose>()) {
      _uiOpenClose = oc;
      oc->_uiTransform = _uiTransform;
      oc->_statue = true;
    }
  }
  // Entry i of a row is shown in text i, so the list must be filled before RestorePayments writes
  // the first counts.
  upgradeText.clear();
  for (Text* t : gameObject()->GetComponentsInChildren<Text>(true)) upgradeText.emplace_back(t);
  // Saved part-payments come back before the pad can take a piece.
  RestorePayments();
}

void TowerUpgradeArea::RestorePayments() {
  BuildAreaData* row = Row(State());
  _dropedMoney.assign(static_cast<size_t>(EntryCount()), 0);
  build = 0;
  if (!row || !_towerDataSO) return;
  for (size_t i = 0; i < row->upgradeValues.size(); ++i) {
    UpgradeValues& e = row->upgradeValues[i];
    // The key is made of type, state and tower, not of the entry's index, so each entry of a row
    // needs a type of its own.
    _dropedMoney[i] = Prefs::GetInt(SaveKeys::CoinDropCount(e.stoneType, State(), _towerDataSO->towerID), 0);
    // The paid flag is worked out afresh from the saved count: at a cost of 20, a saved 20 is paid
    // and a saved 19 is not.
    e.statue = _dropedMoney[i] >= e.areaCost;
    if (e.statue) build += 1;
    SetUpEntry(i);
  }
  // Everything was already paid (the save ended between the last piece and the rise).
  if (build >= EntryCount() && EntryCount() > 0) UpgradeTheTower(_towerDataSO->towerID);
}

void TowerUpgradeArea::SetUpEntry(size_t i) {
  BuildAreaData* row = Row(State());
  if (!row || i >= row->upgradeValues.size() || i >= upgradeText.size() || !upgradeText[i]) return;
  UpgradeValues& e = row->upgradeValues[i];
  if (Image* icon = IconOf(upgradeText[i].get())) {
    // ClearTexts disables the icon, so it must be enabled again when the next state is shown.
    icon->gameObject()->SetActive(true);
    icon->SetEnabled(true);
    // Searches from the back, so the last of several records with the same type supplies the icon.
    if (_stoneDataSO)
      for (auto it = _stoneDataSO->StoneDataLists.rbegin(); it != _stoneDataSO->StoneDataLists.rend(); ++it)
        if (it->stoneType == e.stoneType) {
          icon->sprite = it->stoneImage;
          break;
        }
  }
  ShowPaid(i);
}

void TowerUpgradeArea::ShowPaid(size_t i) {
  BuildAreaData* row = Row(State());
  if (!row || i >= row->upgradeValues.size() || i >= upgradeText.size() || !upgradeText[i]) return;
  int paid = i < _dropedMoney.size() ? _dropedMoney[i] : 0;
  upgradeText[i]->text = std::to_string(paid) + "/" + std::to_string(row->upgradeValues[i].areaCost);
}

// Blanks every text, not just those in use, because the next row may be shorter: with 3 texts and
// 2 entries, the third stays empty.
void TowerUpgradeArea::ClearTexts() {
  for (auto& t : upgradeText) {
    if (!t) continue;
    t->text = "";
    if (Image* icon = IconOf(t.get())) icon->SetEnabled(false);
  }
}

Vec3 TowerUpgradeArea::DropPoint() const {
  if (_stoneDropAreas.empty()) return transform()->position();
  const auto& pick = _stoneDropAreas[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(_stoneDropAreas.size())))];
  return pick ? pick->position() : transform()->position();
}

void TowerUpgradeArea::Pulse() {
  // Pieces can come every 0.025 s while a punch lasts 0.35 s, so new punches are dropped until the
  // running one completes.
  if (!flag) return;
  flag = false;
  Tweens::PunchScale(transform(), Vec3(0.1f), 0.35f, 10, 1).SetLink(this).OnComplete([this] { flag = true; });
}

// Callers must skip entries that are already paid: another piece into a full entry would add to
// build a second time and could raise the tower too early.
bool TowerUpgradeArea::PayPiece(size_t i, Vec3 from, IHelperActions* helper) {
  BuildAreaData* row = Row(State());
  if (!row || i >= row->upgradeValues.size() || !_towerDataSO) return false;
  if (_dropedMoney.size() < row->upgradeValues.size()) _dropedMoney.resize(row->upgradeValues.size(), 0);
  UpgradeValues& e = row->upgradeValues[i];
  StoneDataList* kind = _stoneDataSO ? _stoneDataSO->StoneDataReturner(e.stoneType) : nullptr;
  // The flying piece is only for show. The payment below counts at once, with or without it, and
  // does not wait for the landing.
  if (kind && kind->stonePiece) {
    GameObject* piece = Instantiate(kind->stonePiece, from, Quat(1, 0, 0, 0));
    ObjectRef<GameObject> ref(piece);
    Tweens::Jump(piece->transformPtr(), DropPoint(), 1, 1, 0.4f).OnComplete([ref] {
      if (GameObject* p = ref.get()) Destroy(p);
    });
  }
  _dropedMoney[i] += 1;
  Prefs::SetInt(SaveKeys::CoinDropCount(e.stoneType, State(), _towerDataSO->towerID), _dropedMoney[i]);
  ShowPaid(i);
  if (helper)
    helper->MoneyDropAction(e.stoneType, 1);
  else
    EventManager::MoneyDropAction(e.stoneType, 1);
  Pulse();
  // At a cost of 5 the fifth piece gets past this line and marks the entry paid. In a row of two
  // entries, build must then reach 2 before the tower rises.
  if (_dropedMoney[i] < e.areaCost) return false;
  e.statue = true;
  build += 1;
  if (build < EntryCount()) return false;
  UpgradeTheTower(_towerDataSO->towerID);
  return true;
}

void TowerUpgradeArea::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  // The playerInside test keeps a second enter event from starting another payment loop beside the
  // first.
  if (g->CompareTag(Tags::Player) && !playerInside) {
    playerInside = true;
    player_ = g->transformPtr();
    StopSequence(speedUp_);
    speedUp_ = StartSequence(SpeedUp());
    StartSequence(PlayerPayment());
  } else if (g->CompareTag(Tags::Helper)) {
    helperInside = true;
    StartSequence(HelperPayment(ObjectRef<GameObject>(g)));
    StartSequence(HelperTimer());
  }
}

void TowerUpgradeArea::OnTriggerExit(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::Player) && playerInside) {
    playerInside = false;
    StopSequence(speedUp_);
  } else if (g->CompareTag(Tags::Helper)) {
    helperInside = false;
  }
}

Sequence TowerUpgradeArea::SpeedUp() {
  _playerMoneyDropSpeed = 0.1f;
  co_await Wait(3);
  // A rise clears playerInside without stopping this timer, so the flag is checked again before
  // the pace goes from 0.1 s to 0.025 s a pass.
  if (playerInside) _playerMoneyDropSpeed = 0.025f;
}

// Gives the helper three seconds on the pad before HelperPayment may send it away.
Sequence TowerUpgradeArea::HelperTimer() {
  _return = false;
  co_await Wait(3);
  _return = true;
}

// Each pass pays at most one piece into each open entry the player holds something for. A rise
// clears playerInside, so the loop ends after that pass and the player must enter again to go on
// paying.
Sequence TowerUpgradeArea::PlayerPayment() {
  for (;;) {
    if (!playerInside || AtLastState()) co_return;
    // The count is read again each step: a rise in the middle of the pass changes the list.
    for (size_t i = 0; static_cast<int>(i) < EntryCount(); ++i) {
      UpgradeValues& e = Row(State())->upgradeValues[i];
      CollectDataList* held = _collectData ? _collectData->CoinCountReturner(e.stoneType) : nullptr;
      if (!held || held->coinCount < 1 || e.statue) continue;
      Vec3 from = (player_ ? player_->position() : transform()->position()) + Vec3(0, 0.6f, 0);
      // At the last state the pass must stop here, or it would go on into that state's own row.
      if (PayPiece(i, from, nullptr) && AtLastState()) co_return;
    }
    if (!playerInside) co_return;
    co_await Wait(_playerMoneyDropSpeed);
  }
}

Sequence TowerUpgradeArea::HelperPayment(ObjectRef<GameObject> helper) {
  for (;;) {
    if (!helperInside || AtLastState()) co_return;
    // Looked up again on each pass, since the helper may be gone after the wait.
    GameObject* g = helper.get();
    IHelperActions* h = g ? g->GetComponentInParent<IHelperActions>() : nullptr;
    if (!h) co_return;
    for (size_t i = 0; static_cast<int>(i) < EntryCount(); ++i) {
      UpgradeValues& e = Row(State())->upgradeValues[i];
      if (HelperCarries(h, e.stoneType) >= 1 && !e.statue) {
        if (PayPiece(i, g->transform().position() + Vec3(0, 0.6f, 0), h) && AtLastState()) co_return;
      } else if (_return) {
        // Reached when the time is up and this entry is paid or the helper carries none of its
        // type. Clearing _return sends the helper off just once; clearing helperInside ends the
        // loop after this pass.
        _return = false;
        helperInside = false;
        h->MoveToTakeCoin();
      }
    }
    if (!helperInside) co_return;
    co_await Wait(0.1);
  }
}

// Needs _towerDataSO, which both callers here have tested.
void TowerUpgradeArea::UpgradeTheTower(int towerID) {
  playerInside = false;
  TowerDataSO* d = _towerDataSO;
  int count = static_cast<int>(d->towerStatesList.size());
  int state = d->towerState;
  // Worked out before the event, while the old state still stands: with 4 states, state 2 gives 4
  // == 4, so this rise is the final one.
  bool reachesLast = count == state + 2;
  if (!reachesLast) {
    // Left in place, the full counts would make RestorePayments raise the tower at once if it ever
    // started again at this state.
    ResetRow(state);
    ResetRow(state + 1);
  }
  // Saved before the event, so a TowerUpgradeSetAction raised in answer to it already returns
  // early.
  if (reachesLast) Prefs::SetInt(SaveKeys::TowerIsMax(towerID), 1);
  EventManager::TowerUpgradeAction(towerID);
  EventManager::QueryRequestAction(QueryData(TaskType::Not, QueryType::Upgrade, StoneType::not_,
                                             ObjectOpenCloseType::not_, towerID, WeaponType::not_,
                                             d->towerState + 1, UpgradeType::towerUpgrade));
  build = 0;
  if (_openObjectStatue && AtLastState()) {
    Prefs::SetInt(SaveKeys::TowerIsMax(towerID), 1);
    EventManager::ChildTowerOpenAction();
    gameObject()->SetActive(false);
    return;
  }
  if (!AtLastState()) {
    // From here State() is read anew. The counts must be zeroed before SetUpEntry prints them, or
    // the new costs would show the old payments.
    _dropedMoney.assign(static_cast<size_t>(EntryCount()), 0);
    if (BuildAreaData* row = Row(State()))
      for (auto& e : row->upgradeValues) e.statue = false;
    ClearTexts();
    for (size_t i = 0; static_cast<int>(i) < EntryCount(); ++i) SetUpEntry(i);
    return;
  }
  gameObject()->SetActive(false);
  Prefs::SetInt(SaveKeys::TowerIsMax(towerID), 1);
}

// Not paid, and nothing saved towards rising from `state`.
void TowerUpgradeArea::ResetRow(int state) {
  // A state past the table has no row and is skipped, so callers may pass state + 1 freely. build
  // and _dropedMoney are left to the caller.
  BuildAreaData* row = Row(state);
  if (!row || !_towerDataSO) return;
  for (auto& e : row->upgradeValues) {
    e.statue = false;
    Prefs::SetInt(SaveKeys::CoinDropCount(e.stoneType, state, _towerDataSO->towerID), 0);
  }
}

// Drops all progress towards the next state, saved and in memory, unless the tower is marked as
// finished.
void TowerUpgradeArea::TowerUpgradeSetAction(int towerID) {
  if (!_towerDataSO || towerID != _towerDataSO->towerID) return;
  if (Prefs::GetInt(SaveKeys::TowerIsMax(towerID), 0) == 1) return;
  ResetRow(State());
  ResetRow(State() + 1);
  build = 0;
  _dropedMoney.assign(static_cast<size_t>(EntryCount()), 0);
  if (State() > 0) ClearTexts();
  for (size_t i = 0; static_cast<int>(i) < EntryCount(); ++i) SetUpEntry(i);
}

void TowerUpgradeArea::TowerUpgradeStatueAction(bool statue, int towerID) {
  // Tower ID 0 addresses every pad.
  if (!_towerDataSO || (towerID != 0 && towerID != _towerDataSO->towerID)) return;
  // Ends the player's payment now instead of after the half second that ShowLater waits.
  if (!statue && playerInside) playerInside = false;
  StartSequence(ShowLater(statue));
}

Sequence TowerUpgradeArea::ShowLater(bool statue) {
  co_await Wait(0.5);
  GameObject* trigger = colliderForUIOpenClose.get();
  // Without a cloned trigger the UI is hidden whatever statue says.
  if (!trigger) {
    if (Transform* p = _uiTransform.get()) p->gameObject()->SetActive(false);
    co_return;
  }
  if (Collider* c = trigger->GetComponent<Collider>()) c->SetEnabled(statue);
  if (UIOpenClose* oc = _uiOpenClose.get()) oc->_statue = statue;
  if (Collider* c = _mainCol.get()) c->SetEnabled(statue);
  if (Transform* p = _uiTransform.get()) p->gameObject()->SetActive(statue);
  if (GameObject* w = _whiteMesh.get()) w->SetActive(statue);
}

void TowerUpgradeArea::ShowAreaForTask(bool statue) {
  if (UIOpenClose* oc = _uiOpenClose.get()) oc->TaskUIOpenClose(statue);
}

}  // namespace tw::game
