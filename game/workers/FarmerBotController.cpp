/*
 * Runs a worker that digs at the nearest grown area until its pack is full, then empties it into
 * the house's storage and goes out again. Three endless sequences wait on shared flags: _search
 * asks for an area, _canFarmNow means the bot stands at one, _moveToDropCoinArea marks a walk to
 * storage and _dropCoin means it is in the drop zone. Update turns arrival into digging, the
 * triggers follow the zones, and DiggingAction raises the event for a stroke. The pack grows in
 * CollectTheCoinAction and shrinks in UnloadLoop, and both save it.
 */
#include "game/workers/FarmerBotController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/Constants.h"
#include "game/frame/DiggingAreaListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/FarmerBotDataSO.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/WeaponDataSO.h"
#include "game/gathering/StoneArea.h"
#include "game/production/Storage.h"
#include "game/workers/FarmerHouseManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(FarmerBotController);

void FarmerBotController::Reflect(Fields& f) {
  f("_farmerBotID", _farmerBotID)("_farmerBotDataSO", _farmerBotDataSO)("_stoneDataSO", _stoneDataSO);
  f("_mainNav", _mainNav)("_mainAnim", _mainAnim)("_mainCol", _mainCol)("_mainFarmerHouse", _mainFarmerHouse);
  f("_mainDataSO", _mainDataSO)("_weaponDataSO", _weaponDataSO)("_selectedAreaTransform", _selectedAreaTransform);
  f("_myStoneArea", _myStoneArea)("_canFarmNow", _canFarmNow)("_waitPosition", _waitPosition);
  f("_storagePosition", _storagePosition)("_search", _search)("_currentPackValue", _currentPackValue);
  f("_dropCoin", _dropCoin)("_myMainStorage", _myMainStorage)("stoneTag", stoneTag)("_parent", _parent);
  f("farmerUpgradeType", farmerUpgradeType)("_axeObj", _axeObj)("_moveToDropCoinArea", _moveToDropCoinArea);
  f("_loadObj", _loadObj);
  f("_moveToDiggingArea", _moveToDiggingArea)("_chechDistance", _chechDistance);
  // Neither method is called from this class; they are reached by these names.
  f.Method("DiggingAction", this, &FarmerBotController::DiggingAction);
  f.Method("FootStep", this, &FarmerBotController::FootStep);
}

void FarmerBotController::Awake() {
  if (!_mainNav) _mainNav.reset(GetComponent<NavAgent>());
  if (!_mainCol) _mainCol.reset(GetComponent<Collider>());
  if (!_mainAnim) _mainAnim.reset(GetComponentInChildren<Animator>());
}

StoneType FarmerBotController::HouseType() const {
  const FarmerHouseManager* h = _mainFarmerHouse.get();
  return h ? h->_diggingAreaType : StoneType::wood;
}

void FarmerBotController::Walk(bool walk, bool dig) {
  if (Animator* a = _mainAnim.get()) {
    a->SetBool("Digging", dig);
    a->SetBool("Walk", walk);
  }
}

void FarmerBotController::GoTo(Transform* t) {
  NavAgent* n = _mainNav.get();
  if (!n || !t) return;
  // Arriving and digging stop the agent, so it has to be released before a new destination has any
  // effect. A null target changes nothing.
  n->SetStopped(false);
  n->SetDestination(t->position());
}

void FarmerBotController::Save() {
  // The bot's ID picks the save key, so two bots with the same ID would overwrite each other's
  // pack.
  Prefs::SetInt(SaveKeys::FarmerBackPackCount(_farmerBotID), _currentPackValue);
  ShowLoad();
}

void FarmerBotController::ShowLoad() {
  Transform* load = _loadObj.get();
  if (!load) return;
  // At least 1, so a missing pack table cannot cause a division by zero.
  const int max = std::max(1, ReturnMaxPackCount());
  const float fill = std::clamp(static_cast<float>(_currentPackValue) / static_cast<float>(max), 0.f, 1.f);
  load->gameObject()->SetActive(_currentPackValue > 0);
  // Height runs from 0.35 to 1 with the fill: 5 of 10 gives 0.35 + 0.65 * 0.5 = 0.675. An empty
  // pack is hidden by the line above.
  load->SetLocalScale(Vec3(1.f, 0.35f + 0.65f * fill, 1.f));
}

