/*
 * Turns dropped resources into arrows and hands the arrows out, using coroutine loops that share
 * two saved counters. PlayerDrop and HelperDrop fill the recipe, and CompleteBatch converts a full
 * first entry into arrows owed (_arrowCountToCreate). Production moves those one at a time onto
 * the stack (_takeValueCounter), which PlayerCollect and TrainLoading take from. The trigger and
 * zone callbacks only set flags and start loops; the loops check those flags on every round and
 * end or wait by them. Each change to a counter is written to Prefs next to it, so the saved
 * values follow the live ones.
 */
#include "game/production/ArrowCreatorArea.h"

#include <algorithm>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/IHelperActions.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"
#include "game/frame/StoneData.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/TowerDataSO.h"
#include "game/frame/TrainPackData.h"
#include "game/presentation/UIOpenClose.h"
#include "game/production/TrainForArrow.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ArrowCreatorArea);

namespace {
using Tags = Constants::Tags;

// The icon is expected on the text's first child; a missing text, child or Image gives null, which
// callers test before setting a sprite.
Image* IconOf(Text* t) {
  if (!t || t->transform()->childCount() == 0) return nullptr;
  return t->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
}
void SetText(const ObjectRef<Text>& t, const std::string& s) {
  if (Text* x = t.get()) x->text = s;
}
}  // namespace

void ArrowCreatorArea::Reflect(Fields& f) {
  f("_arrowBenchID", _arrowBenchID)("_machineUpgradeType", _machineUpgradeType)("exchangeUpgradeType", exchangeUpgradeType);
  f("ExchangeDataList", ExchangeDataList)("_trainList", _trainList)("_collectData", _collectData);
  f("_stoneDataSO", _stoneDataSO)("_backPackDataSO", _backPackDataSO)("_mainDataSO", _mainDataSO);
  f("_arrowspawnPos", _arrowspawnPos)("_stoneDropAreas", _stoneDropAreas)("_punchScaleObj", _punchScaleObj);
  f("_workerAnimator", _workerAnimator)("_text", _text)("upgradeText", upgradeText);
  f("_canTakeValueText", _canTakeValueText)("_canTakeValueImage", _canTakeValueImage)("_colliderForUI", _colliderForUI);
  f("_uiTransform", _uiTransform)("_canEfforButton", _canEfforButton)("_canCovertAllButton", _canCovertAllButton);
  f("_rayCastObject", _rayCastObject)("_takeValueCounter", _takeValueCounter)("_arrowCountToCreate", _arrowCountToCreate);
  f("playerInside", playerInside)("_playerInsideTakeCoin", _playerInsideTakeCoin)("helperInside", helperInside);
  f("flag", flag)("_stackPile", _stackPile)("_arrowsPerPile", _arrowsPerPile);
}

// A quota of 0 or less would be met by the first piece dropped, so every single piece would order
// a whole batch. The quotas are only checked once a recipe exists, because the loop reads
// ExchangeDataList[0].
void ArrowCreatorArea::Validate(ContentIssues& issues) const {
  if (ExchangeDataList.empty() || ExchangeDataList[0].request.empty())
    issues.Error("ExchangeDataList", "expected a recipe with at least one resource");
  else
    for (size_t i = 0; i < ExchangeDataList[0].request.size(); ++i)
      if (ExchangeDataList[0].request[i].requestValue <= 0)
        issues.Error("ExchangeDataList[0].request[" + std::to_string(i) + "].requestValue", "expected a quota above 0");
  if (!_collectData) issues.Error("_collectData", "the workshop needs the player's carried counts");
}

// Points into the live recipe, so changes made through it are the real drop counts. Null means no
// recipe at all; a non-null list can still be empty, so callers check before reading entry 0.
std::vector<ExchangeDataForArrow>* ArrowCreatorArea::Recipe() {
  return ExchangeDataList.empty() ? nullptr : &ExchangeDataList[0].request;
}

ExchangeDataForArrow* ArrowCreatorArea::EntryFor(StoneType type) {
  if (auto* r = Recipe())
    for (auto& e : *r)
      if (e.requestStoneType == type) return &e;
  return nullptr;
}

