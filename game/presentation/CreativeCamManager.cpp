/*
 * Stages scripted camera shots and tower effects from the keyboard, in developer mode only. The
 * "e" key plays the shot whose state equals stateID from the list chosen by creativeID; its
 * actions run first, then AfterShot aims and triggers the camera and moves stateID on. The other
 * keys fire single effects such as showing characters, dropping resource pieces, swapping tower
 * models or hiding objects. Timed effects run as sequences, so they continue over later frames
 * while Update goes on reading keys.
 */
#include "game/presentation/CreativeCamManager.h"

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "game/frame/ArcherDataSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/StoneData.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(CreativeCamManager);

void CreativeCamManager::Reflect(Fields& f) {
  f("creativeID", creativeID)("_mainCamAnim", _mainCamAnim)("stateID", stateID)("_playerMovement", _playerMovement);
  f("_towerDataSO", _towerDataSO)("_npcs", _npcs)("_lastNPCSpawn", _lastNPCSpawn)("_stateDrivenCamera", _stateDrivenCamera);
  f("_towerExpoParticle", _towerExpoParticle)("_towerBodyPart", _towerBodyPart)("_towerCloseobject", _towerCloseobject);
  f("_stoneDataSO", _stoneDataSO)("_playerFollowCam", _playerFollowCam)("_lastTowerRangeSet", _lastTowerRangeSet);
  f("woodAndStoneObj", woodAndStoneObj)("_towerWood", _towerWood)("_towerStone", _towerStone)("_towerGold", _towerGold);
  f("_canStateDownForTower", _canStateDownForTower)("_openEnvrmntObj", _openEnvrmntObj)("_towerCloseObj", _towerCloseObj);
  f("_openTowerObj", _openTowerObj)("_stoneDropAreas", _stoneDropAreas);
  f("creative1CamClassList", creative1CamClassList)("creative2CamClassList", creative2CamClassList);
}

void CreativeCamManager::Awake() {
  stateID = 1;
  // The animator trigger of a first-list shot is derived from its type, replacing whatever name
  // was loaded. Second-list shots keep the name from their fields.
  for (CreativeCamClass& shot : creative1CamClassList) shot.camName = Name(shot.creativeType1);
  if (VirtualCamera* follow = _playerFollowCam.get()) follow->fieldOfView = 60;
}

void CreativeCamManager::ShowAll(const std::vector<ObjectRef<GameObject>>& list, bool on) {
  for (const auto& r : list)
    if (GameObject* g = r.get()) g->SetActive(on);
}

void CreativeCamManager::PlayExplosions() {
  for (const auto& r : _towerExpoParticle)
    if (ParticleEffect* p = r.get()) p->Play();
}

void CreativeCamManager::SetPlayerBool(const char* name, bool on) {
  if (GameObject* p = _playerMovement.get())
    if (Animator* a = p->GetComponentInChildren<Animator>()) a->SetBool(name, on);
}

// Walks the whole scene with an explicit stack instead of recursion. The last entry pushed is
// visited first, so the search starts from the last root, and the front of the result is the first
// zone met on that path. Callers treat that front zone as the one to resize.
std::vector<Transform*> CreativeCamManager::FireZones() const {
  std::vector<Transform*> out;
  std::vector<GameObject*> stack;
  for (const auto& r : world().scene().roots()) stack.push_back(r.get());
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (g->GetComponentByTypeName("TowerZone")) out.push_back(g->transformPtr());
    for (int i = 0; i < g->transform().childCount(); ++i) stack.push_back(g->transform().GetChild(i)->gameObject());
  }
  return out;
}

void CreativeCamManager::DropPiece(StoneType type) {
  GameObject* player = _playerMovement.get();
  StoneDataList* entry = _stoneDataSO ? _stoneDataSO->StoneDataReturner(type) : nullptr;
  // Any absent part means no piece is dropped, and the empty check keeps the random index below
  // valid.
  if (!player || !entry || !entry->stonePiece || _stoneDropAreas.empty()) return;
  Transform* land = _stoneDropAreas[world().random().Range(0, static_cast<int>(_stoneDropAreas.size()))].get();
  if (!land) return;
  GameObject* piece = Instantiate(entry->stonePiece, player->transform().position() + Vec3(0, 0.8f, 0), Quat(1, 0, 0, 0));
  if (!piece) return;
  // The piece may be destroyed by something else during its 0.4 second jump, so the completion
  // looks it up again.
  ObjectRef<GameObject> ref(piece);
  Tweens::Jump(piece->transformPtr(), land->position(), 1, 1, 0.4f).OnComplete([ref] {
    if (GameObject* p = ref.get()) Destroy(p);
  });
}

