/*
 * Shuttles arrows from a workshop to a tower along a tweened path. CollectArrow fills the train at
 * the start and sends it off once full; the path's completion starts Unloading, which passes the
 * load to the tower and then plays the same path backwards, and the rewind opens the train for
 * loading again. `_collectZone` and `_dropZone` say whether it may take or give arrows. The load
 * lives in the pack data and is saved at each change.
 */
#include "game/production/TrainForArrow.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"
#include "game/frame/StoneData.h"
#include "game/frame/TowerDataSO.h"
#include "game/frame/TrainPackData.h"
#include "game/production/ArrowCreatorArea.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TrainForArrow);

void TrainForArrow::Reflect(Fields& f) {
  f("_machineUpgradeType", _machineUpgradeType)("_generalUpgradeDataSO", _generalUpgradeDataSO);
  f("_trainPackData", _trainPackData)("_mainTowerDataSO", _mainTowerDataSO)("_stoneDataSO", _stoneDataSO);
  f("_dropPosition", _dropPosition)("_stoneDropAreas", _stoneDropAreas)("_arrowCreatorArea", _arrowCreatorArea);
  f("_active", _active)("_collectZone", _collectZone)("_dropZone", _dropZone)("flag", flag);
  f("trackPoints", trackPoints)("trackDuration", trackDuration);
  f.Method("TrainArrievTheDropZone", this, &TrainForArrow::TrainArrievTheDropZone);
  f.Method("TrainArrievTheStartZone", this, &TrainForArrow::TrainArrievTheStartZone);
}

void TrainForArrow::Validate(ContentIssues& issues) const {
  if (!_trainPackData) issues.Error("_trainPackData", "a train needs its pack data");
  if (!_mainTowerDataSO) issues.Error("_mainTowerDataSO", "a train needs the tower it supplies");
  if (!_arrowCreatorArea) issues.Error("_arrowCreatorArea", "a train needs the workshop that loads it");
  if (trackPoints.size() < 2) issues.Error("trackPoints", "expected a track of at least 2 points");
  if (trackDuration <= 0) issues.Error("trackDuration", "expected a run time above 0");
}

int TrainForArrow::load() const { return _mainPackData ? _mainPackData->currentPackValue : 0; }

// With no upgrade row the capacity is 0, which even an empty train meets: it then leaves at Start,
// finds nothing to unload and comes back.
int TrainForArrow::MaxCapacity() const {
  const UpgradeValueData* row = _myUpgradeDataClass ? _myUpgradeDataClass->Current() : nullptr;
  return row ? row->maxCapacity : 0;
}

float TrainForArrow::Speed() const {
  const UpgradeValueData* row = _myUpgradeDataClass ? _myUpgradeDataClass->Current() : nullptr;
  // A time scale of 0 would freeze the run, so a missing or non-positive speed counts as 1.
  return row && row->productionSpeed > 0 ? row->productionSpeed : 1.0f;
}

void TrainForArrow::Awake() {
  if (_trainPackData && !_trainPackData->trainPackData.empty()) _mainPackData = &_trainPackData->trainPackData[0];
  // Several trains may serve one tower: the one with the lowest id keeps the tower's key, the
  // others keep their load under a key of their own.
  int tower = _mainTowerDataSO ? _mainTowerDataSO->towerID : 0;
  int me = _trainPackData ? _trainPackData->trainID : 0;
  bool first = true;
  // Compares only ids and tower references, which Awake does not set, so the order in which trains
  // wake does not matter. With ids 2, 5 and 7 on one tower, 2 takes the tower's key and the others
  // get keys with their own id.
  for (TrainForArrow* other : world().FindObjectsOfType<TrainForArrow>(true))
    if (other != this && other->_mainTowerDataSO == _mainTowerDataSO && other->_trainPackData &&
        other->_trainPackData->trainID < me)
      first = false;
  loadKey_ = first ? SaveKeys::ArrowTrainCount(tower) : SaveKeys::ArrowTrainCount(tower, me);
  if (_mainPackData) _mainPackData->currentPackValue = ReadSavedCounter(loadKey_);
  _collectZone = true;
  if (_generalUpgradeDataSO) _myUpgradeDataClass = _generalUpgradeDataSO->DataReturner(_machineUpgradeType);
}

void TrainForArrow::Start() {
  EnsureTrack();
  if (ArrowCreatorArea* w = _arrowCreatorArea.get(); w && _trainPackData) w->TrainAddAction(_trainPackData->trainID);
  _active = true;
  // A train restored with a full load must leave now, because CollectArrow tests for that only
  // after adding another arrow.
  if (load() >= MaxCapacity()) MoveForward();
}

