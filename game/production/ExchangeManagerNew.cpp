/*
 * Runs a station that turns one resource into another through three coroutines sharing two saved
 * counters, the buffer fill and the shelf count. PullLoop, started when the player enters the
 * trigger, feeds the buffer; ProductionLoop spends a batch and fills the next shelf place;
 * CollectLoop empties the shelf from its end. Update measures the player's distance to the collect
 * point and sets the two flags that gate production and collecting. Start has to restore the
 * counters and the shelf before it launches its two endless loops, because both use the shelf
 * count as an index.
 */
#include "game/production/ExchangeManagerNew.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/production/FlyingPiece.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ExchangeManagerNew);

// The shared data pointers are not listed, since Start takes them from SOShare. The two piece
// models are listed, but Start overwrites them when the stone data has an entry for the type.
void ExchangeManagerNew::Reflect(Fields& f) {
  f("_machineType", _machineType)("_machineUpgradeType", _machineUpgradeType);
  f("_currentSpawnCountText", _currentSpawnCountText)("_requestImage", _requestImage)("_reciveImage", _reciveImage);
  f("_newCreatedObjSpawnPos", _newCreatedObjSpawnPos)("_moneyDropPos", _moneyDropPos);
  f("_myDropedCoinObj", _myDropedCoinObj)("_myCreatedNewObj", _myCreatedNewObj)("_player", _player);
  f("_createdObjParentTransform", _createdObjParentTransform)("_machineStatue", _machineStatue);
  f("_dropedMoneyCount", _dropedMoneyCount)("_currentSpawnCount", _currentSpawnCount)("createvALUE", createvALUE);
  f("_textFlag", _textFlag)("playerInside", playerInside)("_playerInsideTakeCoin", _playerInsideTakeCoin);
  f("_machineAnimator", _machineAnimator)("_playerCol", _playerCol)("_mainCol", _mainCol);
  f("createdObjects", createdObjects)("objectStayPositionList", objectStayPositionList);
  f("exchangeDataValue", exchangeDataValue);
}

void ExchangeManagerNew::Validate(ContentIssues& issues) const {
  if (_machineUpgradeType == UpgradeType::not_) issues.Error("_machineUpgradeType", "expected the machine's upgrade");
  if (exchangeDataValue.requestStoneType == StoneType::not_ || exchangeDataValue.receiveStoneType == StoneType::not_)
    issues.Error("exchangeDataValue", "expected an input and a product type");
  // Start checks for each child before using it. Without child 0 there are no places, so
  // CanProduce sees a full shelf (0 >= 0) and stays false.
  if (transform()->childCount() < 2)
    issues.Error("children", "expected the shelf places (child 0) and the products' parent (child 1)");
}

const MachineDataClass* ExchangeManagerNew::Machine() const {
  if (!_myUpgradeDataClass) return nullptr;
  const UpgradeValueData* row = _myUpgradeDataClass->Current();
  return row ? &row->machineData : nullptr;
}

Transform* ExchangeManagerNew::CollectPoint() const {
  if (objectStayPositionList.empty()) return nullptr;
  // With 25 places this picks index 10, with 6 places index 5. The empty check above keeps size()
  // - 1 from wrapping around.
  size_t at = std::min<size_t>(10, objectStayPositionList.size() - 1);
  return objectStayPositionList[at]._stayTransform.get();
}

// Missing data or a missing row counts as a stock of 0, so PullLoop keeps polling instead of
// taking a unit.
int ExchangeManagerNew::CoinCount(StoneType type) const {
  if (!_collectData) return 0;
  const CollectDataList* r = _collectData->CoinCountReturner(type);
  return r ? r->coinCount : 0;
}