int ArrowCreatorArea::Carried(StoneType type) const {
  CollectDataList* e = _collectData ? _collectData->CoinCountReturner(type) : nullptr;
  return e ? e->coinCount : 0;
}

// Read from the upgrade row at the moment of use. CompleteBatch adds the result to the arrows
// owed, so a later upgrade changes the next batch and not the one already ordered. Without a row
// the batch is worth 0 arrows.
int ArrowCreatorArea::ArrowsPerBatch() const {
  const UpgradeValueData* row = _myUpgradeDataClass ? _myUpgradeDataClass->Current() : nullptr;
  return row ? row->maxCapacity : 0;
}

// Falls back to one second, so Production still pauses between arrows when there is no upgrade
// row.
float ArrowCreatorArea::SecondsPerArrow() const {
  const UpgradeValueData* row = _myUpgradeDataClass ? _myUpgradeDataClass->Current() : nullptr;
  return row ? row->productionSpeed : 1.0f;
}

void ArrowCreatorArea::Awake() {
  _dropCol = GetComponent<Collider>();
  if (SOShare* so = SOShare::Find(); so && so->generalUpgradeDataSO)
    _myUpgradeDataClass = so->generalUpgradeDataSO->DataReturner(_machineUpgradeType);
  if (Prefs::GetInt(SaveKeys::FirstExchangeArea(), 0) == 0) EventManager::TutorialAction("FirstExchangeArea");
  if (GameObject* g = _canTakeValueImage.get()) g->SetActive(false);
  if (GameObject* g = _canEfforButton.get()) g->SetActive(false);
  if (GameObject* g = _canCovertAllButton.get()) g->SetActive(false);
  if (GameObject* g = _rayCastObject.get()) g->SetActive(false);
  // The proximity trigger is created at run time, centred on the child "whiteMesh" if there is one
  // and on the workshop itself otherwise, then told which panel it opens.
  if (_colliderForUI) {
    Transform* white = transform()->Find("whiteMesh");
    Vec3 at = white ? white->position() : transform()->position();
    GameObject* ui = Instantiate(_colliderForUI, at, Quat(1, 0, 0, 0));
    if (auto* oc = ui->GetComponent<UIOpenClose>()) oc->_uiTransform = _uiTransform;
    ui->layer = 0;
  }
  ResetRecipeDisplay(true);
  // Loaded before ShowStack, which draws the number and the pile from this counter.
  _takeValueCounter = ReadSavedCounter(SaveKeys::CreatedArrowCount(_arrowBenchID));
  ShowStack();
  RefreshTexts();
  // Arrows ordered but not finished in the last run; Production works them off without a new drop.
  _arrowCountToCreate = ReadSavedCounter(SaveKeys::ProductionArrowCount(_arrowBenchID));
}

void ArrowCreatorArea::OnEnable() {
  subs_.Add<&ArrowCreatorArea::ExchangeUpgradeAction>(EventManager::OnExchangeUpgradeAction, this);
  // Loops stop while the workshop is hidden; they start again when it shows.
  StartSequence(Production());
  std::vector<int> ids;
  // StartTrainLoops puts each id back into registeredTrains_, so the list is emptied first and a
  // copy is walked. Looping over the member itself would grow it during the loop.
  std::swap(ids, registeredTrains_);
  for (int id : ids) StartTrainLoops(id);
}

// Leftover presence would do harm after the workshop shows again: playerInside keeps trains from
// loading, and a helper still listed in helpersInside_ would get no new HelperDrop loop when it
// enters.
void ArrowCreatorArea::OnDisable() {
  subs_.Clear();
  playerInside = false;
  helperInside = false;
  helpersInside_.clear();
  _playerInsideTakeCoin = false;
}

void ArrowCreatorArea::ExchangeUpgradeAction(ExchangeUpgradeType upgradeType) {
  // The pieces already dropped stay in the batch.
  if (upgradeType == exchangeUpgradeType) ResetRecipeDisplay(false);
}

void ArrowCreatorArea::RefreshTexts() {
  auto* r = Recipe();
  if (_text.size() > 0 && r && !r->empty()) SetText(_text[0], std::to_string((*r)[0].requestValue));
  if (_text.size() > 1) SetText(_text[1], std::to_string(ArrowsPerBatch()));
}

