/*
 * Moves resource units in and out of a storage's slots and keeps the counter text and saved number
 * of a slot in step with its count. Awake loads the counts; later AddCoinToStorage puts units in,
 * while two timed loops take them out, one for the player and one for a helper. The trigger
 * callbacks record who stands in the zone. An arriving player starts the first loop directly,
 * while Update starts the second once a helper is present and a listed tower is short of arrows.
 * Both loops work on the same slot list, so they can drain one slot in turn.
 */
#include "game/production/Storage.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/TowerDataSO.h"
#include "game/presentation/UIOpenClose.h"
#include "game/production/FlyingPiece.h"

namespace tw::game {

TW_REGISTER_COMPONENT(Storage);

void Storage::Reflect(Fields& f) {
  f("_storageID", _storageID)("_stoneDataSO", _stoneDataSO)("_storageUpgradeDataSO", _storageUpgradeDataSO);
  f("_mainTowerSO", _mainTowerSO)("_playerCanCollecTheMoney", _playerCanCollecTheMoney);
  f("_helperCanCollecTheMoney", _helperCanCollecTheMoney)("flag", flag)("_counterText", _counterText);
  f("_uiTransform", _uiTransform)("_colliderForUI", _colliderForUI)("_collectMoneyPos", _collectMoneyPos);
  f("_generalUpgradeDataSO", _generalUpgradeDataSO)("_allTowerList", _allTowerList)("_currentTower", _currentTower);
  f("_waitForTheDownArrow", _waitForTheDownArrow)("_backPackDataSO", _backPackDataSO)("_farmerStatue", _farmerStatue);
  f("_helper", _helper);
  f.Method("AddCoinToStorage", this, &Storage::AddCoinToStorage);
}

// Slot k must hold the resource numbered k + 1, so slot 0 holds number 1 and slot 2 holds number
// 3. The fixed order matters beyond display: the helper code reads a helper's slot at the same
// index as the storage's own slot.
void Storage::Validate(ContentIssues& issues) const {
  if (!_storageUpgradeDataSO) {
    issues.Error("_storageUpgradeDataSO", "expected the storage's slots");
    return;
  }
  const auto& slots = _storageUpgradeDataSO->towerStorageDataList;
  for (size_t k = 0; k < slots.size(); ++k)
    if (Num(slots[k].coinType) != static_cast<int>(k) + 1)
      issues.Error("_storageUpgradeDataSO", "slot " + std::to_string(k) + " must hold the resource numbered " +
                                                std::to_string(k + 1) + ", got '" + Name(slots[k].coinType) + "'");
  // ShowSlot pairs text k with slot k. Extra texts are accepted; with too few, the last slots
  // would have no counter.
  if (_counterText.size() < slots.size())
    issues.Error("_counterText", "expected a counter text per slot (" + std::to_string(slots.size()) + "), got " +
                                     std::to_string(_counterText.size()));
}

// The level comes from the general upgrade asset when one is set, and from CurrentUpgradeLevel
// only without it. An asset that has no entry for this upgrade type gives level 0, not the
// fallback. Helpers' own slots are measured here too.
int Storage::MaxOf(const TowerStorageData& slot) const {
  int level = 0;
  if (_generalUpgradeDataSO) {
    if (const UpgradeDataClass* u = _generalUpgradeDataSO->DataReturner(slot.storageUpgradeType))
      level = u->upgradeLevel;
  } else {
    level = CurrentUpgradeLevel(slot.storageUpgradeType);
  }
  return slot.CapacityAt(level);
}

// Returns 0 for a missing asset or a resource without a slot, so a caller cannot tell these from
// an empty slot.
int Storage::CountOf(StoneType type) const {
  if (!_storageUpgradeDataSO) return 0;
  TowerStorageData* s = _storageUpgradeDataSO->DataFor(type);
  return s ? s->currentPackCount : 0;
}

void Storage::Awake() {
  _waitForTheDownArrow = true;
  if (SOShare* s = SOShare::Find()) {
    // Stone and backpack assets set on the component win over the shared ones; the upgrade asset
    // works the other way round, with the shared one replacing it.
    if (!_stoneDataSO) _stoneDataSO = s->mainStoneData;
    if (!_backPackDataSO) _backPackDataSO = s->mainbackPackDataSO;
    if (s->generalUpgradeDataSO) _generalUpgradeDataSO = s->generalUpgradeDataSO;
  }
  // The ID is part of every slot's save key, so it must be taken over before LoadSlots runs.
  if (_storageUpgradeDataSO) _storageID = _storageUpgradeDataSO->storageID;
  if (_colliderForUI) {
    GameObject* copy = Instantiate(_colliderForUI, transform()->position(), Quat(1, 0, 0, 0));
    if (auto* ui = copy->GetComponent<UIOpenClose>()) ui->_uiTransform = _uiTransform;
    copy->layer = 0;
  }
  // Loaded before any delivery can reach a slot.
  LoadSlots();
}

void Storage::OnEnable() { subs_.Add<&Storage::GeneralUpgradeAction>(EventManager::OnGeneralUpgradeAction, this); }

// Returns the zone to idle. A loop that is resumed after this ends at its next flag check, and
// _waitForTheDownArrow goes up again so that Update can start a new loading later. _helper may
// keep its old value, because Update does nothing until an arriving helper sets _farmerStatue and
// _helper together.
void Storage::OnDisable() {
  subs_.Clear();
  _playerCanCollecTheMoney = false;
  _helperCanCollecTheMoney = false;
  _waitForTheDownArrow = true;
  helpersInside_.clear();
  _farmerStatue = false;
}

// The number after the slash depends on the upgrade asset, so the asset is looked up again and the
// slots are redrawn in case SOShare was not found during Awake.
void Storage::Start() {
  if (SOShare* s = SOShare::Find(); s && s->generalUpgradeDataSO) _generalUpgradeDataSO = s->generalUpgradeDataSO;
  for (size_t k = 0; _storageUpgradeDataSO && k < _storageUpgradeDataSO->towerStorageDataList.size(); ++k) ShowSlot(k);
}

void Storage::LoadSlots() {
  if (!_storageUpgradeDataSO) return;
  auto& slots = _storageUpgradeDataSO->towerStorageDataList;
  for (size_t k = 0; k < slots.size(); ++k) {
    std::string key = SaveKeys::Storage(_storageID, slots[k].coinType);
    int saved = Prefs::GetInt(key, 0);
    // A missing key reads as 0 and a negative count is raised to 0, so -3 loads as 0. A count
    // above the slot's maximum is kept as saved.
    if (saved < 0) {
      log::warn("saved storage count {} reads {}; using 0", key, saved);
      saved = 0;
    }
    slots[k].currentPackCount = saved;
    ShowSlot(k);
  }
}

// A bad index, a missing asset or an unset text is skipped silently, so callers can change a count
// without checking that it has a display. A slot with 12 units and a maximum of 50 reads "12/50".
void Storage::ShowSlot(size_t index) {
  if (!_storageUpgradeDataSO || index >= _storageUpgradeDataSO->towerStorageDataList.size()) return;
  if (index >= _counterText.size()) return;
  Text* t = _counterText[index].get();
  if (!t) return;
  const TowerStorageData& slot = _storageUpgradeDataSO->towerStorageDataList[index];
  t->text = std::to_string(slot.currentPackCount) + "/" + std::to_string(MaxOf(slot));
  // The icon is expected on the first child of the counter text; without an Image there, only the
  // text is updated.
  if (t->transform()->childCount() > 0 && _stoneDataSO)
    if (Image* icon = t->transform()->GetChild(0)->gameObject()->GetComponent<Image>())
      if (StoneDataList* e = _stoneDataSO->StoneDataReturner(slot.coinType)) icon->sprite = e->stoneImage;
}

void Storage::SaveSlot(const TowerStorageData& slot) {
  Prefs::SetInt(SaveKeys::Storage(_storageID, slot.coinType), slot.currentPackCount);
}

// Adds to the first slot of this resource and ignores a resource without one. The sum is not
// capped here: 48 of 50 plus 5 gives 53, so the caller must test the room beforehand.
void Storage::AddCoinToStorage(StoneType addStoneType, int addValue) {
  if (!_storageUpgradeDataSO) return;
  auto& slots = _storageUpgradeDataSO->towerStorageDataList;
  for (size_t k = 0; k < slots.size(); ++k) {
    if (slots[k].coinType != addStoneType) continue;
    slots[k].currentPackCount += addValue;
    ShowSlot(k);
    SaveSlot(slots[k]);
    return;
  }
}

// A storage upgrade changes the maximums and leaves the counts alone, so a redraw is enough and
// nothing is saved.
void Storage::GeneralUpgradeAction(UpgradeType upgradeType) {
  if (upgradeType != UpgradeType::storage || !_storageUpgradeDataSO) return;
  for (size_t k = 0; k < _storageUpgradeDataSO->towerStorageDataList.size(); ++k) ShowSlot(k);
}

// ------------------------------------------------------------------ the player

void Storage::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Constants::Tags::Player)) {
    bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
    // The flag also guards against a second loop while one is running. A player who arrives with a
    // full pack starts none.
    if (room && !_playerCanCollecTheMoney) {
      player_ = g->transformPtr();
      _playerCanCollecTheMoney = true;
      StartSequence(PlayerLoop());
    }
  } else if (g->CompareTag(Constants::Tags::Helper)) {
    Transform* t = g->transformPtr();
    // A helper already listed is not added twice, so it keeps its place in the order of arrival.
    if (std::none_of(helpersInside_.begin(), helpersInside_.end(), [t](auto& r) { return r.get() == t; }))
      helpersInside_.emplace_back(t);
    _helper = t;
    _farmerStatue = true;
    // Arrival ends the trip. Both HasRoomForWood and HelperLoop refuse wood to a helper that still
    // counts as on the way.
    if (StorageHelper* h = HelperNow()) h->SetOnTheWay(false);
  }
}

