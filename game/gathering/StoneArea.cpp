/*
 * Runs the life of one resource node: a model grows in a slot, hits break it down and scatter
 * pieces, and the node grows again. Start registers the node and begins the first growth, which
 * passes through GrowthRoutine, GrowOne and GrowthDone. DestroyStoneAction counts hits and starts
 * NormalHitSequence or, on the final one, LastHitSequence, which starts the next growth. Three
 * flags keep this in order: growthPending_ marks a growth under way, _canSpawn says the place is
 * free, and growthBlocked_ makes Update wait until the player has left.
 */
#include "game/gathering/StoneArea.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/DiggingAreaListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneAreaDataSO.h"
#include "game/frame/StoneData.h"
#include "game/frame/WeaponDataSO.h"
#include "game/gathering/CollectableObject.h"
#include "game/presentation/InteractionData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(StoneArea);

namespace {
using Tags = Constants::Tags;

// The helpers accept null, so optional scene references need no check at each call.
void SetShown(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
// Switches the whole object that carries the component, not just the component.
void SetShown(Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
void SetColliderOn(Collider* c, bool on) {
  if (c) c->SetEnabled(on);
}
// Falls back to the world origin when there is no world or no main camera.
Vec3 MainCameraPosition() {
  World* w = World::Current();
  if (Camera* cam = w ? Camera::Main(*w) : nullptr) return cam->transform()->position();
  return Vec3(0);
}
}  // namespace

// growthPending_ and growthBlocked_ are not listed here; they belong to sequences that are
// running.
void StoneArea::Reflect(Fields& f) {
  f("_collisionCollider", _collisionCollider)("_farmerCollider", _farmerCollider)("_stoneID", _stoneID);
  f("_stoneAreaData", _stoneAreaData)("_stoneDataSO", _stoneDataSO)("_collectData", _collectData);
  f("_weaponDataSO", _weaponDataSO)("_mainDataSO", _mainDataSO)("stoneObject", stoneObject)("stoneType", stoneType);
  f("stoneLocations", stoneLocations)("plantCapacity", plantCapacity)("_hittodestroyCount", _hittodestroyCount);
  f("_mainCol", _mainCol)("_mainMesh", _mainMesh)("_expoParticle", _expoParticle);
  f("_diggingTextScore", _diggingTextScore)("stoneList", stoneList)("_stonePieceList", _stonePieceList);
  f("_outCollider", _outCollider)("_diggingAreaListSO", _diggingAreaListSO)("playerInside", playerInside);
  f("_canCollect", _canCollect)("_enable", _enable)("objectParticle", objectParticle)("objectScale", objectScale);
  f("_firstStart", _firstStart)("isDigging", isDigging)("_oldTree", _oldTree)("_particlePos", _particlePos);
  f("_timerSlider", _timerSlider)("_timerSliderBG", _timerSliderBG)("_canSpawn", _canSpawn);
  f("_botDigging", _botDigging)("_botTransform", _botTransform)("duration", duration)("strength", strength);
  f("vibration", vibration)("randomness", randomness)("_vibFlag", _vibFlag)("_player", _player)("flag", flag);
  f("_currentDiggingCount", _currentDiggingCount)("_canDigging", _canDigging)("_moreRandom", _moreRandom);
  f("closeText", closeText);
  f.Method("PlayerLeftStoneCollider", this, &StoneArea::PlayerLeftStoneCollider);
}

// An empty slot list or template list makes GrowOne give up without growing anything, so both are
// reported here.
void StoneArea::Validate(ContentIssues& issues) const {
  if (!_stoneAreaData) issues.Error("_stoneAreaData", "a node needs the settings of its kind");
  if (stoneLocations.empty()) issues.Error("stoneLocations", "expected at least one growth slot");
  if (stoneObject.empty()) issues.Error("stoneObject", "expected at least one model template to grow");
  for (size_t i = 0; i < stoneObject.size(); ++i)
    if (!stoneObject[i]) issues.Error("stoneObject[" + std::to_string(i) + "]", "expected a model template");
  if (stoneType == StoneType::not_) issues.Error("stoneType", "expected the resource this node gives");
}

void StoneArea::Awake() {
  if (Transform* c = transform()->Find("collider")) c->gameObject()->SetActive(false);
  GameObject* pp = world().CreateObject("ParticlePos", transform());
  _particlePos = pp->transformPtr();
  // The hit particles of DestroyStoneAction play at this point, 1.5 units above the node.
  Tweens::Move(pp->transformPtr(), transform()->position() + Vec3(0, 1.5f, 0), 0.001f);
  // The ID must exist before Start, which puts it into the weapon request and the registry record.
  // Hits and answers are matched against it later.
  _stoneID = Random::NewId();
  _mainMesh = gameObject()->GetComponent<MeshRenderer>();
  _mainCol = gameObject()->GetComponent<Collider>();
}

void StoneArea::OnEnable() {
  subs_.Add<&StoneArea::DestroyStoneAction>(EventManager::OnDestroyStoneAction, this);
  subs_.Add<&StoneArea::WeaponDataReturnAction>(EventManager::OnWeaponDataReturnAction, this);
  subs_.Add<&StoneArea::ResetStatueAction>(EventManager::OnResetStatueAction, this);
}

void StoneArea::OnDisable() {
  subs_.Clear();
  // Stopped sequences cannot finish a growth; a fresh enable must be able to start one.
  growthPending_ = false;
}

void StoneArea::Start() {
  soSharer = SOShare::Find();
  if (SOShare* s = soSharer.get()) {
    _stoneDataSO = s->mainStoneData;
    _collectData = s->mainCollectData;
    _weaponDataSO = s->weaponDataSO;
    _mainDataSO = s->mainDataSO;
  }
  StoneDataList* entry = _stoneDataSO ? _stoneDataSO->StoneDataReturner(stoneType) : nullptr;
  // The first child of each score text, if it has an Image, shows the icon of this node's
  // resource.
  for (auto& t : _diggingTextScore) {
    if (!t || !entry || t->transform()->childCount() == 0) continue;
    if (auto* img = t->transform()->GetChild(0)->gameObject()->GetComponent<Image>()) img->sprite = entry->stoneImage;
  }
  if (Prefs::GetInt(SaveKeys::FirstWoodArea(), 0) == 0) EventManager::TutorialAction("FirstDiggingWood");
  // The subscriptions from OnEnable are already in place, so an answer raised within this call
  // still reaches WeaponDataReturnAction.
  EventManager::WeaponDataRequestAction(_stoneID, stoneType);

  // Until this is set, the trigger handlers ignore everything.
  _enable = true;
  if (_mainMesh) _mainMesh->visible = false;
  SetColliderOn(_outCollider.get(), false);
  _canSpawn = true;

  if (_diggingAreaListSO) {
    _myTypeDiggingObjectsList = _diggingAreaListSO->ListFor(stoneType);
    if (_myTypeDiggingObjectsList) {
      // Records of nodes from an earlier scene load point nowhere now.
      auto& recs = _myTypeDiggingObjectsList->diggingAreaData;
      // Removing dead records before adding the new one keeps the list from growing with each
      // scene load.
      std::erase_if(recs, [](const DiggingAreaData& r) { return !r.diggingTransform; });
      // SetRegistryStatue finds this record again by _stoneID.
      _myTypeDiggingObjectsList->diggingAreaData.push_back(DiggingAreaData{transform(), true, _stoneID});
    }
  }

  if (_stoneAreaData && _stoneAreaData->stoneAreaData.timerSliderStatue && _timerSlider) {
    Vec3 cam = MainCameraPosition();
    // The background first: the ring inside it keeps the same turn.
    for (Image* ring : {_timerSliderBG.get(), _timerSlider.get()}) {
      if (!ring) continue;
      ring->fillAmount = 0;
      Vec3 along = ring->transform()->position() - cam;
      // The length check is needed because normalizing a zero vector gives no usable direction.
      if (glm::length(along) > 1e-6f) ring->transform()->SetRotation(LookRotation(glm::normalize(along), kUp));
    }
  }
  StartGrowth();
}

// The overlap test runs only while a growth is blocked, so an unblocked node costs almost nothing
// per frame.
void StoneArea::Update() {
  if (!growthBlocked_) return;
  // Released either by the player's body collider (which sets _canSpawn) or because nobody stands
  // in the volume any more.
  if (_canSpawn || !PlayerInsideCollisionVolume()) PlayerLeftStoneCollider();
}

// Frees the place, and restarts growth only if it had been blocked, none is under way and there is
// room. The restarted routine waits the full spawn time again, because _firstStart is already
// false. When nothing was blocked, only the collider and _canSpawn change.
void StoneArea::PlayerLeftStoneCollider() {
  SetColliderOn(_outCollider.get(), true);
  _canSpawn = true;
  bool wasBlocked = growthBlocked_;
  growthBlocked_ = false;
  if (wasBlocked && !growthPending_ && static_cast<float>(stoneList.size()) < plantCapacity) StartGrowth();
}

// Compares axis-aligned boxes rather than exact shapes. Without a volume or a world the answer is
// false, so growth is not held up.
bool StoneArea::PlayerInsideCollisionVolume() const {
  BoxCollider* vol = _collisionCollider.get();
  World* w = World::Current();
  if (!vol || !w) return false;
  Aabb box = vol->bounds();
  for (GameObject* p : w->FindGameObjectsWithTag(Tags::Player)) {
    auto cols = p->GetComponents<Collider>();
    if (cols.empty()) {
      // A player without colliders is tested as a single point, a box whose two corners are equal.
      Vec3 pos = p->transform().position();
      if (box.Overlaps(Aabb{pos, pos})) return true;
    }
    for (Collider* c : cols)
      if (c->participating() && c->bounds().Overlaps(box)) return true;
  }
  return false;
}

// ------------------------------------------------------------------ growth

void StoneArea::StartGrowth() { StartSequence(GrowthRoutine()); }

Sequence StoneArea::GrowthRoutine() {
  growthPending_ = true;
  if (_firstStart) {
    _firstStart = false;
    co_await Wait(0.1);
  } else {
    StartTimerRing();
    co_await Wait(_stoneAreaData ? _stoneAreaData->stoneAreaData.spawnTimer : 0.0f);
  }
  // stoneList holds only finished models. With a plantCapacity of 1, an empty list goes on and a
  // list of one stops here. The test comes after the wait because the list may have changed
  // meanwhile.
  if (static_cast<float>(stoneList.size()) >= plantCapacity) {
    growthPending_ = false;
    co_return;
  }
  if (!_canSpawn) {
    if (PlayerInsideCollisionVolume()) {
      // Someone stands where the model would grow: try again once they have left.
      growthPending_ = false;
      // Hands over to Update, which calls PlayerLeftStoneCollider once the volume is empty.
      growthBlocked_ = true;
      co_return;
    }
    _canSpawn = true;  // nobody is in the way (a bot broke it, or the player slipped out unnoticed)
  }
  GrowOne();
}

// Expects growthPending_ to be set already. It is cleared on each failure here, and otherwise by
// GrowthDone when the scale tween completes.
void StoneArea::GrowOne() {
  if (stoneObject.empty() || stoneLocations.empty()) {
    growthPending_ = false;
    return;
  }
  const TemplateRef& pick = stoneObject[Random::Global().Range(0, static_cast<int>(stoneObject.size()))];
  Transform* slot = nullptr;
  for (auto& s : stoneLocations)
    if (s && s->childCount() == 0) {
      slot = s.get();
      break;
    }
  // With every slot occupied the first one is used again.
  if (!slot) slot = stoneLocations[0].get();
  if (!slot || !pick) {
    growthPending_ = false;
    return;
  }
  GameObject* model = Instantiate(pick, slot);
  model->transform().SetLocalPosition(Vec3(0));
  // Starts at zero so that the tween below can grow the model to objectScale.
  model->transform().SetLocalScale(Vec3(0));
  if (_mainMesh) _mainMesh->visible = false;
  _botDigging = false;
  SetColliderOn(_collisionCollider.get(), false);
  float grow = _stoneAreaData ? _stoneAreaData->stoneAreaData.timeToGrow : 0.0f;
  // The callback holds a checked reference, since the model may be destroyed before the tween
  // ends. The link ties the tween to this component, whose pointer the callback also uses.
  ObjectRef<GameObject> ref(model);
  Tweens::Scale(model->transformPtr(), objectScale, grow).SetLink(this).OnComplete([this, ref] {
    if (GameObject* m = ref.get()) GrowthDone(m);
  });
}

// Makes the node ready to dig: parts shown, hit count back to zero, colliders on, registry record
// switched on.
void StoneArea::GrowthDone(GameObject* model) {
  for (auto& p : _stonePieceList) SetShown(p.get(), true);
  _currentDiggingCount = 0;
  // PlayerInZone reports digging only while this list has an entry, so a model that is still
  // growing cannot be dug.
  stoneList.emplace_back(model);
  _canDigging = true;
  _canCollect = true;
  isDigging = true;
  SetColliderOn(_mainCol.get(), true);
  SetColliderOn(_outCollider.get(), true);
  // The farmer collider is raised to height 0 and enabled only on arrival. LastHitSequence does
  // the reverse, lowering it to -2 and then disabling it.
  if (BoxCollider* fc = _farmerCollider.get()) {
    ObjectRef<BoxCollider> ref(fc);
    Tweens::MoveY(fc->transform(), 0, 0.1f).SetLink(this).OnComplete([ref] {
      if (BoxCollider* c = ref.get()) c->SetEnabled(true);
    });
  }
  SetRegistryStatue(true);
  growthPending_ = false;
}

// Fills over the same spawnTimer that GrowthRoutine waits, so ring and wait end together, and then
// both images are emptied. The callbacks check their references each time because the images may
// be gone by then.
void StoneArea::StartTimerRing() {
  if (!_stoneAreaData || !_stoneAreaData->stoneAreaData.timerSliderStatue || !_timerSlider) return;
  Image* ring = _timerSlider.get();
  Image* bg = _timerSliderBG.get();
  ring->fillAmount = 0;
  if (bg) bg->fillAmount = 1;
  ObjectRef<Image> ringRef(ring), bgRef(bg);
  Tweens::Float(ring, [ringRef] { return ringRef ? ringRef->fillAmount : 0.0f; },
                [ringRef](float v) {
                  if (ringRef) ringRef->fillAmount = v;
                },
                1.0f, _stoneAreaData->stoneAreaData.spawnTimer)
      .OnComplete([ringRef, bgRef] {
        if (ringRef) ringRef->fillAmount = 0;
        if (bgRef) bgRef->fillAmount = 0;
      });
}

// Changes only this node's own record, and does nothing when there is no list for the resource.
void StoneArea::SetRegistryStatue(bool statue) {
  if (!_myTypeDiggingObjectsList) return;
  for (auto& r : _myTypeDiggingObjectsList->diggingAreaData)
    if (r.areaID == _stoneID) {
      r.statue = statue;
      return;
    }
}

// ------------------------------------------------------------------ the player in the zone

void StoneArea::OnTriggerEnter(Collider& other) { PlayerInZone(other); }
// Stay is handled like enter, so a player already standing here when a model finishes growing is
// still noticed.
void StoneArea::OnTriggerStay(Collider& other) { PlayerInZone(other); }

void StoneArea::PlayerInZone(Collider& other) {
  if (!_enable) return;
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::FarmerBot)) {
    // Remembered so that SpawnPieces can hand the pieces to this bot.
    _botDigging = true;
    _botTransform = g->transformPtr();
  }
  if (g->CompareTag(Tags::Player) && !stoneList.empty()) {
    // Must come before playerInside is set, because ShakeSequence gives up once that flag is true.
    // This also limits the shake to the moment of entering.
    if (!playerInside && _vibFlag && flag) StartSequence(ShakeSequence());
    _player = g->transformPtr();
    playerInside = true;
    // Repeated on each stay report, so listeners must cope with receiving the same message many
    // times.
    EventManager::DiggingAction(true, transform(), _hittodestroyCount, _stoneID, stoneType);
  }
}