// Redraws the texts and icons, pairing recipe entry i with upgradeText[i]. With clearDropped the
// pieces counted so far are also set to zero, as Awake does; an upgrade passes false and keeps
// them.
void ArrowCreatorArea::ResetRecipeDisplay(bool clearDropped) {
  auto* r = Recipe();
  if (!r) return;
  for (size_t i = 0; i < r->size(); ++i) {
    if (clearDropped) (*r)[i].dropedValue = 0;
    RefreshTexts();
    StoneDataList* kind = _stoneDataSO ? _stoneDataSO->StoneDataReturner((*r)[i].requestStoneType) : nullptr;
    if (i < upgradeText.size())
      if (Image* icon = IconOf(upgradeText[i].get()); icon && kind) icon->sprite = kind->stoneImage;
  }
  // Slot 2 belongs to the arrow and is written after the loop, so a third recipe entry would have
  // its icon replaced here.
  if (upgradeText.size() > 2) {
    SetText(upgradeText[2], "");
    StoneDataList* arrow = _stoneDataSO ? _stoneDataSO->StoneDataReturner(StoneType::arrow) : nullptr;
    if (Image* icon = IconOf(upgradeText[2].get()); icon && arrow) icon->sprite = arrow->stoneImage;
  }
}

void ArrowCreatorArea::ShowStack() {
  SetText(_canTakeValueText, std::to_string(_takeValueCounter));
  // At least 1, because with 0 every bundle would show as soon as one arrow lay on the stack.
  int per = std::max(_arrowsPerPile, 1);
  // With 5 arrows per bundle, 12 arrows show bundles 0, 1 and 2 (12 is above 0, 5 and 10) but not
  // 3. Exactly 10 arrows show two bundles, since 10 is not above 10.
  for (size_t k = 0; k < _stackPile.size(); ++k)
    if (GameObject* g = _stackPile[k].get()) g->SetActive(_takeValueCounter > static_cast<int>(k) * per);
}

// The badge follows the counter from here, so code that changes the stack need not touch it.
// SetActive is called only when the state really has to flip.
void ArrowCreatorArea::Update() {
  GameObject* badge = _canTakeValueImage.get();
  if (!badge) return;
  if (_takeValueCounter > 0 && !badge->activeSelf()) badge->SetActive(true);
  if (_takeValueCounter == 0 && badge->activeSelf()) badge->SetActive(false);
}

// flag is false while a punch is running, so pulses asked for in the meantime are dropped instead
// of being stacked on a scale that is already moving. The tween's completion opens it again.
void ArrowCreatorArea::Pulse(float duration) {
  Transform* t = _punchScaleObj.get();
  if (!t || !flag) return;
  flag = false;
  Tweens::PunchScale(t, Vec3(0.1f), duration, 10, 1).SetLink(this).OnComplete([this] { flag = true; });
}

// Picks one of the drop areas at random so pieces don't all land on one spot; an empty list or an
// empty slot falls back to the workshop's own position.
Vec3 ArrowCreatorArea::DropPoint() const {
  if (_stoneDropAreas.empty()) return transform()->position();
  const auto& p = _stoneDropAreas[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(_stoneDropAreas.size())))];
  return p ? p->position() : transform()->position();
}

// Only for show: callers change the counts themselves, so a kind without a piece template still
// counts, just without a flight. The callback holds an ObjectRef rather than the raw pointer and
// destroys the piece on landing only if it still exists.
void ArrowCreatorArea::FlyPiece(StoneType type, Vec3 from, Vec3 to, float power, int jumps, float duration) {
  StoneDataList* kind = _stoneDataSO ? _stoneDataSO->StoneDataReturner(type) : nullptr;
  if (!kind || !kind->stonePiece) return;
  GameObject* piece = Instantiate(kind->stonePiece, from, Quat(1, 0, 0, 0));
  ObjectRef<GameObject> ref(piece);
  Tweens::Jump(piece->transformPtr(), to, power, jumps, duration).OnComplete([ref] {
    if (GameObject* p = ref.get()) Destroy(p);
  });
}

// ------------------------------------------------------------------ production