void ExchangeManagerNew::Start() {
  _soShare = SOShare::Find();
  if (SOShare* s = _soShare.get()) {
    _generalUpgradeDataSO = s->generalUpgradeDataSO;
    _mainDataSO = s->mainDataSO;
    _backPackDataSO = s->mainbackPackDataSO;
    _collectData = s->mainCollectData;
    _stoneDataSO = s->mainStoneData;
  }
  // Needs the pointer copied just above. If it stays null, Machine() returns null and both pulling
  // and production stand still.
  _myUpgradeDataClass = _generalUpgradeDataSO ? _generalUpgradeDataSO->DataReturner(_machineUpgradeType) : nullptr;
  _textFlag = true;
  _machineStatue = true;
  if (_stoneDataSO) {
    if (StoneDataList* in = _stoneDataSO->StoneDataReturner(exchangeDataValue.requestStoneType)) {
      _myDropedCoinObj = in->stonePiece;
      if (_requestImage) _requestImage->sprite = in->stoneImage;
    }
    if (StoneDataList* out = _stoneDataSO->StoneDataReturner(exchangeDataValue.receiveStoneType)) {
      _myCreatedNewObj = out->stonePiece;
      if (_reciveImage) _reciveImage->sprite = out->stoneImage;
    }
  }

  // The list is a reflected field too, so it is emptied before being rebuilt from the children;
  // entries already in it would shift every index.
  objectStayPositionList.clear();
  if (transform()->childCount() > 0) {
    Transform* shelf = transform()->GetChild(0);
    for (int i = 0; i < shelf->childCount(); ++i) {
      Transform* place = shelf->GetChild(i);
      // The places serve only as position markers, so they are switched off and just their
      // transforms are read.
      place->gameObject()->SetActive(false);
      objectStayPositionList.emplace_back(place, false, nullptr);
    }
  }
  if (transform()->childCount() > 1) _createdObjParentTransform = transform()->GetChild(1);

  int levelID = _mainDataSO ? _mainDataSO->levelID : 0;
  // The shelf count is saved per machine type and level ID, the buffer fill per machine type
  // alone, so the fill carries over between levels.
  std::string shelfKey = SaveKeys::ExchangeMachineSpawnCount(_machineType, levelID);
  std::string bufferKey = SaveKeys::DropedMoneyCount(_machineType);
  _currentSpawnCount = Prefs::GetInt(shelfKey, 0);
  _dropedMoneyCount = Prefs::GetInt(bufferKey, 0);
  int places = static_cast<int>(objectStayPositionList.size());
  // The count indexes objectStayPositionList, so it must lie between 0 and the number of places: a
  // saved 12 with 9 places becomes 9, and -1 becomes 0.
  if (_currentSpawnCount < 0 || _currentSpawnCount > places) {
    int clamped = std::clamp(_currentSpawnCount, 0, places);
    log::warn("saved shelf count {} reads {} with {} places; using {}", shelfKey, _currentSpawnCount, places, clamped);
    _currentSpawnCount = clamped;
  }
  // Only the lower end is corrected. A fill above the capacity is kept, and PullLoop takes nothing
  // more until production has brought it below the capacity.
  if (_dropedMoneyCount < 0) {
    log::warn("saved buffer fill {} reads {}; using 0", bufferKey, _dropedMoneyCount);
    _dropedMoneyCount = 0;
  }
  for (int i = 0; i < _currentSpawnCount; ++i) {
    ObjectStayPositionData& place = objectStayPositionList[static_cast<size_t>(i)];
    Transform* at = place._stayTransform.get();
    GameObject* product = SpawnInertPiece(_myCreatedNewObj, at ? at->position() : transform()->position(),
                                          _createdObjParentTransform.get());
    if (!product) continue;
    PlaceProduct(product, static_cast<size_t>(i));
  }
  UpdateFillText();

  if (GameObject* p = world().FindWithTag(Constants::Tags::Player)) _player = p->transformPtr();
  StartSequence(CollectLoop());
  StartSequence(ProductionLoop());
}

// Records the product both in its place and in createdObjects. It leaves _currentSpawnCount alone:
// Start has already restored that count, and ProductionLoop raises it itself.
void ExchangeManagerNew::PlaceProduct(GameObject* product, size_t place) {
  ObjectStayPositionData& p = objectStayPositionList[place];
  p.statue = true;
  p.objPiece = product;
  createdObjects.emplace_back(product);
}

