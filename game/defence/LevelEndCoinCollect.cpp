/*
 * Moves gold out of the level's stock, one coin per step, to whoever stands in the trigger.
 * Entering raises an inside flag and starts a loop for the player or the courier; leaving lowers
 * the flag, and the loop ends at its next check. The two loops run independently but draw on the
 * same stock, held by LevelCloseManager. Each coin taken also sends a gold piece flying to the
 * taker, which is only for show.
 */
#include "game/defence/LevelEndCoinCollect.h"

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/defence/GoldCourier.h"
#include "game/defence/LevelCloseManager.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SOShare.h"
#include "game/frame/StoneData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(LevelEndCoinCollect);

namespace {
using Tags = Constants::Tags;

// Climbs from the touched object through its parents, since the collider may sit on a child of the
// courier. The cast is needed because GoldCourier is a plain interface, not a component type.
GoldCourier* CourierOn(GameObject* g) {
  for (; g; g = g->parent())
    for (auto& c : g->components())
      if (auto* k = dynamic_cast<GoldCourier*>(c.get())) return k;
  return nullptr;
}
}  // namespace

void LevelEndCoinCollect::Reflect(Fields& f) {
  f("_levelCloseManager", _levelCloseManager)("_stoneDataSO", _stoneDataSO)("_backPackDataSO", _backPackDataSO);
  f("_canSpawnMoney", _canSpawnMoney)("_playerInsideTakeCoin", _playerInsideTakeCoin);
  f("_helperV2InsideTakeCoin", _helperV2InsideTakeCoin);
}

void LevelEndCoinCollect::Start() {
  if (SOShare* s = SOShare::Find()) {
    // References already set in the content win; the shared ones only fill the gaps.
    if (!_stoneDataSO) _stoneDataSO = s->mainStoneData;
    if (!_backPackDataSO) _backPackDataSO = s->mainbackPackDataSO;
  }
}

// Stopped loops start afresh when the zone is shown again.
void LevelEndCoinCollect::OnDisable() {
  // A loop stopped with the object never reaches its last line, which clears its flag. Left true,
  // the flag would keep OnTriggerEnter from starting a new loop.
  playerLoop_ = helperLoop_ = false;
  _playerInsideTakeCoin = _helperV2InsideTakeCoin = false;
}

GoldCourier* LevelEndCoinCollect::Courier() const { return dynamic_cast<GoldCourier*>(_collectorHelper.get()); }

int LevelEndCoinCollect::Stock() const {
  const LevelCloseManager* m = _levelCloseManager.get();
  return m ? m->_spawnMoneyCount : 0;
}

bool LevelEndCoinCollect::TakeOne() {
  LevelCloseManager* m = _levelCloseManager.get();
  if (!m || m->_spawnMoneyCount <= 0) return false;
  // Goes through SetStock rather than changing the count directly, so the text and the saved value
  // follow.
  m->SetStock(m->_spawnMoneyCount - 1);
  return true;
}

void LevelEndCoinCollect::FlyPiece(Transform* to) {
  StoneDataList* gold = _stoneDataSO ? _stoneDataSO->StoneDataReturner(StoneType::gold) : nullptr;
  // Without a piece to show, the coin still changes hands, because the callers do the counting
  // themselves.
  if (!gold || !gold->stonePiece || !to) return;
  GameObject* piece = Instantiate(gold->stonePiece, transform()->position(), Quat(1, 0, 0, 0));
  if (!piece) return;
  ObjectRef<GameObject> ref(piece);
  // The end point is fixed at launch, 1.5 above where the taker stood then. The tween is not
  // linked to this zone and may outlast it, so its callback uses the current world and a reference
  // instead of this object.
  Tweens::Jump(piece->transformPtr(), to->position() + Vec3(0, 1.5f, 0), 1, 1, 0.4f).OnComplete([ref] {
    if (GameObject* g = ref.get()) World::Current()->Destroy(g);
  });
}

void LevelEndCoinCollect::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::Player)) {
    const bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
    if (Stock() > 0 && room) {
      _playerInsideTakeCoin = true;
      // A player who steps out and back within the 0.1 s wait finds the old loop still alive, and
      // the raised flag carries it on. A second loop would take coins at twice the rate.
      if (!playerLoop_) StartSequence(PlayerLoop(ObjectRef<Transform>(g->transformPtr())));
    }
  } else if (g->CompareTag(Tags::HelperV2)) {
    GoldCourier* k = CourierOn(g);
    if (!k) return;
    // Stored as a component so the reference can be kept as an ObjectRef; Courier casts it back to
    // the interface.
    _collectorHelper.reset(dynamic_cast<Component*>(k));
    _helperV2InsideTakeCoin = true;
    if (!helperLoop_) StartSequence(HelperLoop());
  }
}

void LevelEndCoinCollect::OnTriggerExit(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::Player)) _playerInsideTakeCoin = false;
  if (g->CompareTag(Tags::HelperV2)) _helperV2InsideTakeCoin = false;
}

Sequence LevelEndCoinCollect::PlayerLoop(ObjectRef<Transform> player) {
  playerLoop_ = true;
  while (_playerInsideTakeCoin) {
    // The coin is credited only if the stock really gave one up. On an empty pile the loop keeps
    // checking, so gold added while the player stands there is taken too.
    if (TakeOne()) {
      EventManager::AddCoinAction(StoneType::gold, 1);
      FlyPiece(player.get());
    }
    co_await Wait(0.1);
  }
  playerLoop_ = false;
}

Sequence LevelEndCoinCollect::HelperLoop() {
  helperLoop_ = true;
  while (_helperV2InsideTakeCoin) {
    // Fetched again on each pass, because the courier may have disappeared during the wait.
    GoldCourier* k = Courier();
    if (!k) break;
    // Full before it takes: it leaves with what it has.
    if (k->generalMoneyCount() >= k->maxCapacity()) {
      _helperV2InsideTakeCoin = false;
      k->ReturnWaitPosition();
      break;
    }
    // Nothing suspends between this test and TakeOne, so the player's loop cannot take the last
    // coin in between. With a stock of 1, this pass loads it; the next finds 0 and either waits
    // for more or sends the courier back.
    if (Stock() > 0) {
      k->CollectMoney(StoneType::gold);
      TakeOne();
      FlyPiece(dynamic_cast<Component*>(k)->transform());
    } else if (!_canSpawnMoney) {
      // An empty pile that does not fill: nothing to wait for.
      _helperV2InsideTakeCoin = false;
      k->ReturnWaitPosition();
      break;
    }
    co_await Wait(0.1);
  }
  helperLoop_ = false;
}

}  // namespace tw::game