bool FarmerBotController::PlayerNear() {
  static constexpr float kHearing = 12;
  if (!player_)
    if (GameObject* p = World::Current()->FindWithTag(Constants::Tags::Player)) player_ = p->transformPtr();
  Transform* player = player_.get();
  return player && Distance(player->position(), transform()->position()) <= kHearing;
}

void FarmerBotController::FootStep() {
  if (PlayerNear()) EventManager::SoundPlayAction(SoundType::footStepGrass);
}

void FarmerBotController::Start() {
  // Must match the field's trigger tag, since OnTriggerExit compares against it. Any house type
  // other than stone uses the wood tag.
  stoneTag = HouseType() == StoneType::stone ? Constants::Tags::DiggingAreaStone : Constants::Tags::DiggingAreaWood;
  if (SOShare* s = SOShare::Find()) _generalUpgradeDataSO = s->generalUpgradeDataSO;
  Walk(true, false);
  StartSequence(SearchLoop());
  StartSequence(UnloadLoop());
  StartSequence(FullCheckLoop());
  MoveToDiggingArea();
  _currentPackValue = std::max(0, Prefs::GetInt(SaveKeys::FarmerBackPackCount(_farmerBotID), 0));
  ShowLoad();
  // FullCheckLoop acts only once the bot stands at a field, so a pack that was saved full needs
  // this separate check to send the bot to storage.
  StartSequence(StartLate());
  if (Transform* p = _parent.get()) {
    transform()->SetParent(p, true);
    transform()->SetLocalScale(Vec3(1, 1, 1));
  }
  if (GameObject* axe = _axeObj.get()) axe->SetActive(false);
}

Sequence FarmerBotController::StartLate() {
  co_await Wait(0.5);
  if (_currentPackValue >= ReturnMaxPackCount()) {
    _canFarmNow = false;
    _moveToDropCoinArea = true;
    GoTo(_storagePosition.get());
    Walk(true, false);
  }
}

// Reads only the first pack list, with the level held inside it: with 3 values, level 5 uses index
// 2. Missing data gives 0, which makes any pack count as full, so DiggingAction then raises no
// stroke.
int FarmerBotController::ReturnMaxPackCount() const {
  if (!_farmerBotDataSO || _farmerBotDataSO->backPackDataList.empty()) return 0;
  const auto& values = _farmerBotDataSO->backPackDataList.front().maxPackValues;
  if (values.empty()) return 0;
  const int level = std::clamp(CurrentUpgradeLevel(_farmerBotDataSO->farmerUpgradeType), 0, static_cast<int>(values.size()) - 1);
  return values[level].maxPackCount;
}

TowerStorageData* FarmerBotController::StorageLine() const {
  Storage* s = _myMainStorage.get();
  return s && s->_storageUpgradeDataSO ? s->_storageUpgradeDataSO->DataFor(HouseType()) : nullptr;
}

// False when the storage or its line for this resource is missing, so UnloadLoop keeps waiting
// instead of losing pieces. A line at 9 of 10 has room; at 10 it has none.
bool FarmerBotController::StorageHasRoom() const {
  Storage* s = _myMainStorage.get();
  TowerStorageData* line = StorageLine();
  return s && line && line->currentPackCount < s->MaxOf(*line);
}

int FarmerBotController::StrokeDamage() const {
  // The numeric value of the resource type indexes both weapon lists, so their order has to follow
  // that enum.
  const int k = static_cast<int>(HouseType());
  if (!_weaponDataSO || !_mainDataSO || k < 0 || k >= static_cast<int>(_weaponDataSO->weaponDataList.size())) return 0;
  const auto& table = _weaponDataSO->weaponDataList[k].levelToDestroyCount;
  if (table.empty()) return 0;
  const int level = k < static_cast<int>(_mainDataSO->weaponLevels.size()) ? _mainDataSO->weaponLevels[k] : 0;
  // A tool level of 0 digs as level 1.
  const int row = std::clamp(level - 1, 0, static_cast<int>(table.size()) - 1);
  return table[row];
}