Sequence ArrowCreatorArea::Production() {
  for (;;) {
    Animator* worker = _workerAnimator.get();
    // Nothing owed: the worker idles and the loop sleeps until CompleteBatch raises the count,
    // then starts over to switch the animation to work.
    if (_arrowCountToCreate <= 0) {
      if (worker) {
        worker->ResetTrigger("Work");
        worker->SetTrigger("Idle");
      }
      co_await WaitUntil([this] { return _arrowCountToCreate > 0; });
      continue;
    }
    if (worker) {
      worker->ResetTrigger("Idle");
      worker->SetTrigger("Work");
    }
    // The time is looked up for each arrow, so a speed upgrade counts from the next one. The
    // counters change only after the wait; if the loop is stopped during it, the arrow is still
    // owed and is begun again later.
    co_await Wait(SecondsPerArrow());
    // One arrow moves from owed to stacked with no wait in between, so no other loop sees it in
    // both counts or in neither. From 3 stacked and 5 owed, one round gives 4 and 4.
    _takeValueCounter += 1;
    Prefs::SetInt(SaveKeys::CreatedArrowCount(_arrowBenchID), _takeValueCounter);
    ShowStack();
    Pulse(0.25f);
    _arrowCountToCreate -= 1;
    Prefs::SetInt(SaveKeys::ProductionArrowCount(_arrowBenchID), _arrowCountToCreate);
  }
}

// Orders add up: with 4 arrows still owed, a batch of 10 leaves 14. Afterwards every recipe entry
// starts again from zero, not just the first one that set off the batch.
void ArrowCreatorArea::CompleteBatch(bool byPlayer) {
  _arrowCountToCreate += ArrowsPerBatch();
  // Saved at once on either path, so a batch is never lost to a quit before the next arrow.
  Prefs::SetInt(SaveKeys::ProductionArrowCount(_arrowBenchID), _arrowCountToCreate);
  if (byPlayer) EventManager::SoundPlayAction(SoundType::exchange);
  if (Collider* c = _dropCol.get()) c->SetEnabled(true);
  if (auto* r = Recipe())
    for (auto& e : *r) {
      e.statue = false;
      e.dropedValue = 0;
      RefreshTexts();
    }
}

// ------------------------------------------------------------------ drops

void ArrowCreatorArea::OnTriggerEnter(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::Player)) {
    playerInside = true;
    bool carriesAny = false;
    if (auto* r = Recipe())
      for (auto& e : *r) carriesAny = carriesAny || Carried(e.requestStoneType) > 0;
    // The loop starts only if the player carries something from the recipe on entering; it then
    // runs until he leaves, even after his load is used up.
    if (carriesAny) StartSequence(PlayerDrop(ObjectRef<Transform>(g->transformPtr())));
  } else if (g->CompareTag(Tags::Helper)) {
    // A second enter event from a helper already listed starts no second loop, which would unload
    // it at double speed.
    if (std::none_of(helpersInside_.begin(), helpersInside_.end(), [g](auto& r) { return r.get() == g; })) {
      helpersInside_.emplace_back(g);
      StartSequence(HelperDrop(ObjectRef<GameObject>(g)));
    }
    helperInside = true;
  }
}

void ArrowCreatorArea::OnTriggerExit(Collider& other) {
  GameObject* g = other.gameObject();
  if (g->CompareTag(Tags::Player) && playerInside) {
    playerInside = false;
    if (GameObject* b = _canEfforButton.get()) {
      // The running tween is stopped and the scale put back before hiding, so the button doesn't
      // reappear at a half-animated size.
      Tweens::Kill(b);
      b->transform().SetLocalScale(Vec3(1));
      b->SetActive(false);
    }
    if (GameObject* r = _rayCastObject.get()) r->SetActive(false);
  } else if (g->CompareTag(Tags::Helper)) {
    // References to helpers that no longer exist are dropped along with the one leaving, so
    // helperInside stays true only for helpers still present.
    std::erase_if(helpersInside_, [g](auto& r) { return !r || r.get() == g; });
    helperInside = !helpersInside_.empty();
  }
}

// Two helpers may stand in the zone at once; each unloads until it leaves.
bool ArrowCreatorArea::HelperIsInside(const GameObject* helper) const {
  return helper && std::any_of(helpersInside_.begin(), helpersInside_.end(), [helper](auto& r) { return r.get() == helper; });
}