void TrainForArrow::OnDisable() {
  // Unloading stops with the train; it starts again at the next arrival.
  _dropZone = false;
}

void TrainForArrow::EnsureTrack() {
  if (track_.IsActive()) return;
  std::vector<Vec3> points;
  for (auto& p : trackPoints)
    if (p) points.push_back(p->position());
  // Empty entries were skipped above, so a list that passes Validate can still end here. The move
  // methods then report arrival at once.
  if (points.size() < 2) return;
  transform()->SetPosition(points.front());
  track_ = Tweens::Path(transform(), points, trackDuration)
               .SetEase(Ease::InOutSine)
               .SetOrientToPath(true)
               .SetLink(this)
               .OnComplete([this] { TrainArrievTheDropZone(); })
               .OnRewind([this] { TrainArrievTheStartZone(); });
  track_.Pause();
}

void TrainForArrow::SaveLoad() { Prefs::SetInt(loadKey_, load()); }

void TrainForArrow::CollectArrow() {
  // Arrows offered while the train is away are refused and not counted.
  if (!_collectZone || !_mainPackData) return;
  _mainPackData->currentPackValue += 1;
  SaveLoad();
  if (load() >= MaxCapacity()) MoveForward();
  // One punch at a time: arrows arriving during it are counted without another, as overlapping
  // punches could leave the scale off.
  if (flag) {
    flag = false;
    Tweens::PunchScale(transform(), Vec3(0.1f), 0.15f, 10, 1).SetLink(this).OnComplete([this] { flag = true; });
  }
}

void TrainForArrow::MoveForward() {
  EnsureTrack();
  _collectZone = false;
  // Read at each departure, so an upgrade takes effect on the next run. A speed of 2 halves
  // `trackDuration`.
  track_.SetTimeScale(Speed());
  track_.PlayForward();
  if (!track_.IsActive()) TrainArrievTheDropZone();  // no track: it is at the tower at once
}

void TrainForArrow::MoveBackwards() {
  EnsureTrack();
  _dropZone = false;
  track_.SetTimeScale(Speed());
  track_.PlayBackwards();
  if (!track_.IsActive()) TrainArrievTheStartZone();
}

void TrainForArrow::TrainArrievTheDropZone() {
  _dropZone = true;
  _collectZone = false;
  StartSequence(Unloading());
}

void TrainForArrow::TrainArrievTheStartZone() {
  _dropZone = false;
  _collectZone = true;
}

// Passes on one arrow per turn, with a wait of 0.1 between turns. A load of 3 takes three turns,
// and the train heads back within the third without a further wait.
Sequence TrainForArrow::Unloading() {
  while (_dropZone) {
    if (load() > 0) {
      _mainPackData->currentPackValue -= 1;
      SaveLoad();
      StoneDataList* kind = _stoneDataSO ? _stoneDataSO->StoneDataReturner(StoneType::arrow) : nullptr;
      if (kind && kind->stonePiece) {
        Vec3 from = (_dropPosition ? _dropPosition->position() : transform()->position()) + Vec3(0, 0.6f, 0);
        Vec3 to = from;
        if (!_stoneDropAreas.empty())
          if (const auto& p = _stoneDropAreas[static_cast<size_t>(
                  Random::Global().Range(0, static_cast<int>(_stoneDropAreas.size())))])
            to = p->position();
        GameObject* piece = Instantiate(kind->stonePiece, from, Quat(1, 0, 0, 0));
        // The piece may be destroyed before the jump ends; the reference then gives null where a
        // raw pointer would dangle.
        ObjectRef<GameObject> ref(piece);
        Tweens::Jump(piece->transformPtr(), to, 1, 1, 0.4f).OnComplete([ref] {
          if (GameObject* g = ref.get()) Destroy(g);
        });
      }
      if (TowerDataSO* d = _mainTowerDataSO) {
        // The count is raised and saved before the event, so a listener reads the new number. The
        // tower has the arrow now, not when the piece lands.
        d->mainTowerCurrentArrowCount += 1;
        Prefs::SetInt(SaveKeys::TowerArrowCount(d->towerID), d->mainTowerCurrentArrowCount);
        EventManager::ShootArrowAction(d->towerID);
      }
    }
    // Empty (or arrived empty): back to the workshop to load.
    if (load() <= 0) {
      _dropZone = false;
      MoveBackwards();
    }
    if (_dropZone) co_await Wait(0.1);
  }
}

}  // namespace tw::game
