/*
 * Carries a pack whose counts and full marks live in the lines of the storage data object, while
 * the helper itself keeps only walking state. Pieces arrive through the add-coin event, which
 * raises a line's count and marks it once capacity is reached; when all lines are marked, the
 * helper heads for the drop zone. Stations unload it through one of two calls, which decide from
 * the marks or from a tally of emptied lines when to walk back. Awake must load the counts before
 * Start compares them with capacity and picks the first destination.
 */
#include "game/workers/HelperControler.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StorageUpgradeDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(HelperControler);

// _generalUpgradeDataSO is not listed, since Start takes it from SOShare.
void HelperControler::Reflect(Fields& f) {
  f("helperID", helperID)("_storageUpgradeDataSO", _storageUpgradeDataSO)("_arrowCreatorArea", _arrowCreatorArea);
  f("_myMainStorage", _myMainStorage)("_mainNav", _mainNav)("_mainCol", _mainCol)("_mainAnim", _mainAnim);
  f("_canDrop", _canDrop)("_canCollect", _canCollect)("moveCount", moveCount)("resetCount", resetCount);
  f("count", count)("count1", count1)("_randomVector", _randomVector)("_arrowDropZonePos", _arrowDropZonePos);
  f("isOnTheWay", isOnTheWay_)("statue", statue);
  f("_loadObj", _loadObj);
  f.Method("FootStep", this, &HelperControler::FootStep);
}

void HelperControler::Validate(ContentIssues& issues) const {
  if (!_storageUpgradeDataSO || _storageUpgradeDataSO->towerStorageDataList.empty())
    issues.Error("_storageUpgradeDataSO", "expected the helper's pack lines");
}

// Loads the saved counts into the data object, reading a negative one as 0. Two helpers pointing
// at the same object would share one pack. The full marks are not saved, so they are cleared here
// and worked out again in Start.
void HelperControler::Awake() {
  _randomVector = Vec3(0, 0, 0);
  if (!_mainNav) _mainNav.reset(GetComponent<NavAgent>());
  if (!_mainCol) _mainCol.reset(GetComponent<Collider>());
  if (!_mainAnim) _mainAnim.reset(GetComponentInChildren<Animator>());
  if (!_storageUpgradeDataSO) return;
  for (auto& line : _storageUpgradeDataSO->towerStorageDataList) {
    line.currentPackCount = std::max(0, Prefs::GetInt(SaveKeys::HelperBackPackCount(helperID, line.coinType), 0));
    line.statue = false;
  }
  ShowLoad();
}

// The subscription lasts only while the helper is enabled, so pieces announced while it is
// disabled are not counted.
void HelperControler::OnEnable() { subs_.Add<&HelperControler::HelperAddCoinAction>(EventManager::OnHelperAddCoinAction, this); }
void HelperControler::OnDisable() { subs_.Clear(); }

int HelperControler::Capacity(const TowerStorageData& line) const { return line.CapacityAt(CurrentUpgradeLevel(line.storageUpgradeType)); }

bool HelperControler::AllFull() const {
  if (!_storageUpgradeDataSO) return false;
  const auto& lines = _storageUpgradeDataSO->towerStorageDataList;
  return std::count_if(lines.begin(), lines.end(), [](const TowerStorageData& l) { return l.statue; }) ==
         static_cast<long>(lines.size());
}

// Tests the marks, not the counts: a line holding 2 of 5 is unmarked and passes as empty here.
bool HelperControler::AllEmpty() const {
  if (!_storageUpgradeDataSO) return true;
  const auto& lines = _storageUpgradeDataSO->towerStorageDataList;
  return std::count_if(lines.begin(), lines.end(), [](const TowerStorageData& l) { return !l.statue; }) ==
         static_cast<long>(lines.size());
}

void HelperControler::SetWalk(bool on) {
  if (Animator* a = _mainAnim.get()) a->SetBool("Walk", on);
}

void HelperControler::WalkTo(Transform* t, const Vec3& offset) {
  NavAgent* n = _mainNav.get();
  if (!n || !t) return;
  // OnTriggerEnter stops the agent at the pad, so it has to be released or the new destination
  // would not move it.
  n->SetStopped(false);
  n->SetDestination(t->position() + offset);
}

void HelperControler::SaveLine(const TowerStorageData& line) {
  Prefs::SetInt(SaveKeys::HelperBackPackCount(helperID, line.coinType), line.currentPackCount);
  ShowLoad();
}

void HelperControler::ShowLoad() {
  Transform* load = _loadObj.get();
  if (!load || !_storageUpgradeDataSO) return;
  bool any = false;
  for (const auto& line : _storageUpgradeDataSO->towerStorageDataList) any = any || line.currentPackCount > 0;
  load->gameObject()->SetActive(any);
}

// Looks the player up by tag only while the cached reference is empty, and returns false if none
// is found.
bool HelperControler::PlayerNear() {
  static constexpr float kHearing = 12;
  if (!player_)
    if (GameObject* p = World::Current()->FindWithTag(Constants::Tags::Player)) player_ = p->transformPtr();
  Transform* player = player_.get();
  return player && Distance(player->position(), transform()->position()) <= kHearing;
}