void StoneArea::OnTriggerExit(Collider& other) {
  if (!_enable || !other.gameObject()->CompareTag(Tags::Player)) return;
  EventManager::DiggingAction(false, transform(), _hittodestroyCount, _stoneID, stoneType);
  _player.reset();
  playerInside = false;
}

// _vibFlag blocks a new shake for six times the duration: at 0.5 seconds that is 3 seconds. While
// flag is false a hit punch is running on the same slot, so no shake starts.
Sequence StoneArea::ShakeSequence() {
  if (playerInside || !_vibFlag || !flag) co_return;
  _vibFlag = false;
  if (Transform* slot = stoneLocations.empty() ? nullptr : stoneLocations[0].get()) {
    Tweens::ShakeRotation(slot, duration, strength, vibration, randomness, true).SetEase(Ease::Linear);
    Tweens::ShakePosition(slot, duration, strength, vibration, randomness, true).SetEase(Ease::Linear);
  }
  co_await Wait(duration * 6);
  _vibFlag = true;
}

// ------------------------------------------------------------------ hits

void StoneArea::WeaponDataReturnAction(int ID, int value, WeaponType weaponType, Transform* player) {
  // An answer counts when it carries this node's ID or 111, and in both cases only if the weapon
  // type has the same number as the resource type. One sent under 111 therefore reaches all
  // listening nodes of that type, and leaves _player as it was.
  if ((ID != 111 && ID != _stoneID) || Num(weaponType) != Num(stoneType)) return;
  _hittodestroyCount = value;
  if (ID == _stoneID) _player = player;
}