void Storage::OnTriggerExit(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Constants::Tags::Player))
    _playerCanCollecTheMoney = false;
  else if (g->CompareTag(Constants::Tags::Helper)) {
    Transform* t = g->transformPtr();
    // References to helpers that no longer exist are dropped as well, so the front entry used
    // below is a live one.
    std::erase_if(helpersInside_, [t](auto& r) { return !r || r.get() == t; });
    _farmerStatue = !helpersInside_.empty();
    // If the helper being served leaves, the one that has waited longest takes over. With A and B
    // inside and B served, B leaving hands the loading to A.
    if (_helper.get() == t) _helper.reset(_farmerStatue ? helpersInside_.front().get() : nullptr);
  }
}

// One pass takes at most one unit from each slot and then waits 0.1 s, so three filled slots can
// give three units per pass. The loop ends at the first check after the exit trigger lowers the
// flag.
Sequence Storage::PlayerLoop() {
  while (_playerCanCollecTheMoney) {
    if (_storageUpgradeDataSO)
      for (size_t k = 0; k < _storageUpgradeDataSO->towerStorageDataList.size(); ++k) {
        TowerStorageData& slot = _storageUpgradeDataSO->towerStorageDataList[k];
        // Room is tested again for each slot, since the unit from the previous slot may have
        // filled the pack.
        bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
        if (slot.currentPackCount < 1 || !room) continue;
        // The count is lowered, shown and saved before the event goes out, so a listener that
        // reads this storage finds the new number.
        slot.currentPackCount -= 1;
        ShowSlot(k);
        SaveSlot(slot);
        EventManager::AddCoinAction(slot.coinType, 1);
        // The flying piece is only for show: the unit has already moved, so a missing player or
        // stone entry costs nothing but the animation.
        if (Transform* p = player_.get(); p && _stoneDataSO)
          if (StoneDataList* e = _stoneDataSO->StoneDataReturner(slot.coinType))
            FlyPiece(e->stonePiece, transform()->position(), p->position() + Vec3(0, 0.6f, 0), 1, 0.4f);
      }
    co_await Wait(0.1);
  }
}