// Drops the pieces first, then swaps the models and grows the zone. With count 30 the drops take
// about 30 * 0.08 = 2.4 seconds, so the new tower appears after that.
Sequence CreativeCamManager::Shower(int count, StoneType type, GameObject* newModel, GameObject* oldModel,
                                    float zoneSize, float fov) {
  // References survive the waits below even if a model is destroyed meanwhile; raw pointers would
  // dangle.
  ObjectRef<GameObject> next(newModel), old(oldModel);
  for (int i = 0; i < count; ++i) {
    DropPiece(type);
    co_await Wait(0.08);
  }
  // Collected after the last wait, so these raw pointers are used within one frame.
  std::vector<Transform*> zones = FireZones();
  // All zones go dark, then just the front one comes back, leaving a single visible zone.
  for (Transform* z : zones) z->gameObject()->SetActive(false);
  if (GameObject* o = old.get()) o->SetActive(false);
  if (GameObject* n = next.get()) n->SetActive(true);
  if (!zones.empty()) {
    Transform* z = zones.front();
    z->gameObject()->SetActive(true);
    // A zoneSize of 25 gives a width of 47.5, and 50 gives 95.
    Tweens::Scale(z, Vec3(1.9f * zoneSize, 0.015f, 1.9f * zoneSize), 0.15f);
    Tweens::MoveY(z, 0.1f, 0.1f);
  }
  PlayExplosions();
  if (VirtualCamera* follow = _playerFollowCam.get()) {
    ObjectRef<VirtualCamera> cam(follow);
    // Reads the current view angle and eases it to fov over one second. Both lambdas check the
    // reference, since the camera may go away before the tween ends.
    Tweens::Float(
        follow, [cam] { return cam ? cam->fieldOfView : 60.0f; },
        [cam](float v) {
          if (VirtualCamera* c = cam.get()) c->fieldOfView = v;
        },
        fov, 1);
  }
}

Sequence CreativeCamManager::RandomShower() {
  co_await Wait(0.3);
  const int kinds = _stoneDataSO ? static_cast<int>(_stoneDataSO->StoneDataLists.size()) : 0;
  // Up to 60 drops, about 4.8 seconds. The range starts at 1, so the first entry of the list is
  // left out, and fewer than two entries mean no drops.
  for (int i = 0; i < 60 && kinds > 1; ++i) {
    DropPiece(_stoneDataSO->StoneDataLists[world().random().Range(1, kinds)].stoneType);
    co_await Wait(0.08);
  }
}

Sequence CreativeCamManager::WalkToTower() {
  GameObject* player = _playerMovement.get();
  Transform* dest = _towerDataSO ? _towerDataSO->playerResetTransform.get() : nullptr;
  if (!player) co_return;
  // The flag lets the stop-digging event go out once, however often this shot is played.
  if (!diggingStopped_) {
    diggingStopped_ = true;
    EventManager::DiggingAction(false, nullptr, 1, 1, StoneType::wood);
  }
  // The player's own movement is switched off so that it does not work against the tweens below.
  if (auto* control = dynamic_cast<Behaviour*>(player->GetComponentByTypeName("PlayerMovement"))) control->SetEnabled(false);
  Transform* t = player->transformPtr();
  if (dest) Tweens::Move(t, dest->position(), 3.5f);
  Tweens::Rotate(t, Vec3(0, 210, 0), 0.3f);
  SetPlayerBool("CreativeWalk", true);
  co_await Wait(1.6);
  SetPlayerBool("CreativeWalk", false);
  // The player is looked up again because it may have been destroyed during the wait.
  if (GameObject* p = _playerMovement.get()) Tweens::Rotate(p->transformPtr(), Vec3(0, -90, 0), 0.1f);
}

// Last step of every shot. The camera is aimed before the trigger, so the blend already heads for
// the right place. A shot without a camera, look point or name skips that part but still advances
// stateID, so the next press moves on.
void CreativeCamManager::AfterShot(const CreativeCamClass& shot) {
  if (VirtualCamera* cam = shot.cam.get())
    if (Transform* look = shot.lookPosTransform.get()) {
      cam->follow.reset(look);
      cam->lookAt.reset(look);
    }
  if (Animator* a = _mainCamAnim.get(); a && !shot.camName.empty()) a->SetTrigger(shot.camName);
  ++stateID;
}