void StoneArea::ResetStatueAction() { isDigging = true; }

// Handles one hit. The damage value is the number of hits the stone needs, not an amount taken
// off: with 3, the first and second hits are normal and the third is the last. With 1 the first
// hit already breaks it.
void StoneArea::DestroyStoneAction(int stoneID, int damage, ControllerType controllerType) {
  if (stoneID != _stoneID) return;
  _hittodestroyCount = damage;
  if (controllerType == ControllerType::bot) {
    _botDigging = true;
    _player.reset();
  } else {
    Color color = _stoneAreaData ? _stoneAreaData->stoneAreaData.particleColor : Color::White();
    InteractionEvent::InteractionPlayAction(
        InteractionData{EffectType::digging, _particlePos.get(), color, true, true, true});
    _botDigging = false;
  }
  if (flag && !stoneLocations.empty() && stoneLocations[0]) {
    // Stays false until the punch ends, so quick hits do not stack punches on one slot.
    flag = false;
    Tweens::PunchScale(stoneLocations[0].get(), Vec3(0.15f), 0.25f, 10, 1)
        .SetEase(Ease::OutBounce)
        .SetLink(this)
        .OnComplete([this] { flag = true; });
  }
  // Raised before the sequences start, so they see the number of the current hit counted from 1.
  _currentDiggingCount += 1;
  if (_currentDiggingCount < _hittodestroyCount)
    StartSequence(NormalHitSequence());
  else
    StartSequence(LastHitSequence());
}