// Each round takes at most one piece per recipe entry and then waits 0.1 seconds, so an entry
// fills by about ten pieces a second. The recipe is fetched anew each round.
Sequence ArrowCreatorArea::PlayerDrop(ObjectRef<Transform> player) {
  while (playerInside) {
    auto* r = Recipe();
    for (size_t i = 0; r && i < r->size(); ++i) {
      ExchangeDataForArrow& e = (*r)[i];
      // A full entry takes no more until a batch clears it, so the player keeps the surplus.
      if (Carried(e.requestStoneType) < 1 || e.statue) continue;
      Vec3 from = (player ? player->position() : transform()->position()) + Vec3(0, 0.8f, 0);
      FlyPiece(e.requestStoneType, from, DropPoint(), 3, 1, 0.5f);
      e.dropedValue += 1;
      RefreshTexts();
      EventManager::MoneyDropAction(e.requestStoneType, 1);
      Pulse(0.35f);
      if (e.dropedValue >= e.requestValue) {
        e.statue = true;
        e.dropedValue = e.requestValue;
      }
      // Only entry 0 decides. With a quota of 3, its third piece sets statue, the batch is ordered
      // here, and CompleteBatch puts the count back to 0 before the next piece.
      if ((*r)[0].statue) {
        CompleteBatch(true);
        co_await Wait(0.1);
      }
    }
    co_await Wait(0.1);
  }
}

// Unloads the helper's own pack slots instead of the player's carried counts. The helper is held
// by reference because it can disappear during any wait. Without a pack the loop ends at once.
Sequence ArrowCreatorArea::HelperDrop(ObjectRef<GameObject> helper) {
  while (HelperIsInside(helper.get())) {
    GameObject* g = helper.get();
    IHelperActions* h = g ? g->GetComponentInParent<IHelperActions>() : nullptr;
    StorageUpgradeDataSO* pack = h ? h->storageUpgradeDataSO() : nullptr;
    if (!pack) co_return;
    for (size_t k = 0; k < pack->towerStorageDataList.size(); ++k) {
      TowerStorageData& slot = pack->towerStorageDataList[k];
      ExchangeDataForArrow* e = EntryFor(slot.coinType);
      // A full entry takes nothing more from the helper, as from the player.
      if (slot.currentPackCount <= 0 || !e || e->statue) continue;
      // Fetched again for each slot, because the wait after a completed batch may have outlived
      // the helper.
      g = helper.get();
      if (!g) co_return;
      FlyPiece(slot.coinType, g->transform().position() + Vec3(0, 0.8f, 0), DropPoint(), 1, 1, 0.4f);
      e->dropedValue += 1;
      slot.currentPackCount -= 1;
      h->DropMoneyAction();
      RefreshTexts();
      Pulse(0.35f);
      if (e->dropedValue >= e->requestValue) {
        e->statue = true;
        e->dropedValue = e->requestValue;
      }
      // Entry 0 exists here: EntryFor has just found an entry in this same recipe.
      if ((*Recipe())[0].statue) {
        CompleteBatch(false);
        co_await Wait(0.1);
        if (!helper) co_return;
      }
    }
    if (!HelperIsInside(helper.get())) co_return;
    co_await Wait(0.1);
  }
}

// ------------------------------------------------------------------ the player takes arrows

void ArrowCreatorArea::CollectTriggerAction(Transform* target) {
  // An enter event while collecting is ignored, so two loops never drain the stack together.
  if (_playerInsideTakeCoin) return;
  _playerInsideTakeCoin = true;
  StartSequence(PlayerCollect(ObjectRef<Transform>(target)));
}

void ArrowCreatorArea::ExiTheCollectZoneAction() { _playerInsideTakeCoin = false; }

