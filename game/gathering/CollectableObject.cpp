/*
 * Carries one resource piece from its spawn to its removal. Life enables the collider after a
 * delay; a touch or the bot timer then leads to TakeByPlayer or TakeByBot. Both share _inAction,
 * so the first taker wins and later attempts return at once. The player's path raises the gain
 * event, the bot's path tells its FarmerCoinReceiver, and both end in a jump whose completion
 * destroys the object. Landing is separate: spawners call it to choose where a piece comes down.
 */
#include "game/gathering/CollectableObject.h"

#include <cmath>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/tween/Tween.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/FarmerBotDataSO.h"
#include "game/frame/SOShare.h"
#include "game/gathering/FarmerCoinReceiver.h"

namespace tw::game {

TW_REGISTER_COMPONENT(CollectableObject);

namespace {
FarmerCoinReceiver* ReceiverOf(Transform* t) {
  return t ? t->gameObject()->GetComponentInParent<FarmerCoinReceiver>() : nullptr;
}
}  // namespace

void CollectableObject::Reflect(Fields& f) {
  f("_stoneType", _stoneType)("_addValue", _addValue)("_farmerCoin", _farmerCoin)("_farmerTransform", _farmerTransform);
  f("_mainCol", _mainCol)("_inAction", _inAction)("coinID", coinID)("_backPackDataSO", _backPackDataSO);
}

void CollectableObject::Awake() {
  _mainCol = gameObject()->GetComponent<Collider>();
  if (_mainCol) _mainCol->SetEnabled(false);
}

void CollectableObject::Start() { StartSequence(Life()); }

Sequence CollectableObject::Life() {
  co_await Wait(1.0);
  if (_mainCol && !_inAction) _mainCol->SetEnabled(true);
  co_await Wait(0.5);
  // Runs 1.5 s after Start, for a bot's piece that nobody has taken by then.
  if (_farmerCoin && _farmerTransform && !_inAction) TakeByBot(_farmerTransform.get());
}

// Without a pack asset only gold fits. Otherwise the pack judges its room by the player's current
// pack upgrade level.
bool CollectableObject::FitsInPack() const {
  if (_stoneType == StoneType::gold) return true;
  if (!_backPackDataSO) return false;
  return _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
}

void CollectableObject::OnTriggerEnter(Collider& other) {
  if (_inAction) return;
  GameObject* g = other.gameObject();
  if (g->CompareTag(Constants::Tags::Player))
    TakeByPlayer(g->transformPtr());
  else if (g->CompareTag(Constants::Tags::FarmerBot))
    TakeByBot(g->transformPtr());
}

void CollectableObject::TakeByPlayer(Transform* player) {
  if (_inAction || !player) return;
  if (!FitsInPack()) {
    log::debug("!!!!!!!!---{} PACKFULL---!!!!!!!!", Name(_stoneType));
    return;
  }
  // The flag is set and the collider disabled before any event goes out, so neither a handler nor
  // another contact can count the piece twice.
  _inAction = true;
  _farmerCoin = false;
  if (_mainCol) _mainCol->SetEnabled(false);
  Transform* t = transform();
  // A landing or spinning tween still running on this transform would work against the flight to
  // the player.
  Tweens::Kill(t);
  // The gain is counted at the touch and does not wait for the flight to end.
  EventManager::AddCoinAction(_stoneType, _addValue);
  // Takes the coin out of the spawner's saved list by its ID, so that it is not restored at the
  // next load.
  if (_stoneType == StoneType::gold) EventManager::RemoveGoldFromListAction(coinID);
  Tweens::Scale(t, t->localScale() / 1.2f, 0.2f);
  ObjectRef<GameObject> self(gameObject());
  Tweens::Jump(t, player->position() + Vec3(0, 1.5f, 0), 2.5f, 1, 0.2f).OnComplete([self] {
    EventManager::VibrationPlayAction();
    if (GameObject* g = self.get()) Destroy(g);
  });
}

void CollectableObject::TakeByBot(Transform* bot) {
  if (_inAction || !bot) return;
  // Stored before the checks, so a _farmerCoin piece refused now is offered again to this bot when
  // Life's timer fires.
  _farmerTransform = bot;
  FarmerCoinReceiver* r = ReceiverOf(bot);
  FarmerBotDataSO* data = r ? r->farmerBotDataSO() : nullptr;
  if (!data || data->backPackDataList.empty()) return;
  if (data->backPackDataList.front().coinType != _stoneType) return;
  if (r->currentPackValue() >= r->ReturnMaxPackCount()) return;
  // Set only after every check has passed; a piece refused for its kind or a full pack can still
  // be taken by someone else.
  _inAction = true;
  r->CollectTheCoinAction();
  Random& rng = Random::Global();
  float lo = rng.Range(0.15f, 0.2f);
  float hi = rng.Range(0.2f, 0.35f);
  // The limits are random too, so pieces taken together do not arrive in step. With lo 0.16 and hi
  // 0.30 the flight lasts between those two; overall it stays within 0.15 to 0.35 s.
  float time = rng.Range(lo, hi);
  Transform* t = transform();
  Tweens::Kill(t);
  ObjectRef<GameObject> self(gameObject());
  Tweens::Jump(t, bot->position() + Vec3(0, 2, 0), 1, 1, time).OnComplete([self] {
    if (GameObject* g = self.get()) Destroy(g);
  });
}

namespace {
// Walkable ground at `p`: on the navigation mesh at the height of the ground, and clear of every
// fixed solid (a building, a wall); moving bodies and other pieces do not count.
bool Walkable(NavMeshSystem& nav, const Vec3& p, float groundY, Vec3& ground) {
  if (!nav.SamplePosition(Vec3(p.x, groundY, p.z), 0.75f, ground) || std::abs(ground.y - groundY) >= 0.75f) return false;
  // The sphere spans 0.4 to 1.2 above the ground, so the ground itself does not count as an
  // obstacle.
  for (Collider* c : Physics::OverlapSphere(Vec3(ground.x, groundY + 0.8f, ground.z), 0.4f, kAllLayers, QueryTriggers::Ignore)) {
    GameObject* g = c->gameObject();
    if (g->GetComponent<RigidBody>() || g->GetComponent<CharacterMover>() || g->GetComponentInParent<CollectableObject>()) continue;
    return false;
  }
  return true;
}
}  // namespace

Vec3 CollectableObject::Landing(World& w, const Vec3& from, const Vec3& at) {
  NavMeshSystem* nav = w.GetSystem<NavMeshSystem>();
  if (!nav || !nav->built()) return at;
  constexpr int kSteps = 8;
  for (int k = 0; k <= kSteps; ++k) {
    // Walks back from the target in eighths. For a throw from x = 0 to x = 8 it tries 8, 7, 6 and
    // so on down to 0, and the first walkable spot wins.
    Vec3 p = at + (from - at) * (static_cast<float>(k) / kSteps), ground;
    if (Walkable(*nav, p, from.y, ground)) return Vec3(ground.x, at.y, ground.z);
  }
  return Vec3(from.x, at.y, from.z);
}

}  // namespace tw::game