// Integer division drops the remainder: 10 pieces over 3 hits give 3 each, 9 in total. The zero
// check prevents a division by zero before a hit count is known.
int StoneArea::PiecesPerHit() const {
  if (_hittodestroyCount == 0 || !_stoneAreaData) return 0;
  return _stoneAreaData->stoneAreaData.addCoinValue / _hittodestroyCount;
}

// Searches from the end for a hidden text. If all are showing, the previous pick is used again,
// which is null if there has never been one. The caller has to show the text before the next pick,
// or the same one is chosen twice.
Text* StoneArea::PickScoreText() {
  for (auto it = _diggingTextScore.rbegin(); it != _diggingTextScore.rend(); ++it)
    if (*it && !(*it)->gameObject()->activeSelf()) {
      closeText = it->get();
      break;
    }
  return closeText.get();
}

void StoneArea::ShowScoreText(Text* t, int pieces) {
  if (!t) return;
  t->gameObject()->SetActive(true);
  t->text = "+" + std::to_string(pieces);
  // Turned along the line from the camera through the text slot of this hit.
  size_t at = static_cast<size_t>(std::max(_currentDiggingCount, 0));
  Text* ref = at < _diggingTextScore.size() ? _diggingTextScore[at].get() : nullptr;
  // The text is already visible at this point; without a slot it only misses the turn towards the
  // camera.
  if (!ref) {
    log::debug("{}: no score text slot {}; the text keeps its turn", gameObject()->path(), at);
    return;
  }
  Vec3 along = ref->transform()->position() - MainCameraPosition();
  if (glm::length(along) > 1e-6f) t->transform()->SetRotation(LookRotation(glm::normalize(along), kUp));
}

