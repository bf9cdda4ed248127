/*
 * Cycles a courier through waiting, fetching and handing over, using a few flags that the trigger,
 * Update and the pile's calls pass between them. A finished timer allows a trip, the player's
 * touch starts it, and the pile then fills the courier and calls it home. Reaching home in Update
 * enables touches again and restarts the timer. A touch while it holds gold starts a sequence that
 * moves the pieces to the player. The total must stay equal to the sum of the per-type counts, so
 * both change and are saved together.
 */
#include "game/workers/HelperLV2.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(HelperLV2);

void HelperLV2::Reflect(Fields& f) {
  f("_helperID", _helperID)("_mainNav", _mainNav)("_mainAnim", _mainAnim);
  f("_farmerCollectZonePos", _farmerCollectZonePos)("_timerImage", _timerImage)("_stoneDataSO", _stoneDataSO);
  f("_timer", _timer)("_maxCapacity", _maxCapacity)("_generalMoneyCount", _generalMoneyCount);
  f("_startPos", _startPos)("_idleStatue", _idleStatue)("_collectZone", _collectZone);
  f("_playerInside", _playerInside)("_canWalkToCollect", _canWalkToCollect)("_isEnable", _isEnable);
  f("_itemCounterText", _itemCounterText)("_backPackDataSO", _backPackDataSO);
  f("helperCollectData", helperCollectData);
}

void HelperLV2::Validate(ContentIssues& issues) const {
  if (_maxCapacity <= 0) issues.Error("_maxCapacity", "expected a positive capacity, got " + std::to_string(_maxCapacity));
  if (_timer < 0) issues.Error("_timer", "expected a wait of 0 s or more");
}

void HelperLV2::Awake() {
  if (Image* ring = _timerImage.get()) {
    Transform* t = ring->transform();
    if (!_itemCounterText && t->childCount() > 0) _itemCounterText.reset(t->GetChild(0)->gameObject()->GetComponent<Text>());
  }
  // Kept in the parent's space, so ReturnWaitPosition has to convert it to a world point before
  // giving it to the agent.
  _startPos = transform()->localPosition();
  if (!_mainNav) _mainNav.reset(GetComponent<NavAgent>());
  if (!_mainAnim) _mainAnim.reset(GetComponentInChildren<Animator>());
  _canWalkToCollect = false;
  _isEnable = true;
  _generalMoneyCount = std::max(0, Prefs::GetInt(SaveKeys::HelperGeneralMoney(_helperID), 0));
  for (auto& e : helperCollectData) e.coinCount = std::max(0, Prefs::GetInt(SaveKeys::HelperMoneyDatas(e.stoneType, _helperID), 0));
  if (Text* t = _itemCounterText.get()) t->text = _generalMoneyCount > 0 ? std::to_string(_generalMoneyCount) : "";
}

void HelperLV2::Start() {
  if (SOShare* s = SOShare::Find()) {
    // References set in the content win; the shared assets only fill the gaps.
    if (!_stoneDataSO) _stoneDataSO = s->mainStoneData;
    if (!_backPackDataSO) _backPackDataSO = s->mainbackPackDataSO;
  }
  StartTimerRing();
}

void HelperLV2::SetWalk(bool on) {
  if (Animator* a = _mainAnim.get()) a->SetBool("Walk", on);
}

// Blocks trips until the ring is full, _timer seconds later. Without a ring there is nothing to
// wait for, so trips are allowed at once.
void HelperLV2::StartTimerRing() {
  _canWalkToCollect = false;
  Image* ring = _timerImage.get();
  if (!ring) {
    _canWalkToCollect = true;
    return;
  }
  ObjectRef<Image> ref(ring);
  Tweens::Float(ring, [ref] { return ref ? ref->fillAmount : 1.f; }, [ref](float v) { if (ref) ref->fillAmount = v; }, 1.f, _timer)
      .OnComplete([this, ref] {
        _canWalkToCollect = true;
        if (Image* r = ref.get()) {
          // Emptied on completion, so the next fill starts from 0 instead of an already full ring.
          r->fillAmount = 0;
          Tweens::Kill(r);
        }
      });
}

void HelperLV2::RefreshCounter() {
  Text* t = _itemCounterText.get();
  if (!t) return;
  t->text = _generalMoneyCount > 0 ? std::to_string(_generalMoneyCount) : "";
  Transform* tt = t->transform();
  // Hand-over refreshes the counter every 0.1 s while the growth takes 0.15 s, so the previous
  // tween is often still running. Killing it and restoring the scale gives each pulse the same
  // start at 1.
  Tweens::Kill(tt);
  tt->SetLocalScale(Vec3(1, 1, 1));
  ObjectRef<Transform> ref(tt);
  Tweens::Scale(tt, 1.3f, 0.15f).OnComplete([ref] {
    if (Transform* x = ref.get()) x->SetLocalScale(Vec3(1, 1, 1));
  });
}

void HelperLV2::SaveEntry(const CollectDataList& e) {
  Prefs::SetInt(SaveKeys::HelperGeneralMoney(_helperID), _generalMoneyCount);
  Prefs::SetInt(SaveKeys::HelperMoneyDatas(e.stoneType, _helperID), e.coinCount);
}

