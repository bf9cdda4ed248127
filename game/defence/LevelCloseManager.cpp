/*
 * Runs the gold income of a finished level. Awake reads from the saved flag whether the level is
 * done, and a tower transition event can open it later; both go through
 * OutColliderOpenCloseAction. GoldLoop runs from Start in either case and idles until the
 * collection zone's _canSpawnMoney flag is set and there is room. Changes to the stock while
 * running pass through SetStock, which keeps the number, the text and the save equal.
 */
#include "game/defence/LevelCloseManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/defence/LevelEndCoinCollect.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(LevelCloseManager);

void LevelCloseManager::Reflect(Fields& f) {
  f("_mainTowerDataSO", _mainTowerDataSO)("_levelEndCoinCollectManager", _levelEndCoinCollectManager);
  f("_levelOutCollider", _levelOutCollider)("_moneyText", _moneyText)("_spawnMoneyCount", _spawnMoneyCount);
  f("_maxMoneyCapacity", _maxMoneyCapacity)("_spawnMoneySpeed", _spawnMoneySpeed);
}

void LevelCloseManager::Validate(ContentIssues& issues) const {
  if (!_mainTowerDataSO) issues.Error("_mainTowerDataSO", "expected the tower whose level this is");
  if (!(_spawnMoneySpeed > 0)) issues.Error("_spawnMoneySpeed", "expected seconds above 0");
}

int LevelCloseManager::towerID() const { return _mainTowerDataSO ? _mainTowerDataSO->towerID : 0; }

void LevelCloseManager::Awake() {
  // Gives the zone its way back to this manager, before the call below sets the zone's flag.
  if (LevelEndCoinCollect* z = _levelEndCoinCollectManager.get()) z->_levelCloseManager.reset(this);
  OutColliderOpenCloseAction(Prefs::GetInt(SaveKeys::TowerZoneDone(towerID()), 0) == 1);
}

void LevelCloseManager::OnEnable() {
  subs_.Add<&LevelCloseManager::TowerTransitionAction>(EventManager::OnTowerTransitionAction, this);
}

void LevelCloseManager::OnDisable() { subs_.Clear(); }

void LevelCloseManager::Start() { StartSequence(GoldLoop()); }

void LevelCloseManager::OutColliderOpenCloseAction(bool statue) {
  if (LevelEndCoinCollect* z = _levelEndCoinCollectManager.get()) z->_canSpawnMoney = statue;
  if (Text* t = _moneyText.get()) t->gameObject()->SetActive(statue);
  GameObject* out = _levelOutCollider.get();
  if (!statue) {
    if (out) out->SetActive(false);
    return;
  }
  // The stock is taken from the save on opening, so gold gathered in an earlier session is kept.
  _spawnMoneyCount = ReadSavedCounter(SaveKeys::TowerSpawnedMoneyCounter(towerID()));
  ShowCount();
  if (!out) return;
  const TowerStates* row = _mainTowerDataSO ? _mainTowerDataSO->CurrentState() : nullptr;
  // A towerRange of 5 gives a scale of 9.5 on all three axes; without a state row the scale is 1.
  const float r = row ? row->towerRange * 1.9f : 1.0f;
  ObjectRef<GameObject> ref(out);
  // The collider object is switched on after the 0.05 s scaling ends, so it does not appear at its
  // old size. The callback holds an ObjectRef because the object may be gone by then.
  Tweens::Scale(out->transformPtr(), Vec3(r), 0.05f).SetLink(this).OnComplete([ref] {
    if (GameObject* g = ref.get()) g->SetActive(true);
  });
}

void LevelCloseManager::TowerTransitionAction(int id) {
  if (id == towerID()) OutColliderOpenCloseAction(true);
}

void LevelCloseManager::ShowCount() {
  if (Text* t = _moneyText.get()) t->text = std::to_string(_spawnMoneyCount);
}

void LevelCloseManager::SetStock(int count) {
  // A negative count is stored as 0.
  _spawnMoneyCount = std::max(0, count);
  ShowCount();
  Prefs::SetInt(SaveKeys::TowerSpawnedMoneyCounter(towerID()), _spawnMoneyCount);
}

// The limit is exclusive: with a capacity of 200, a stock of 199 still grows and 200 waits until
// some is taken.
bool LevelCloseManager::CanAdd() const {
  const LevelEndCoinCollect* z = _levelEndCoinCollectManager.get();
  return z && z->_canSpawnMoney && _spawnMoneyCount < _maxMoneyCapacity;
}

Sequence LevelCloseManager::GoldLoop() {
  for (;;) {
    co_await Wait(_spawnMoneySpeed);
    if (!CanAdd()) {
      // Once room appears, the loop waits one more full interval before it adds gold.
      co_await WaitUntil([this] { return CanAdd(); });
      continue;
    }
    SetStock(_spawnMoneyCount + 1);
    // The flag lets one punch finish before the next begins. At the default speed gold arrives
    // every 0.3 s, as long as the punch lasts, so they could otherwise overlap on a scale that is
    // still moving.
    if (_textFlag && _moneyText) {
      _textFlag = false;
      Tweens::PunchScale(_moneyText->transform(), Vec3(0.1f), 0.3f, 10, 1).SetLink(this).OnComplete([this] {
        _textFlag = true;
      });
    }
  }
}

void LevelCloseManager::LateUpdate() {
  Text* t = _moneyText.get();
  if (!t || !t->gameObject()->activeInHierarchy()) return;
  if (Camera* cam = Camera::Main(world())) {
    // Points from the camera to the text, so the text's forward axis faces away from the viewer. A
    // zero vector is skipped because it cannot be normalized.
    Vec3 along = t->transform()->position() - cam->transform()->position();
    if (glm::length(along) > 1e-6f) t->transform()->SetRotation(LookRotation(glm::normalize(along), kUp));
  }
}

}  // namespace tw::game