// Creates nothing for a count of zero or when the resource has no piece template.
void StoneArea::SpawnPieces(int count) {
  StoneDataList* entry = _stoneDataSO ? _stoneDataSO->StoneDataReturner(stoneType) : nullptr;
  if (!entry || !entry->stonePiece) return;
  Random& rng = Random::Global();
  float r = _moreRandom ? 7.0f : 4.0f;
  Vec3 at = transform()->position();
  for (int i = 0; i < count; ++i) {
    GameObject* piece = Instantiate(entry->stonePiece, at, Quat(1, 0, 0, 0));
    Transform* pt = piece->transformPtr();
    // The template's own scale is read before it is set to zero, so the tween can restore it.
    Vec3 scale = pt->localScale();
    pt->SetLocalScale(Vec3(0));
    if (auto* co = piece->GetComponent<CollectableObject>()) {
      co->_stoneType = stoneType;
      // Each piece is worth one unit, so the number of pieces equals the units given.
      co->_addValue = 1;
      co->_farmerCoin = _botDigging;
      if (_botDigging) co->_farmerTransform = _botTransform;
    }
    // Drawn into named values because C++ does not fix the order in which call arguments are
    // evaluated; the random sequence stays the same on each compiler.
    float ex = rng.Range(0.0f, 360.0f), ey = rng.Range(0.0f, 360.0f), ez = rng.Range(0.0f, 360.0f);
    pt->SetRotation(EulerDegrees(Vec3(ex, ey, ez)));
    Tweens::Scale(pt, scale, 0.4f).SetEase(Ease::OutElastic);
    float dx = rng.Range(-r, r), dz = rng.Range(-r, r);
    // The offset is up to r on each axis, a square around the node. From (10, 0, 5) with dx 2 and
    // dz -3 the wanted point is (12, 0.5, 2), which Landing turns into the actual target.
    Tweens::Jump(pt, CollectableObject::Landing(world(), at, Vec3(at.x + dx, at.y + 0.5f, at.z + dz)), 3, 1, 0.5f);
  }
}