void ExchangeManagerNew::UpdateFillText() {
  Text* t = _currentSpawnCountText.get();
  if (!t) return;
  const MachineDataClass* m = Machine();
  t->text = std::to_string(_dropedMoneyCount) + "/" + std::to_string(m ? m->maxCapacity : 0);
  // The number above is updated on every call, but only one punch runs at a time. Pulling calls
  // this every 0.1 s while a punch takes 0.11 s, so overlapping tweens would otherwise fight over
  // the scale.
  if (!_textFlag) return;
  _textFlag = false;
  // The text may be gone when the first tween ends; the callback then still releases _textFlag.
  ObjectRef<Transform> ref(t->transform());
  Tweens::Scale(t->transform(), 1.3f, 0.1f).SetEase(Ease::OutExpo).SetLink(this).OnComplete([this, ref] {
    if (Transform* tt = ref.get())
      Tweens::Scale(tt, 1.0f, 0.01f).SetLink(this).OnComplete([this] { _textFlag = true; });
    else
      _textFlag = true;
  });
}

void ExchangeManagerNew::Update() {
  // With an empty list the flags keep their last values, which is why CollectLoop turns
  // _machineStatue back on itself after the last product.
  if (createdObjects.empty()) return;
  if (!_player)
    if (GameObject* p = world().FindWithTag(Constants::Tags::Player)) _player = p->transformPtr();
  Transform* point = CollectPoint();
  Transform* player = _player.get();
  if (!point || !player) return;
  float d = Distance(point->position(), player->position());
  // Standing at the shelf halts production and allows collecting; farther away it is the reverse.
  // At exactly kCollectDistance both flags stay as they were.
  if (d < kCollectDistance) {
    _machineStatue = false;
    _playerInsideTakeCoin = true;
  } else if (d > kCollectDistance) {
    _machineStatue = true;
    _playerInsideTakeCoin = false;
  }
}

void ExchangeManagerNew::OnTriggerEnter(Collider& other) {
  // The playerInside test keeps a second player collider from starting another PullLoop, which
  // would double the pull rate.
  if (!other.gameObject()->CompareTag(Constants::Tags::Player) || playerInside) return;
  playerInside = true;
  _player = other.gameObject()->transformPtr();
  StartSequence(PullLoop());
}

void ExchangeManagerNew::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  // PullLoop sees this at its next check, at most about 0.1 s later, and ends.
  playerInside = false;
  _machineStatue = true;
}

Sequence ExchangeManagerNew::PullLoop() {
  while (playerInside) {
    const MachineDataClass* m = Machine();
    StoneType input = exchangeDataValue.requestStoneType;
    // A full buffer or an empty stock does not end the loop; it tries again every 0.1 s. With a
    // capacity of 20, a fill of 19 takes one more unit and then pauses.
    if (m && _dropedMoneyCount < m->maxCapacity && CoinCount(input) >= 1) {
      // The flight is only for show: the unit is counted even when there is no player transform to
      // start from.
      if (Transform* p = _player.get())
        FlyPiece(_myDropedCoinObj, p->position() + Vec3(0, 1.5f, 0),
                 _moneyDropPos ? _moneyDropPos->position() : transform()->position(), 3, 0.5f);
      _dropedMoneyCount += 1;
      Prefs::SetInt(SaveKeys::DropedMoneyCount(_machineType), _dropedMoneyCount);
      // The stock is only read in this class; the unit taken is reported through this event.
      EventManager::MoneyDropAction(input, 1);
      UpdateFillText();
    }
    co_await Wait(0.1);
  }
}

bool ExchangeManagerNew::CanProduce() const {
  const MachineDataClass* m = Machine();
  // A batch size of 0 or less is refused, as it would yield products without using up input.
  if (!m || m->requestValue <= 0) return false;
  bool shelfFull = _currentSpawnCount >= static_cast<int>(objectStayPositionList.size());
  return _dropedMoneyCount >= m->requestValue && _machineStatue && !shelfFull;
}

void ExchangeManagerNew::SetAnimation(bool on) {
  Animator* a = _machineAnimator.get();
  if (!a) return;
  a->gameObject()->SetActive(on);
  a->SetBool("_upgradeType.ToString()", on);
}

