/*
 * Collects resources from a player standing in the area and, once every cost line is paid, swaps
 * the area for the object it builds. Awake hides an area that is already built; otherwise Start
 * restores the paid amounts and sets up the texts and the proximity copy. Entering the trigger
 * starts PaymentLoop, which ends in UpgradeTheTower, while OpenAreaAction completes the area
 * without payment. Both routes set built_ through MarkBuilt, and that flag keeps the area from
 * being completed twice. Other events only show or hide the area through SetOpen.
 */
#include "game/production/BuildSomthing.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/BackPackDataSO.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/QueryData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/presentation/UIOpenClose.h"
#include "game/production/FlyingPiece.h"

namespace tw::game {

TW_REGISTER_COMPONENT(BuildSomthing);

namespace {
void SetShown(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
}  // namespace

void BuildSomthing::Reflect(Fields& f) {
  f("openCloseType", openCloseType)("_customID", _customID)("buildID", buildID)("_createdObject", _createdObject);
  f("_colliderForUI", _colliderForUI)("_stoneDataSO", _stoneDataSO)("_collectData", _collectData);
  f("_mainDataSO", _mainDataSO)("_uiTransform", _uiTransform)("_uiOpenClose", _uiOpenClose)("_mainCol", _mainCol);
  f("_openDefault", _openDefault)("playerInside", playerInside)("upgradeText", upgradeText)("flag", flag);
  f("build", build)("colliderForUIOpenClose", colliderForUIOpenClose)("_indicatorMesh", _indicatorMesh);
  f("uiColliderCs", uiColliderCs)("_playerMoneyDropSpeed", _playerMoneyDropSpeed)("_stoneDropAreas", _stoneDropAreas);
  f("stoneID", stoneID)("_setParent", _setParent)("BuildAreaCost", BuildAreaCost);
  f.Method("ShowAreaForTask", this, &BuildSomthing::ShowAreaForTask);
  f.Method("UpgradeTheTower", this, &BuildSomthing::UpgradeTheTower);
}

void BuildSomthing::Validate(ContentIssues& issues) const {
  if (openCloseType == ObjectOpenCloseType::not_) issues.Error("openCloseType", "expected what the area builds");
  if (!_createdObject) issues.Error("_createdObject", "expected the object the area builds");
  if (!_colliderForUI) issues.Error("_colliderForUI", "expected the cost panel's proximity template");
  if (_stoneDropAreas.empty()) issues.Error("_stoneDropAreas", "expected at least one landing point");
  // A cost of 0 would still take one piece, because PaymentLoop compares the count with the cost
  // only after paying.
  for (size_t i = 0; i < BuildAreaCost.size(); ++i)
    if (BuildAreaCost[i].stoneType == StoneType::not_ || BuildAreaCost[i].areaCost <= 0)
      issues.Error("BuildAreaCost" + IndexSegment(i), "expected a resource and a positive cost");
}

bool BuildSomthing::IsBuilt() const {
  if (Prefs::GetInt(SaveKeys::BuildDone(openCloseType, buildID), 0) == 1) return true;
  // The area's own key is absent or not 1 here, so only the shared key could still make it count
  // as built. For example, with the shared key at 1 and no area of the type holding its own key,
  // all of them read as built; once area 2 has one, area 3 reads as not built.
  if (Prefs::GetInt(SaveKeys::BuildType(openCloseType), 0) != 1) return false;
  // A save from before areas kept their own completion: the shared key speaks for every area
  // of the type, unless some area of the type already keeps its own.
  for (BuildSomthing* other : world().FindObjectsOfType<BuildSomthing>(true))
    if (other->openCloseType == openCloseType && Prefs::HasKey(SaveKeys::BuildDone(openCloseType, other->buildID)))
      return false;
  return true;
}

// Writes both keys: the area's own one decides for this area, and its mere presence stops IsBuilt
// from applying the shared key to the other areas of the type.
void BuildSomthing::MarkBuilt() {
  Prefs::SetInt(SaveKeys::BuildType(openCloseType), 1);
  Prefs::SetInt(SaveKeys::BuildDone(openCloseType, buildID), 1);
  built_ = true;
}

void BuildSomthing::Awake() {
  SetShown(_indicatorMesh.get(), true);
  // Must come before IsBuilt, which then finds the key just written and takes the built path
  // below.
  if (_openDefault) MarkBuilt();
  SetShown(_createdObject.get(), false);
  if (IsBuilt()) {
    // Only the flag is set, not the keys. Calling MarkBuilt here for an older save would write
    // this area's own key, and areas of the same type that wake later would then read as not
    // built.
    built_ = true;
    ShowBuilt(false);
    gameObject()->SetActive(false);
    return;
  }
  // Only an unbuilt area gets this far. The panel has to be known before Start, which hands it to
  // the proximity copy.
  if (Canvas* canvas = GetComponentInChildren<Canvas>(true); canvas && canvas->transform()->childCount() > 0)
    _uiTransform = canvas->transform()->GetChild(0);
}

void BuildSomthing::OnEnable() {
  subs_.Add<&BuildSomthing::BridgeOpenAction>(EventManager::OnBridgeOpenAction, this);
  subs_.Add<&BuildSomthing::BuildSomthingOpenAction>(EventManager::OnBuildSomthingOpenAction, this);
  subs_.Add<&BuildSomthing::OpenAreaAction>(EventManager::OnOpenAreaAction, this);
}

void BuildSomthing::OnDisable() { subs_.Clear(); }

void BuildSomthing::Start() {
  if (SOShare* s = SOShare::Find()) {
    if (!_stoneDataSO) _stoneDataSO = s->mainStoneData;
    if (!_collectData) _collectData = s->mainCollectData;
  }
  _mainCol = GetComponent<Collider>();
  Vec3 at = _indicatorMesh ? _indicatorMesh->transform().position() : transform()->position();
  if (_colliderForUI) {
    GameObject* copy = Instantiate(_colliderForUI, at, Quat(1, 0, 0, 0));
    colliderForUIOpenClose = copy;
    uiColliderCs = copy->GetComponent<UIOpenClose>();
    // The copy comes from a shared template, so it must be told which panel belongs to this area.
    if (UIOpenClose* ui = uiColliderCs.get()) ui->_uiTransform = _uiTransform;
  }
  // The list is rebuilt from the children in order, because text i shows cost line i.
  upgradeText.clear();
  for (Text* t : GetComponentsInChildren<Text>(true)) upgradeText.emplace_back(t);

  // The list has to be bound to its key before it can be read. Without an earlier start, the costs
  // set up in the content stay as they are.
  saved_.Bind(SaveKeys::BuildSomethingDropData(openCloseType, buildID), &BuildAreaCost);
  if (HasStartedBefore(SaveKeys::FirstStartForBuild(openCloseType, buildID))) saved_.Read();
  // A negative saved count would make the player pay more than the line's cost.
  for (CreateAreaData& line : BuildAreaCost) line.dropedCount = std::max(line.dropedCount, 0);

  // The number of finished lines is recounted from the restored flags instead of being trusted
  // from a stored value: three lines with two paid give 2. It must follow the read above.
  build = static_cast<int>(std::count_if(BuildAreaCost.begin(), BuildAreaCost.end(),
                                         [](const CreateAreaData& l) { return l.statue; }));
  for (int i = 0; i < static_cast<int>(BuildAreaCost.size()); ++i) SetTextStart(i);

  // The storage waits for a farmer house, the level end for its tower's last state.
  if (openCloseType == ObjectOpenCloseType::storage || openCloseType == ObjectOpenCloseType::levelEndZone) SetOpen(false);
  // Every line restored as paid (the last piece landed but the app died before the build was
  // written): the area is complete.
  if (!BuildAreaCost.empty() && build >= static_cast<int>(BuildAreaCost.size())) UpgradeTheTower();
}

// Switches the panel, trigger, proximity copy and ground marker together, so that a hidden area
// can neither be seen nor take payment. The copy exists only after Start has made it.
void BuildSomthing::SetOpen(bool statue) {
  if (_uiTransform) _uiTransform->gameObject()->SetActive(statue);
  if (_mainCol) _mainCol->SetEnabled(statue);
  if (UIOpenClose* ui = uiColliderCs.get()) {
    ui->_statue = statue;
    if (ui->_mainCol) ui->_mainCol->SetEnabled(statue);
    // Its own start-up would turn the distance rule back on under a hidden area.
    ui->SetEnabled(statue);
  }
  SetShown(_indicatorMesh.get(), statue);
}

// An unknown resource counts as 0, which makes PaymentLoop skip its line.
int BuildSomthing::CoinCount(StoneType stoneType) const {
  if (!_collectData) return 0;
  for (const CollectDataList& r : _collectData->CollectDataListt)
    if (r.stoneType == stoneType) return r.coinCount;
  return 0;
}

TemplateRef BuildSomthing::StonePieceReturn(StoneType stoneType) const {
  StoneDataList* e = _stoneDataSO ? _stoneDataSO->StoneDataReturner(stoneType) : nullptr;
  return e ? e->stonePiece : TemplateRef{};
}

// Sets the icon once and then the amount; later payments only need SetText. Indexes outside either
// list are ignored, so there may be fewer texts than cost lines.
void BuildSomthing::SetTextStart(int i) {
  if (i < 0 || i >= static_cast<int>(upgradeText.size()) || i >= static_cast<int>(BuildAreaCost.size())) return;
  Text* t = upgradeText[static_cast<size_t>(i)].get();
  if (!t) return;
  if (t->transform()->childCount() > 0) {
    GameObject* iconObj = t->transform()->GetChild(0)->gameObject();
    iconObj->SetActive(true);
    StoneDataList* e = _stoneDataSO ? _stoneDataSO->StoneDataReturner(BuildAreaCost[static_cast<size_t>(i)].stoneType)
                                    : nullptr;
    if (Image* img = iconObj->GetComponent<Image>(); img && e) img->sprite = e->stoneImage;
  }
  SetText(i);
}

void BuildSomthing::SetText(int i) {
  if (i < 0 || i >= static_cast<int>(upgradeText.size()) || i >= static_cast<int>(BuildAreaCost.size())) return;
  const CreateAreaData& line = BuildAreaCost[static_cast<size_t>(i)];
  if (Text* t = upgradeText[static_cast<size_t>(i)].get())
    t->text = std::to_string(line.dropedCount) + "/" + std::to_string(line.areaCost);
}

// ------------------------------------------------------------------ paying

void BuildSomthing::OnTriggerEnter(Collider& other) {
  if (built_ || !other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  playerInside = true;
  player_ = other.gameObject()->transformPtr();
  StopSequence(_speedCoroutine);
  _speedCoroutine = StartSequence(DropSpeedTimer());
  StopSequence(payment_);  // a fresh enter after the zone was switched back on
  payment_ = StartSequence(PaymentLoop());
}

void BuildSomthing::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  // PaymentLoop is not stopped here; it ends by itself when it next tests this flag. The timer is
  // stopped so that it can't raise the speed after the player has left.
  playerInside = false;
  StopSequence(_speedCoroutine);
}

// Each visit begins at one payment pass every 0.1 s and changes to one every 0.025 s after 3 s,
// four times as fast. PaymentLoop reads the value before each wait, so the change needs no
// restart.
Sequence BuildSomthing::DropSpeedTimer() {
  _playerMoneyDropSpeed = 0.1f;
  co_await Wait(3.0);
  if (playerInside) _playerMoneyDropSpeed = 0.025f;
}

// Each pass takes one piece for every unpaid line whose resource the player holds. With costs of 5
// wood and 3 stone and enough of both, the stone line closes on pass 3 and the wood line on pass
// 5, which completes the area.
Sequence BuildSomthing::PaymentLoop() {
  while (playerInside && !built_) {
    for (size_t i = 0; i < BuildAreaCost.size(); ++i) {
      CreateAreaData& line = BuildAreaCost[i];
      if (line.statue || CoinCount(line.stoneType) < 1) continue;
      Transform* player = player_.get();
      if (player && !_stoneDropAreas.empty()) {
        Random& rng = Random::Global();
        Transform* land = _stoneDropAreas[static_cast<size_t>(rng.Range(0, static_cast<int>(_stoneDropAreas.size())))].get();
        float r = rng.Range(-2.0f, 2.0f);
        // The same random value shifts x and z, so pieces land along a diagonal through the chosen
        // point, up to 2 units away on each axis.
        Vec3 to = (land ? land->position() : transform()->position()) + Vec3(r, 0, r);
        FlyPiece(StonePieceReturn(line.stoneType), player->position() + Vec3(0, 0.6f, 0), to, 1, 0.4f);
      }
      line.dropedCount += 1;
      SetText(static_cast<int>(i));
      saved_.MarkChanged();
      EventManager::MoneyDropAction(line.stoneType, 1);
      // Payments can come faster than the 0.35 s punch lasts. The flag lets one finish before the
      // next begins, so overlapping punches don't distort the panel's scale.
      if (flag && _uiTransform) {
        flag = false;
        Tweens::PunchScale(_uiTransform.get(), Vec3(0.1f), 0.35f, 10, 1).SetLink(this).OnComplete([this] { flag = true; });
      }
      // Marking the line as paid keeps it out of later passes, so build counts each line once.
      if (line.dropedCount >= line.areaCost) {
        build += 1;
        line.statue = true;
        if (build >= static_cast<int>(BuildAreaCost.size())) {
          UpgradeTheTower();
          // The area has just been deactivated, so the loop must not go on to further lines or
          // another wait.
          co_return;
        }
      }
    }
    if (!playerInside) break;
    co_await Wait(_playerMoneyDropSpeed);
  }
}

// ------------------------------------------------------------------ completion

void BuildSomthing::ShowBuilt(bool scaleIn) {
  GameObject* made = _createdObject.get();
  if (!made) return;
  made->SetActive(true);
  made->transform().SetParent(_setParent.get(), true);
  if (scaleIn) {
    Transform* t = made->transformPtr();
    // The scale is read after the change of parent and before it is set to zero, since it is the
    // size the tween has to grow back to.
    Vec3 scale = t->localScale();
    t->SetLocalScale(Vec3(0));
    Tweens::Scale(t, scale, 0.5f).SetEase(Ease::OutBack);
  }
}

void BuildSomthing::UpgradeTheTower() {
  if (built_) return;
  // PaymentLoop flags the last line as paid after its own MarkChanged call, so the list is marked
  // again to cover that.
  saved_.MarkChanged();
  EventManager::QueryRequestAction(QueryData(TaskType::Not, QueryType::OpenObj, StoneType::not_, openCloseType, buildID,
                                             WeaponType::not_, 0, UpgradeType::not_));
  EventManager::SoundPlayAction(SoundType::areaOpen);
  ShowBuilt(true);
  SetShown(colliderForUIOpenClose.get(), false);
  // The keys are written before the event goes out, so listeners that check the save already find
  // this area built.
  MarkBuilt();
  EventManager::BuildSomthingAction(openCloseType, buildID);
  // The stone farmer opens the storage every time, the wood farmer only while the storage key is
  // missing. A storage area that is already built ignores the event.
  if (openCloseType == ObjectOpenCloseType::farmerStone ||
      (openCloseType == ObjectOpenCloseType::farmerWood && !Prefs::HasKey(SaveKeys::StorageStatue()))) {
    EventManager::OpenAreaAction(ObjectOpenCloseType::storage);
    Prefs::SetInt(SaveKeys::StorageStatue(), 1);
  }
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ events

void BuildSomthing::OpenAreaAction(ObjectOpenCloseType type) {
  // The event carries no ID, so every unbuilt area of this type that receives it completes. No
  // sound, query or build event is sent on this route.
  if (type != openCloseType || built_) return;
  MarkBuilt();
  ShowBuilt(true);
  SetShown(colliderForUIOpenClose.get(), false);
  gameObject()->SetActive(false);
}

void BuildSomthing::BuildSomthingOpenAction(ObjectOpenCloseType type, int id, bool statue) {
  if (type != openCloseType || id != buildID) return;
  StartSequence(OpenLater(statue));
}

Sequence BuildSomthing::OpenLater(bool statue) {
  // The delay lets a request sent during start-up outlast the SetOpen(false) of a Start that runs
  // within those 0.2 s.
  co_await Wait(0.2);
  SetOpen(statue);
}

void BuildSomthing::BridgeOpenAction() {
  if (openCloseType != ObjectOpenCloseType::bridge) return;
  std::string key = SaveKeys::BridgeStatue(openCloseType, buildID);
  // The key makes this a one-time opening: later events find it and change nothing.
  if (Prefs::HasKey(key)) return;
  Prefs::SetInt(key, 1);
  SetOpen(true);
}

void BuildSomthing::ShowAreaForTask(bool statue) {
  if (built_) return;
  if (UIOpenClose* ui = uiColliderCs.get()) {
    // SetOpen(false) may have disabled the component, so it is enabled before the task asks it to
    // show or hide the panel.
    ui->SetEnabled(true);
    ui->TaskUIOpenClose(statue);
  }
}

void BuildSomthing::OnApplicationPause(bool pause) {
  // A mobile system can end a paused app without further notice, so pending amounts are written
  // now rather than left for quitting.
  if (pause) saved_.WriteNow();
}

void BuildSomthing::OnApplicationQuit() { saved_.WriteNow(); }

}  // namespace tw::game
