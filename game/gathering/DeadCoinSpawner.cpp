/*
 * Spawns coin pickups where an NPC died, scatters them and keeps a saved list of those still lying
 * there, from which Awake puts them back. A list entry and its pickup share an ID; when a gold
 * piece is taken, CollectableObject sends that ID back and the entry is removed. Changes to the
 * list are marked as they happen, and pausing or quitting writes it out at once.
 */
#include "game/gathering/DeadCoinSpawner.h"

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/gathering/CollectableObject.h"

namespace tw::game {

TW_REGISTER_COMPONENT(DeadCoinSpawner);

void DeadCoinSpawner::Reflect(Fields& f) {
  f("_collectableObject", _collectableObject)("_coinDropSize", _coinDropSize)("_dropedCount", _dropedCount);
  f("coinDataList", coinDataList);
  f.Method("NPCDeadCoinSpawnAction", this, &DeadCoinSpawner::NPCDeadCoinSpawnAction);
}

void DeadCoinSpawner::Validate(ContentIssues& issues) const {
  if (!_collectableObject) issues.Error("_collectableObject", "the spawner needs the coin pickup template");
}

void DeadCoinSpawner::Awake() {
  saved_.Bind(SaveKeys::CoinDataList(), &coinDataList);
  // Entries that came with the component's own data are dropped, so only saved coins are restored.
  // The list has to be bound before Read, which fills it through that pointer.
  coinDataList.clear();
  saved_.Read();
  if (!_collectableObject) return;
  for (CoinDataClass& c : coinDataList) {
    GameObject* coin = Instantiate(_collectableObject, c.pos, Quat(1, 0, 0, 0), transform());
    // Saved positions are relative to this transform, so the local position is set explicitly
    // after spawning.
    coin->transform().SetLocalPosition(c.pos);
    c.coinObj = coin;
    if (auto* co = coin->GetComponent<CollectableObject>()) co->coinID = c.id;
    Spin(coin->transformPtr());
  }
}

void DeadCoinSpawner::OnEnable() {
  subs_.Add<&DeadCoinSpawner::NPCDeadCoinSpawnAction>(EventManager::OnNPCDeadCoinSpawnAction, this);
  subs_.Add<&DeadCoinSpawner::RemoveGoldFromListAction>(EventManager::OnRemoveGoldFromListAction, this);
}

void DeadCoinSpawner::OnDisable() { subs_.Clear(); }

void DeadCoinSpawner::NPCDeadCoinSpawnAction(Vec3 position, int dropCount) {
  if (!_collectableObject) return;
  Random& rng = Random::Global();
  for (int i = 0; i < dropCount; ++i) {
    GameObject* coin = Instantiate(_collectableObject, position, Quat(1, 0, 0, 0));
    coin->transform().SetParent(transform(), true);
    float dx = rng.Range(-5.0f, 5.0f), dz = rng.Range(-5.0f, 5.0f);
    int id = Random::NewId();
    if (auto* co = coin->GetComponent<CollectableObject>()) co->coinID = id;
    // Landing works in world space, while the list and LocalJump need a local position, so its
    // result is converted back.
    Vec3 pos = transform()->InverseTransformPoint(CollectableObject::Landing(
        world(), position, transform()->TransformPoint(Vec3(position.x + dx, 1.15f, position.z + dz))));
    // The landing spot is recorded before the jump starts, so a save made in mid-flight restores
    // the coin where it would have come to rest.
    coinDataList.emplace_back(id, pos, coin);
    ObjectRef<Transform> ref(coin->transformPtr());
    // The coin may be gone when the jump ends, hence the checked reference. The callback also
    // calls Spin on this component, so the tween is linked to it.
    Tweens::LocalJump(coin->transformPtr(), pos, 3, 1, 0.5f).OnComplete([this, ref] {
      if (Transform* t = ref.get()) {
        t->SetLocalRotation(Quat(1, 0, 0, 0));
        Spin(t);
      }
    }).SetLink(this);
  }
  saved_.MarkChanged();
}

void DeadCoinSpawner::Spin(Transform* t) {
  // The coin's face spins, not the coin: its trigger stays still, so the physics keeps it in
  // its grid of fixed colliders instead of rebuilding that grid every frame.
  if (GameObject* face = t->gameObject()->FindChild("Coin")) t = face->transformPtr();
  // The random duration keeps neighbouring coins from turning in step. Yoyo makes the face turn
  // once around and then back, without end.
  Tweens::LocalRotate(t, Vec3(0, 360, 0), Random::Global().Range(1.5f, 2.5f), RotateMode::FastBeyond360)
      .SetRelative()
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Yoyo);
}

void DeadCoinSpawner::RemoveGoldFromListAction(int coinID) {
  for (auto it = coinDataList.begin(); it != coinDataList.end(); ++it)
    if (it->id == coinID) {
      coinDataList.erase(it);
      log::debug("Deleted");
      saved_.MarkChanged();
      // Leaves right after the erase, which invalidates the iterator. An unknown ID changes
      // nothing.
      return;
    }
}

void DeadCoinSpawner::Save() {
  saved_.WriteNow();
  log::debug("CoinDataSet : {}", coinDataList.size());
}

// The flag is ignored, so the list is written on resuming as well as on pausing.
void DeadCoinSpawner::OnApplicationPause(bool) { Save(); }
void DeadCoinSpawner::OnApplicationQuit() { Save(); }

}  // namespace tw::game