// ------------------------------------------------------------------ the helper

namespace {
// StorageHelper is an interface and not a component type, so each component is cast in turn and
// the first match is returned.
StorageHelper* HelperOf(Transform* h) {
  if (!h) return nullptr;
  for (auto& c : h->gameObject()->components())
    if (auto* s = dynamic_cast<StorageHelper*>(c.get())) return s;
  return nullptr;
}
}  // namespace

StorageHelper* Storage::HelperNow() const { return HelperOf(_helper.get()); }

bool Storage::HasRoomForWood(StorageHelper& helper) const {
  StorageUpgradeDataSO* own = helper.HelperStorageData();
  if (helper.isOnTheWay() || !own || !_storageUpgradeDataSO) return false;
  const auto& slots = _storageUpgradeDataSO->towerStorageDataList;
  // Both lists are walked by the same index and the shorter one ends the search. A helper with 4
  // wood and a maximum of 5 has room; at 5 it has none.
  for (size_t k = 0; k < slots.size() && k < own->towerStorageDataList.size(); ++k)
    if (slots[k].coinType == StoneType::wood && own->towerStorageDataList[k].currentPackCount < MaxOf(own->towerStorageDataList[k]))
      return true;
  return false;
}

// Two helpers may wait in the zone at once; the one that came last is served first.
void Storage::ServeAnotherHelperIfDone() {
  // A helper that can still load is kept, so the wood does not alternate between two waiting
  // helpers. If nobody has room, _helper stays as it is.
  if (StorageHelper* h = HelperNow(); h && HasRoomForWood(*h)) return;
  for (auto& r : helpersInside_)
    if (StorageHelper* h = HelperOf(r.get()); h && HasRoomForWood(*h)) {
      _helper = r;
      return;
    }
}