void CreativeCamManager::TriggerCamAction1(CreativeCamClass shot) {
  switch (shot.creativeType1) {
    case CreativeType1::looktopmap: ShowAll(_npcs, true); break;
    case CreativeType1::towerandplayerlook:
      SetPlayerBool("Terrified", true);
      ShowAll(_npcs, true);
      break;
    case CreativeType1::archereyeslook: StartSequence(WalkToTower()); break;
    default: break;
  }
  // Must be set before AfterShot fires the trigger, so that this shot's own switch uses the new
  // blend time.
  if (StateDrivenCamera* sdc = _stateDrivenCamera.get())
    sdc->defaultBlend = shot.creativeType1 == CreativeType1::lookarrow ? 0.35f : 0.4f;
  AfterShot(shot);
}

void CreativeCamManager::TriggerCamAction2(CreativeCamClass shot) {
  switch (shot.creativeType2) {
    case CreativeType2::looknpcs:
      ShowAll(_npcs, true);
      SetPlayerBool("Terrified", true);
      // Unlocks the "r" key in Update, which has no effect until this shot has played.
      _canStateDownForTower = true;
      break;
    case CreativeType2::lookdropmoney: StartSequence(RandomShower()); break;
    case CreativeType2::looktowerupandnps: {
      if (StateDrivenCamera* sdc = _stateDrivenCamera.get()) sdc->defaultBlend = 0.25f;
      std::vector<Transform*> zones = FireZones();
      // As in Shower, every zone is hidden and just the front one is shown again, here scaled to
      // 75.
      for (Transform* z : zones) z->gameObject()->SetActive(false);
      if (GameObject* c = _towerCloseObj.get()) c->SetActive(false);
      if (GameObject* o = _openTowerObj.get()) o->SetActive(true);
      ShowAll(_openEnvrmntObj, true);
      if (!zones.empty()) {
        zones.front()->gameObject()->SetActive(true);
        Tweens::Scale(zones.front(), Vec3(75, 0.1f, 75), 0.1f);
      }
      ShowAll(_npcs, true);
      PlayExplosions();
      break;
    }
    default: break;
  }
  AfterShot(shot);
}

void CreativeCamManager::Update() {
  if (!world().developerMode) return;
  if (Input::KeyPressedThisFrame("1")) ShowAll(_npcs, true);
  if (Input::KeyPressedThisFrame("2")) StartSequence(Shower(30, StoneType::wood, _towerStone.get(), _towerWood.get(), 25, 67));
  if (Input::KeyPressedThisFrame("3")) {
    StartSequence(Shower(30, StoneType::stone, _towerGold.get(), _towerStone.get(), 50, 74));
    // The same 50 as the zone size passed above, so the data's range goes with the size of the
    // shown zone.
    if (_lastTowerRangeSet) _lastTowerRangeSet->range = 50;
  }
  if (Input::KeyPressedThisFrame("4")) ShowAll(_lastNPCSpawn, true);
  if (Input::KeyPressedThisFrame("e")) {
    // Any creativeID other than 1 selects the second list here, but the check below lets only 1
    // and 2 play.
    const auto& list = creativeID == 1 ? creative1CamClassList : creative2CamClassList;
    if (creativeID == 1 || creativeID == 2)
      for (const CreativeCamClass& shot : list)
        if (shot.state == stateID) {
          if (creativeID == 1)
            TriggerCamAction1(shot);
          else
            TriggerCamAction2(shot);
          // Needed because AfterShot has already raised stateID. With shots in states 1, 2 and 3,
          // going on would match each next shot and play them all on one press. It also means the
          // first of two shots with equal states wins.
          break;
        }
  }
  if (Input::KeyPressedThisFrame("r") && _canStateDownForTower) {
    for (const auto& r : _npcs)
      if (GameObject* g = r.get())
        if (Animator* a = g->GetComponentInChildren<Animator>()) a->SetBool("Fight", true);
    PlayExplosions();
    ShowAll(_towerCloseobject, false);
    if (Transform* body = _towerBodyPart.get()) Tweens::LocalMoveY(body, -12, 0.15f);
    // The zones stay as they are here; just the front one shrinks to 16.
    std::vector<Transform*> zones = FireZones();
    if (!zones.empty()) Tweens::Scale(zones.front(), Vec3(16, 0.05f, 16), 0.15f);
  }
  if (Input::KeyPressedThisFrame("z") && !woodAndStoneObj.empty())
    if (GameObject* g = woodAndStoneObj[0].get()) g->SetActive(false);
  // The size check covers index 1, so a list with one object answers to "z" alone.
  if (Input::KeyPressedThisFrame("x") && woodAndStoneObj.size() > 1)
    if (GameObject* g = woodAndStoneObj[1].get()) g->SetActive(false);
}

}  // namespace tw::game