// Compares straight-line distance, not path length, and on a tie keeps the area listed first.
// Areas whose statue is false are passed over; null means there is nothing to dig now.
DiggingAreaData* FarmerBotController::NearestGrown() const {
  if (!_myTypeDiggingObjectsList) return nullptr;
  DiggingAreaData* best = nullptr;
  float bestDist = 0;
  const Vec3 from = transform()->position();
  for (auto& a : _myTypeDiggingObjectsList->diggingAreaData) {
    Transform* t = a.diggingTransform.get();
    if (!a.statue || !t) continue;
    const float d = Distance(t->position(), from);
    if (!best || d < bestDist) {
      best = &a;
      bestDist = d;
    }
  }
  return best;
}

void FarmerBotController::MoveToDiggingArea() {
  DiggingAreaData* a = NearestGrown();
  if (!a) {
    GoTo(_waitPosition.get());
    // Hands over to SearchLoop, which calls this method again once an area is available.
    _search = true;
    Walk(true, false);
    return;
  }
  _selectedAreaTransform = a->diggingTransform;
  _selectedAreaID = a->areaID;
  Transform* t = a->diggingTransform.get();
  _myStoneArea.reset(t ? t->gameObject()->GetComponent<StoneArea>() : nullptr);
  GoTo(t);
  Walk(true, false);
  // Arrival checks start a moment later, so that Update does not take the distance left on the
  // previous path for an arrival at the new area.
  StartSequence(ArmArrival());
  if (!_moveToDiggingArea) {
    _moveToDiggingArea = true;
    _canFarmNow = false;
  }
}

Sequence FarmerBotController::ArmArrival() {
  co_await Wait(0.1);
  _chechDistance = true;
}

Sequence FarmerBotController::SearchLoop() {
  for (;;) {
    co_await WaitUntil([this] { return _search; });
    co_await WaitUntil([this] { return NearestGrown() != nullptr; });
    // Cleared before the call, because MoveToDiggingArea may set it again if it finds no area.
    _search = false;
    MoveToDiggingArea();
  }
}

Sequence FarmerBotController::FullCheckLoop() {
  for (;;) {
    co_await WaitUntil([this] { return _canFarmNow && _currentPackValue >= ReturnMaxPackCount() && !_moveToDropCoinArea; });
    _canFarmNow = false;
    // Stays set until the bot enters the drop zone; meanwhile it keeps this loop from firing again
    // and Update from turning the bot towards the field.
    _moveToDropCoinArea = true;
    GoTo(_storagePosition.get());
    Walk(true, false);
  }
}

Sequence FarmerBotController::UnloadLoop() {
  for (;;) {
    auto ready = [this] {
      Storage* s = _myMainStorage.get();
      return _dropCoin && _currentPackValue > 0 && StorageHasRoom() && s && !s->_playerCanCollecTheMoney;
    };
    co_await WaitUntil(ready);
    // Checked again for each piece, because during the pause the bot may leave the zone, the
    // storage may fill or the player may start collecting. In those cases the rest stays in the
    // pack and the outer loop waits.
    while (ready()) {
      --_currentPackValue;
      Save();
      _myMainStorage->AddCoinToStorage(HouseType(), 1);
      if (PlayerNear()) EventManager::SoundPlayAction(SoundType::dropCoin);
      const FarmerHouseManager* h = _mainFarmerHouse.get();
      StoneDataList* d = _stoneDataSO ? _stoneDataSO->StoneDataReturner(HouseType()) : nullptr;
      // The flying piece is for show: the counts have already changed, so a missing prefab or drop
      // point costs nothing.
      if (d && d->stonePiece && h && !h->_moneyDropZone.empty()) {
        const auto& zone = h->_moneyDropZone[Random::Global().Range(0, static_cast<int>(h->_moneyDropZone.size()))];
        if (Transform* to = zone.get()) {
          if (GameObject* piece = Instantiate(d->stonePiece, transform()->position() + Vec3(0, 0.5f, 0), Quat(1, 0, 0, 0))) {
            // The piece may be gone before the jump ends, so the callback checks a reference
            // instead of keeping the raw pointer.
            ObjectRef<GameObject> ref(piece);
            Tweens::Jump(piece->transformPtr(), to->position(), 1, 1, 0.4f).OnComplete([ref] {
              if (GameObject* p = ref.get()) World::Current()->Destroy(p);
            });
          }
        }
      }
      if (_currentPackValue <= 0) {
        // Cleared here rather than on leaving the zone, so OnTriggerExit finds nothing left to do
        // for this visit.
        _dropCoin = false;
        MoveToDiggingArea();
        co_await NextFrame();
        break;
      }
      co_await Wait(0.1);
    }
  }
}