Sequence ExchangeManagerNew::ProductionLoop() {
  for (;;) {
    if (!CanProduce()) {
      // The animation is switched off only when no further batch can start, so it runs on between
      // back-to-back batches.
      SetAnimation(false);
      co_await WaitUntil([this] { return CanProduce(); });
      continue;
    }
    SetAnimation(true);
    const MachineDataClass* m = Machine();
    co_await Wait(m ? std::max(m->productionSpeed, 0.0f) : 0.0f);
    // The level, the buffer or the shelf may have changed during the wait, so the row is fetched
    // again and the amounts are checked again before anything is spent. _machineStatue is not
    // rechecked: a batch begun before the player reached the shelf is still finished.
    m = Machine();
    if (!m || _dropedMoneyCount < m->requestValue || _currentSpawnCount >= static_cast<int>(objectStayPositionList.size()))
      continue;
    _dropedMoneyCount -= m->requestValue;
    Prefs::SetInt(SaveKeys::DropedMoneyCount(_machineType), _dropedMoneyCount);
    // The count doubles as the index of the next free place: 4 products fill places 0 to 3, and
    // the next one goes to 4. It is therefore read before the increment.
    size_t place = static_cast<size_t>(_currentSpawnCount);
    Vec3 from = _newCreatedObjSpawnPos ? _newCreatedObjSpawnPos->position() : transform()->position();
    if (GameObject* product = SpawnInertPiece(_myCreatedNewObj, from, _createdObjParentTransform.get())) {
      if (Transform* at = objectStayPositionList[place]._stayTransform.get())
        Tweens::Jump(product->transformPtr(), at->position(), 3, 1, 0.5f).SetLink(product);
      PlaceProduct(product, place);
    } else {
      // Without a model the place still counts as taken, so the count and the places agree.
      objectStayPositionList[place].statue = true;
    }
    _currentSpawnCount += 1;
    int levelID = _mainDataSO ? _mainDataSO->levelID : 0;
    Prefs::SetInt(SaveKeys::ExchangeMachineSpawnCount(_machineType, levelID), _currentSpawnCount);
    UpdateFillText();
  }
}

Sequence ExchangeManagerNew::CollectLoop() {
  for (;;) {
    co_await WaitUntil([this] { return _currentSpawnCount > 0 && _playerInsideTakeCoin; });
    while (_currentSpawnCount > 0 && _playerInsideTakeCoin) {
      // Room is tested for each unit. When the backpack is full the product stays on the shelf,
      // and the loop tries again while the player stands there.
      bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
      if (room) {
        size_t place = static_cast<size_t>(_currentSpawnCount - 1);
        ObjectStayPositionData& p = objectStayPositionList[place];
        p.statue = false;
        if (GameObject* shelfObj = p.objPiece.get()) {
          // The entry has to leave the list along with the place, because Update takes an empty
          // list to mean there is nothing to collect.
          std::erase_if(createdObjects, [shelfObj](const ObjectRef<GameObject>& o) { return o.get() == shelfObj; });
          Destroy(shelfObj);
        } else if (!createdObjects.empty()) {
          createdObjects.pop_back();
        }
        p.objPiece.reset();
        Transform* at = p._stayTransform.get();
        // The shelf object is already destroyed; a separate copy shows the flight to the player.
        if (Transform* player = _player.get())
          FlyPiece(_myCreatedNewObj, at ? at->position() : transform()->position(),
                   player->position() + Vec3(0, 1.5f, 0), 3, 0.5f);
        _currentSpawnCount -= 1;
        int levelID = _mainDataSO ? _mainDataSO->levelID : 0;
        Prefs::SetInt(SaveKeys::ExchangeMachineSpawnCount(_machineType, levelID), _currentSpawnCount);
        EventManager::AddCoinAction(exchangeDataValue.receiveStoneType, 1);
        if (_currentSpawnCount == 0) _machineStatue = true;
      }
      co_await Wait(0.1);
    }
  }
}

}  // namespace tw::game