// Takes up to one arrow every 0.05 seconds while the stack, the backpack and the target allow it.
// When one of them doesn't, the loop keeps polling, so a player who stays in the zone gets new
// arrows as they are made.
Sequence ArrowCreatorArea::PlayerCollect(ObjectRef<Transform> target) {
  while (_playerInsideTakeCoin) {
    bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
    if (_takeValueCounter > 0 && room && target) {
      _takeValueCounter -= 1;
      Prefs::SetInt(SaveKeys::CreatedArrowCount(_arrowBenchID), _takeValueCounter);
      ShowStack();
      EventManager::AddCoinAction(StoneType::arrow, 1);
      Vec3 from = _arrowspawnPos ? _arrowspawnPos->position() : transform()->position();
      FlyPiece(StoneType::arrow, from, target->position() + Vec3(0, 0.6f, 0), 3, 1, 0.5f);
    }
    co_await Wait(0.05);
  }
}

// ------------------------------------------------------------------ trains

void ArrowCreatorArea::TrainAddAction(int id) {
  if (!isActiveAndEnabled()) {
    registeredTrains_.push_back(id);  // started when the workshop shows
    return;
  }
  StartTrainLoops(id);
}

// Remembers the id for the next OnEnable and starts one loading loop for each listed train that
// carries it. An id matching no train starts nothing.
void ArrowCreatorArea::StartTrainLoops(int id) {
  registeredTrains_.push_back(id);
  for (size_t i = 0; i < _trainList.size(); ++i)
    if (TrainForArrow* train = _trainList[i].get(); train && train->_trainPackData && train->_trainPackData->trainID == id)
      StartSequence(TrainLoading(i));
}

// Gives the next arrow to the train whose tower has the fewest. Trains that are missing, inactive
// or without a collect zone are passed over, and one without tower data counts as 0. The
// comparison is strict, so on a tie the earlier train wins: stocks of 4, 2 and 2 pick the second.
TrainForArrow* ArrowCreatorArea::ChooseTrain() {
  _trainArrowList.clear();
  for (size_t i = 0; i < _trainList.size(); ++i) {
    TrainForArrow* t = _trainList[i].get();
    if (!t || !t->gameObject()->activeInHierarchy() || !t->_collectZone) continue;
    float count = t->_mainTowerDataSO ? static_cast<float>(t->_mainTowerDataSO->mainTowerCurrentArrowCount) : 0;
    _trainArrowList.push_back(ArrowClass{count, static_cast<int>(i)});
  }
  float lowest = std::numeric_limits<float>::infinity();
  int pick = -1;
  for (const ArrowClass& c : _trainArrowList)
    if (c.arrowCount < lowest) {
      lowest = c.arrowCount;
      pick = c.towerIndexToList;
    }
  return pick < 0 ? nullptr : _trainList[static_cast<size_t>(pick)].get();
}

// A player standing in the drop zone holds back all trains. ChooseTrain must name this very train,
// so of several waiting loops only one passes at a time.
bool ArrowCreatorArea::TrainCanLoad(TrainForArrow* train) {
  return train && _takeValueCounter > 0 && train->_active && !playerInside && train->_collectZone &&
         ChooseTrain() == train;
}

// The train is named by its place in the list: the wait's condition captures nothing that needs
// destroying.
Sequence ArrowCreatorArea::TrainLoading(size_t index) {
  auto train = [this, index]() -> TrainForArrow* { return index < _trainList.size() ? _trainList[index].get() : nullptr; };
  for (;;) {
    co_await WaitUntil([this, index] { return TrainCanLoad(index < _trainList.size() ? _trainList[index].get() : nullptr); });
    co_await Wait(0.3);
    // Taken off the stack only if the train can still take it (it may have left, or the player
    // may have emptied the stack meanwhile).
    TrainForArrow* t = train();
    // An empty slot ends this train's loop, while a train that merely can't load now goes back to
    // waiting.
    if (!t) co_return;
    if (!TrainCanLoad(t)) continue;
    // There is no wait between the check above and this line, so the stack can't fall below zero
    // even with several train loops and the player taking from it.
    _takeValueCounter -= 1;
    Prefs::SetInt(SaveKeys::CreatedArrowCount(_arrowBenchID), _takeValueCounter);
    ShowStack();
    Vec3 from = _arrowspawnPos ? _arrowspawnPos->position() : transform()->position();
    t->CollectArrow();
    Vec3 to = t->_dropPosition ? t->_dropPosition->position() : t->transform()->position();
    FlyPiece(StoneType::arrow, from, to, 3, 2, 0.4f);
  }
}

}  // namespace tw::game
