/*
 * Moves arrows from the player's carried count into a tower's stock while the player stands in the
 * trigger. Entering starts PlayerDrop, which repeats until playerInside turns false; leaving the
 * zone or disabling the component clears that flag. The stock is kept in the tower's data object
 * rather than here, so ShootArrowAction only redraws the text when an event carries this tower's
 * ID.
 */
#include "game/production/ArrowDropZone.h"

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ArrowDropZone);

void ArrowDropZone::Reflect(Fields& f) {
  f("_mainTowerDataSO", _mainTowerDataSO)("_stoneDataSO", _stoneDataSO)("_collectDataSO", _collectDataSO);
  f("_stoneDropAreas", _stoneDropAreas)("_arrowCounterText", _arrowCounterText)("_uiTransform", _uiTransform);
  f("playerInside", playerInside);
}

void ArrowDropZone::Validate(ContentIssues& issues) const {
  if (!_mainTowerDataSO) issues.Error("_mainTowerDataSO", "a drop zone needs its tower");
  if (!_collectDataSO) issues.Error("_collectDataSO", "a drop zone needs the player's carried counts");
}

void ArrowDropZone::Awake() {
  TowerDataSO* d = _mainTowerDataSO;
  if (!d) return;
  // A missing key reads as 0, and 0 selects the start count. With a start count of 20, a saved 7
  // gives 7.
  int saved = Prefs::GetInt(SaveKeys::TowerArrowCount(d->towerID), 0);
  d->mainTowerCurrentArrowCount = saved == 0 ? d->mainTowerStartArrowCount : saved;
  ShowCount();
}

void ArrowDropZone::OnEnable() { subs_.Add<&ArrowDropZone::ShootArrowAction>(EventManager::OnShootArrowAction, this); }

void ArrowDropZone::OnDisable() {
  subs_.Clear();
  // PlayerDrop tests this flag before each pass, so clearing it ends the handover even when no
  // exit is reported.
  playerInside = false;
}

void ArrowDropZone::ShowCount() {
  if (Text* t = _arrowCounterText.get(); t && _mainTowerDataSO)
    t->text = std::to_string(_mainTowerDataSO->mainTowerCurrentArrowCount);
}

void ArrowDropZone::ShootArrowAction(int towerID) {
  if (_mainTowerDataSO && towerID == _mainTowerDataSO->towerID) ShowCount();
}

void ArrowDropZone::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  playerInside = true;
  StartSequence(PlayerDrop(ObjectRef<Transform>(other.gameObject()->transformPtr())));
}

void ArrowDropZone::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag(Constants::Tags::Player)) playerInside = false;
}

Sequence ArrowDropZone::PlayerDrop(ObjectRef<Transform> player) {
  // The loop keeps polling when there is nothing to hand over, so arrows gained while standing
  // here are taken too.
  while (playerInside) {
    CollectDataList* arrows = _collectDataSO ? _collectDataSO->CoinCountReturner(StoneType::arrow) : nullptr;
    if (arrows && arrows->coinCount >= 1 && _mainTowerDataSO) {
      StoneDataList* kind = _stoneDataSO ? _stoneDataSO->StoneDataReturner(StoneType::arrow) : nullptr;
      if (kind && kind->stonePiece && player) {
        Vec3 to = transform()->position();
        if (!_stoneDropAreas.empty())
          if (const auto& p = _stoneDropAreas[static_cast<size_t>(
                  Random::Global().Range(0, static_cast<int>(_stoneDropAreas.size())))])
            to = p->position();
        GameObject* piece = Instantiate(kind->stonePiece, player->position() + Vec3(0, 0.6f, 0), Quat(1, 0, 0, 0));
        // The landing callback holds a reference instead of the raw pointer, because the piece may
        // be gone before the 0.4 s jump ends.
        ObjectRef<GameObject> ref(piece);
        Tweens::Jump(piece->transformPtr(), to, 1, 1, 0.4f).OnComplete([ref] {
          if (GameObject* g = ref.get()) Destroy(g);
        });
      }
      // The flying piece is only for show: the stock rises even when no piece could be made. It is
      // saved per arrow, so a sudden exit keeps what was handed over.
      _mainTowerDataSO->mainTowerCurrentArrowCount += 1;
      ShowCount();
      Prefs::SetInt(SaveKeys::TowerArrowCount(_mainTowerDataSO->towerID), _mainTowerDataSO->mainTowerCurrentArrowCount);
      EventManager::MoneyDropAction(StoneType::arrow, 1);
    }
    co_await Wait(0.1);
  }
}

}  // namespace tw::game