void Storage::Update() {
  if (!_waitForTheDownArrow || !_farmerStatue) return;
  for (auto& towerRef : _allTowerList) {
    GameObject* tower = towerRef.get();
    if (!tower || !tower->activeInHierarchy()) continue;
    TowerDataSO* data = nullptr;
    for (auto& c : tower->components())
      if (auto* s = dynamic_cast<TowerArrowStock*>(c.get())) {
        data = s->ArrowStockData();
        break;
      }
    if (!data || data->mainTowerCurrentArrowCount >= kLowArrows) continue;
    // Lowered before the loop starts, so the next frame cannot start a second one. HelperLoop
    // raises it again when the tower has enough.
    _waitForTheDownArrow = false;
    _helperCanCollecTheMoney = true;
    _currentTower = data;
    // One loading loop, however many towers are low.
    StartSequence(HelperLoop());
    return;
  }
}

Sequence Storage::HelperLoop() {
  if (Transform* h = _helper.get())
    if (Animator* a = h->gameObject()->GetComponentInChildren<Animator>(true)) a->SetBool("Walk", false);
  while (_helperCanCollecTheMoney) {
    // Loading starts below 100 arrows but stops only above 100: a tower at 99 starts it, 100 keeps
    // it going and 101 ends it. Running out of wood or of helpers does not end the loop; it keeps
    // checking every 0.1 s.
    if (!_currentTower || _currentTower->mainTowerCurrentArrowCount > kLowArrows) {
      _helperCanCollecTheMoney = false;
      _waitForTheDownArrow = true;
      co_return;
    }
    ServeAnotherHelperIfDone();
    StorageHelper* helper = HelperNow();
    if (helper && _storageUpgradeDataSO) {
      auto& slots = _storageUpgradeDataSO->towerStorageDataList;
      StorageUpgradeDataSO* own = helper->HelperStorageData();
      for (size_t k = 0; k < slots.size(); ++k) {
        TowerStorageData& slot = slots[k];
        if (slot.coinType != StoneType::wood || helper->isOnTheWay() || slot.currentPackCount < 1) continue;
        if (!own || k >= own->towerStorageDataList.size()) continue;
        const TowerStorageData& carried = own->towerStorageDataList[k];
        // The limit is the helper's own maximum, worked out from the upgrade type of its own slot.
        if (carried.currentPackCount >= MaxOf(carried)) continue;
        // One unit per pass, like every transfer loop.
        slot.currentPackCount -= 1;
        ShowSlot(k);
        SaveSlot(slot);
        // The helper's count is not changed here; the event reports the unit together with the
        // helper's ID.
        EventManager::HelperAddCoinAction(StoneType::wood, 1, helper->HelperID());
        if (Transform* h = _helper.get(); h && _stoneDataSO)
          if (StoneDataList* e = _stoneDataSO->StoneDataReturner(StoneType::wood))
            FlyPiece(e->stonePiece, transform()->position(), h->position() + Vec3(0, 0.6f, 0), 1, 0.4f);
      }
    }
    co_await Wait(0.1);
  }
}

}  // namespace tw::game