// More hits than parts is allowed: with 2 parts the third hit asks for index 2 and only logs.
void StoneArea::HidePart(int index) {
  if (index >= 0 && static_cast<size_t>(index) < _stonePieceList.size())
    SetShown(_stonePieceList[index].get(), false);
  else
    log::debug("bitti!!");
}

Sequence StoneArea::NormalHitSequence() {
  int pieces = PiecesPerHit();
  // Kept as a reference because the text must be looked up again after the wait and may have been
  // destroyed by then.
  ObjectRef<Text> text(PickScoreText());
  ShowScoreText(text.get(), pieces);
  SpawnPieces(pieces);
  // The hit number starts at 1 and the part index at 0.
  HidePart(_currentDiggingCount - 1);
  // From the first hit on the whole model is hidden, and the remaining parts stand in for it.
  if (!stoneList.empty()) SetShown(stoneList.front().get(), false);
  co_await Wait(1.0);
  SetShown(text.get(), false);
}

Sequence StoneArea::LastHitSequence() {
  _canDigging = false;
  isDigging = false;
  int pieces = PiecesPerHit();
  ObjectRef<Text> text(PickScoreText());
  // A hit that arrives when nothing has grown ends here, without pieces or a new growth.
  if (stoneList.empty()) co_return;

  for (auto& p : _stonePieceList) SetShown(p.get(), false);
  SetRegistryStatue(false);
  if (_collisionCollider) {
    // With the volume on and _canSpawn false, the next GrowthRoutine has to check for a player
    // before it grows a model.
    _collisionCollider->SetEnabled(true);
    _canSpawn = false;
  }
  SetColliderOn(_outCollider.get(), false);
  SetColliderOn(_mainCol.get(), false);

  // The size is taken before the removal below, because the particle slot is worked out from it.
  size_t formerCount = stoneList.size();
  // The newest model is destroyed and the oldest is hidden; with a single model they are the same
  // object.
  GameObject* last = stoneList.back().get();
  SetShown(stoneList.front().get(), false);
  HidePart(_currentDiggingCount - 1);
  stoneList.pop_back();
  if (last) world().Destroy(last);
  // The node's own mesh fills the gap until GrowOne hides it again.
  if (_mainMesh) _mainMesh->visible = true;

  if (ParticleEffect* fx = _expoParticle.get()) {
    // Limits the index to the slots that exist: 3 models and 2 slots give min(2, 1) = 1. The
    // subtraction relies on both lists having an entry.
    size_t slot = std::min(formerCount - 1, stoneLocations.size() - 1);
    if (Transform* s = stoneLocations[slot].get()) fx->transform()->SetPosition(s->position() + Vec3(0, 1, 0));
    fx->Play();
  }
  ShowScoreText(text.get(), pieces);
  // Listeners are told that digging has ended here, since the zone colliders are already off.
  EventManager::DiggingAction(false, transform(), _hittodestroyCount, _stoneID, stoneType);
  // The zone went off under the player: no exit report will come.
  playerInside = false;
  _player.reset();
  SpawnPieces(pieces);

  co_await Wait(0.3);
  // The farmer collider leaves 0.3 seconds after the break, while the text stays for 1.2 seconds
  // in all.
  if (BoxCollider* fc = _farmerCollider.get()) {
    ObjectRef<BoxCollider> ref(fc);
    Tweens::MoveY(fc->transform(), -2, 0.1f).SetLink(this).OnComplete([ref] {
      if (BoxCollider* c = ref.get()) c->SetEnabled(false);
    });
  }
  co_await Wait(0.3);
  co_await Wait(0.3);
  _canCollect = true;
  co_await Wait(0.3);
  SetShown(text.get(), false);
  // Two routines at once could both pass the capacity check before either adds its model, so a new
  // one starts only if none is pending.
  if (!growthPending_) StartGrowth();
}

}  // namespace tw::game