void HelperControler::FootStep() {
  if (PlayerNear()) EventManager::SoundPlayAction(SoundType::footStepGrass);
}

// Holds Update back for one second, so the walk animation begun in Start is not switched off at
// once by a short remaining distance.
Sequence HelperControler::ArmStatue() {
  co_await Wait(1);
  statue = true;
}

void HelperControler::Start() {
  if (SOShare* s = SOShare::Find()) _generalUpgradeDataSO = s->generalUpgradeDataSO;
  statue = false;
  StartSequence(ArmStatue());
  SetWalk(true);
  moveCount = 0;
  // Capacity follows the current upgrade level: 5 saved pieces fill a line of 5, but not one that
  // holds 8.
  if (_storageUpgradeDataSO)
    for (auto& line : _storageUpgradeDataSO->towerStorageDataList)
      if (line.currentPackCount >= Capacity(line)) {
        line.statue = true;
        ++moveCount;
      }
  const int lines = _storageUpgradeDataSO ? static_cast<int>(_storageUpgradeDataSO->towerStorageDataList.size()) : 0;
  Storage* s = _myMainStorage.get();
  if (lines > 0 && moveCount == lines) {
    isOnTheWay_ = true;
    WalkTo(_arrowDropZonePos.get());
    moveCount = 0;
  } else if (s) {
    WalkTo(s->_collectMoneyPos.get(), _randomVector);
  }
  _canDrop = false;
}

// The event reaches every enabled helper, so the id picks the one meant. Each call adds one piece
// whatever the value passed. With a capacity of 3, the third piece marks the line, but the helper
// stays until the other lines are marked too.
void HelperControler::HelperAddCoinAction(StoneType coinType, int /*addValue*/, int id) {
  if (id != helperID || !_storageUpgradeDataSO) return;
  TowerStorageData* line = _storageUpgradeDataSO->DataFor(coinType);
  if (!line) return;
  ++line->currentPackCount;
  SaveLine(*line);
  if (line->currentPackCount >= Capacity(*line)) {
    ++moveCount;
    line->statue = true;
    // The marks decide the departure here; moveCount decides only in Start.
    if (AllFull()) {
      isOnTheWay_ = true;
      moveCount = 0;
      SetWalk(true);
      WalkTo(_arrowDropZonePos.get());
    }
  }
}

// For a station that has already lowered the counts. A full line keeps its mark until it reaches
// 0, so the helper stays while any marked line still holds pieces.
void HelperControler::DropMoneyAction() {
  if (!_storageUpgradeDataSO) return;
  if (PlayerNear()) EventManager::SoundPlayAction(SoundType::dropCoin);
  for (auto& line : _storageUpgradeDataSO->towerStorageDataList) {
    if (line.currentPackCount <= 0) line.statue = false;
    // The workshop lowered the count itself; keep the saved load in step at once.
    SaveLine(line);
  }
  if (AllEmpty()) {
    SetWalk(true);
    if (Storage* s = _myMainStorage.get()) WalkTo(s->_collectMoneyPos.get(), _randomVector);
  }
}

// Unlike DropMoneyAction, this subtracts the pieces itself and drops the mark at the first
// unloading. The return depends on resetCount: with two lines, the first one emptied makes it 1,
// the second makes it 2, and the helper leaves.
void HelperControler::MoneyDropAction(StoneType dropStoneType, int dropValue) {
  if (!_storageUpgradeDataSO) return;
  TowerStorageData* line = _storageUpgradeDataSO->DataFor(dropStoneType);
  if (!line) return;
  line->statue = false;
  line->currentPackCount -= dropValue;
  if (PlayerNear()) EventManager::SoundPlayAction(SoundType::dropCoin);
  SaveLine(*line);
  if (line->currentPackCount <= 0) {
    ++resetCount;
    if (resetCount >= static_cast<int>(_storageUpgradeDataSO->towerStorageDataList.size())) {
      resetCount = 0;
      if (Storage* s = _myMainStorage.get()) WalkTo(s->_collectMoneyPos.get(), _randomVector);
      SetWalk(true);
    }
  }
}

// Sends the helper back whatever it still carries. Clearing the tally keeps a half-finished
// unloading from counting towards the next one.
void HelperControler::MoveToTakeCoin() {
  resetCount = 0;
  if (Storage* s = _myMainStorage.get()) WalkTo(s->_collectMoneyPos.get(), _randomVector);
  SetWalk(true);
}

void HelperControler::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::TowerUpgradeArea)) return;
  _canDrop = true;
  if (NavAgent* n = _mainNav.get()) n->SetStopped(true);
}

void HelperControler::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag(Constants::Tags::TowerUpgradeArea)) _canDrop = false;
}

void HelperControler::Update() {
  if (!statue) return;
  NavAgent* n = _mainNav.get();
  if (n && n->remainingDistance() < 1.f) SetWalk(false);
}

}  // namespace tw::game