void FarmerBotController::Update() {
  if (_selectedAreaTransform && _chechDistance) {
    NavAgent* n = _mainNav.get();
    // The remaining distance means little while a path is still being computed, so that case
    // waits. Within 3 units counts as arrived.
    if (n && !n->pathPending() && n->remainingDistance() < 3.f) {
      _canFarmNow = true;
      _moveToDiggingArea = false;
      _chechDistance = false;
      Walk(false, true);
      n->SetStopped(true);
    }
  }
  if (_canFarmNow && !_moveToDropCoinArea) {
    if (Transform* t = _selectedAreaTransform.get()) {
      Vec3 to = t->position() - transform()->position();
      // Dropping the height difference keeps the bot upright while it turns.
      to.y = 0;
      // Normalizing a vector of length zero would give an invalid rotation.
      if (glm::length(to) > 1e-4f) {
        const Quat look = LookRotation(glm::normalize(to), kUp);
        // The turn covers 20 * deltaTime of the remaining angle: 0.4 of it at 0.02 s. The cap at 1
        // makes frames of 0.05 s or longer snap to the target instead of overshooting.
        transform()->SetRotation(glm::slerp(transform()->rotation(), look, std::min(1.f, 20.f * Time::deltaTime)));
      }
    }
  }
}

void FarmerBotController::DiggingAction() {
  StoneArea* area = _myStoneArea.get();
  if (!_canFarmNow || !area || !area->_canDigging) {
    // The field is used up or was left, so SearchLoop is asked for another one.
    _search = true;
    if (GameObject* axe = _axeObj.get()) axe->SetActive(false);
    if (Animator* a = _mainAnim.get()) a->SetBool("Digging", false);
    return;
  }
  if (NavAgent* n = _mainNav.get()) n->SetStopped(true);
  if (GameObject* axe = _axeObj.get()) axe->SetActive(true);
  if (_currentPackValue < ReturnMaxPackCount()) {
    if (area->_canDigging) {
      // The pack does not grow here; the stroke is only announced, and pieces are counted when
      // CollectTheCoinAction is called.
      EventManager::DestroyStoneAction(_selectedAreaID, StrokeDamage(), ControllerType::bot);
    } else {
      _canFarmNow = false;
      GoTo(_waitPosition.get());
      Walk(true, false);
    }
  } else {
    GoTo(_storagePosition.get());
    _canFarmNow = false;
    Walk(true, false);
  }
}

void FarmerBotController::CollectTheCoinAction() {
  // No limit is applied here, so the count can pass the maximum; the fullness tests use >= for
  // that reason.
  ++_currentPackValue;
  Save();
}

void FarmerBotController::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Constants::Tags::FarmerHouseDropZone) && !_dropCoin) {
    _dropCoin = true;
    // The walk to storage is over; clearing this lets FullCheckLoop react to the next full pack.
    _moveToDropCoinArea = false;
    if (Animator* a = _mainAnim.get()) a->SetBool("Walk", false);
  }
}

void FarmerBotController::OnTriggerExit(Collider& other) {
  GameObject* g = other.gameObject();
  // Walks to storage clear _canFarmNow first, so this runs only when the bot leaves a field it was
  // still working. It gives up its claim on the area before choosing another.
  if (g->CompareTag(stoneTag) && _canFarmNow) {
    _canFarmNow = false;
    if (StoneArea* area = _myStoneArea.get()) {
      area->_botDigging = false;
      area->_botTransform.reset(nullptr);
    }
    Walk(true, false);
    MoveToDiggingArea();
  }
  if (g->CompareTag(Constants::Tags::FarmerHouseDropZone) && _dropCoin) {
    _dropCoin = false;
    if (Animator* a = _mainAnim.get()) a->SetBool("Walk", true);
  }
}

}  // namespace tw::game