// Adds one piece to the first entry of that type. A type without an entry changes nothing, not
// even the total. The capacity is not checked here; the caller can read it through maxCapacity().
void HelperLV2::CollectMoney(StoneType stoneType) {
  for (auto& e : helperCollectData) {
    if (e.stoneType != stoneType) continue;
    ++e.coinCount;
    ++_generalMoneyCount;
    RefreshCounter();
    SaveEntry(e);
    return;
  }
}

void HelperLV2::ReturnWaitPosition() {
  if (NavAgent* n = _mainNav.get()) {
    n->ResetPath();
    n->SetDestination(transform()->parent() ? transform()->parent()->TransformPoint(_startPos) : _startPos);
  }
  SetWalk(true);
  _idleStatue = true;
  // Cleared so that Update treats the next arrival as coming home, not as reaching the pile.
  _collectZone = false;
}

// A missing, disabled or inactive agent never counts as arrived, so the waiting flags stay set
// until it can walk again. Being 0.4 away with a path and some speed is not enough; it must also
// come to rest.
bool HelperLV2::Arrived() const {
  const NavAgent* n = _mainNav.get();
  if (!n || !n->enabled() || !n->gameObject()->activeInHierarchy()) return false;
  if (n->pathPending() || n->remainingDistance() > 0.5f) return false;
  return !n->hasPath() || glm::length(n->velocity()) == 0.f;
}

void HelperLV2::Update() {
  if (_idleStatue && Arrived()) {
    _isEnable = true;
    _idleStatue = false;
    SetWalk(false);
    if (NavAgent* n = _mainNav.get()) n->ResetPath();
    StartTimerRing();
  }
  // Reaching the pile only stops the walk. _isEnable stays false, so the player's touch does
  // nothing until the courier is home.
  if (_collectZone && Arrived()) {
    _collectZone = false;
    SetWalk(false);
    if (NavAgent* n = _mainNav.get()) n->ResetPath();
  }
  if (Image* ring = _timerImage.get()) {
    if (Camera* cam = Camera::Main(world())) {
      Transform* rt = ring->transform();
      Vec3 along = rt->position() - cam->transform()->position();
      // Turns the ring along the line from the camera. At almost zero distance there is no
      // direction to normalize, so the old rotation stays.
      if (glm::length(along) > 1e-4f) rt->SetRotation(LookRotation(glm::normalize(along), kUp));
    }
  }
}

void HelperLV2::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  if (!g->CompareTag(Constants::Tags::Player) || !_isEnable) return;
  // An empty courier may leave only when it is not on its way home and the timer has run out. The
  // total separates this case from the hand-over below, so one touch never starts both.
  if (!_idleStatue && _canWalkToCollect && _generalMoneyCount <= 0) {
    if (Transform* pile = _farmerCollectZonePos.get()) {
      _isEnable = false;
      if (NavAgent* n = _mainNav.get()) {
        n->ResetPath();
        n->SetDestination(pile->position());
      }
      SetWalk(true);
      _collectZone = true;
    }
  }
  if (!_playerInside && _generalMoneyCount > 0) {
    _playerInside = true;
    // If the player leaves and returns within the sequence's 0.1 s wait, the running loop sees
    // _playerInside true again and carries on, so a second one must not start beside it.
    if (!handOver_) StartSequence(HandOver(ObjectRef<Transform>(g->transformPtr())));
  }
}

void HelperLV2::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag(Constants::Tags::Player)) _playerInside = false;
}

// Gives one piece per step, taking the entries in turn. With counts 2, 0 and 1 the pieces leave at
// about 0, 0.2 and 0.3 s, because an empty entry still uses up its step.
Sequence HelperLV2::HandOver(ObjectRef<Transform> player) {
  handOver_ = true;
  size_t k = 0;
  while (_playerInside) {
    // Asked before each piece, since the piece just given may have filled the pack. Clearing
    // _playerInside lets the player's next entry start a new hand-over.
    if (!_backPackDataSO || !_backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack))) {
      _playerInside = false;
      break;
    }
    if (helperCollectData.empty() || _generalMoneyCount <= 0) break;
    CollectDataList& e = helperCollectData[k % helperCollectData.size()];
    if (e.coinCount > 0) {
      --e.coinCount;
      --_generalMoneyCount;
      RefreshCounter();
      SaveEntry(e);
      // The player is credited before the piece flies, so the gold arrives even when there is no
      // prefab or target for the visual.
      EventManager::AddCoinAction(e.stoneType, 1);
      StoneDataList* d = _stoneDataSO ? _stoneDataSO->StoneDataReturner(e.stoneType) : nullptr;
      Transform* to = player.get();
      if (d && d->stonePiece && to) {
        if (GameObject* piece = Instantiate(d->stonePiece, transform()->position(), Quat(1, 0, 0, 0))) {
          ObjectRef<GameObject> ref(piece);
          // The target is the player's position at launch, raised by 1.5; the piece does not
          // follow a moving player and is destroyed on landing.
          Tweens::Jump(piece->transformPtr(), to->position() + Vec3(0, 1.5f, 0), 1, 1, 0.4f).OnComplete([ref] {
            if (GameObject* p = ref.get()) World::Current()->Destroy(p);
          });
        }
      }
    }
    k = (k + 1) % helperCollectData.size();
    co_await Wait(0.1);
  }
  // Each way out of the loop reaches this line; without it no later touch could start a hand-over.
  handOver_ = false;
}

}  // namespace tw::game
