/*
 * Runs a machine that turns one resource into another, either one batch at a time (offer 0, Pull)
 * or with everything the player carries (offer 1, ConvertAll). Both hand their result to
 * Production, which raises the ready count one output at a time, and CollectLoop moves ready
 * outputs to the player. _inProcess allows one exchange at a time, and the trigger is off while it
 * runs. _allItemCounter covers ready and coming outputs, _takeValueCounter only the ready ones.
 * Batch sizes come from the current upgrade level and are reloaded by SetTheData, CacheSystem and
 * SetTextStart, in that order.
 */
#include "game/production/ExchangeManager.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/ExchangeLevelData.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"
#include "game/frame/StoneData.h"
#include "game/presentation/RayCastToUI.h"
#include "game/presentation/UIOpenClose.h"
#include "game/production/FlyingPiece.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ExchangeManager);

void ExchangeManager::Reflect(Fields& f) {
  f("exchangeUpgradeType", exchangeUpgradeType)("_exchangeLevelDataSO", _exchangeLevelDataSO);
  f("_collectData", _collectData)("_stoneDataSO", _stoneDataSO)("upgradeText", upgradeText);
  f("_colliderForUI", _colliderForUI)("_uiTransform", _uiTransform)("_canEfforButton", _canEfforButton);
  f("_canCovertAllButton", _canCovertAllButton)("_rayCastObject", _rayCastObject)("_canTakeValueText", _canTakeValueText);
  f("_canTakeValueImage", _canTakeValueImage)("_mainDataSO", _mainDataSO)("playerInside", playerInside)("flag", flag);
  f("build", build)("_startRequestValue", _startRequestValue)("_dropedStoneValue", _dropedStoneValue);
  f("_inProcess", _inProcess)("_playerCol", _playerCol)("_mainCol", _mainCol);
  f("_playerInsideTakeCoin", _playerInsideTakeCoin)("_backPackDataSO", _backPackDataSO);
  f("_stoneDropAreas", _stoneDropAreas)("_particleObj", _particleObj)("_allItemCounter", _allItemCounter);
  f("_takeValueCounter", _takeValueCounter)("stoneID", stoneID)("currentDropedMoneyValue", currentDropedMoneyValue);
  f("droped", droped)("ExchangeDataList", ExchangeDataList);
  f.Method("EfforButtonTrigger", this, &ExchangeManager::EfforButtonTrigger);
  f.Method("AllConvertButtonTrigger", this, &ExchangeManager::AllConvertButtonTrigger);
}

void ExchangeManager::Validate(ContentIssues& issues) const {
  if (ExchangeDataList.size() < 2)
    issues.Error("ExchangeDataList", "expected two offers (the exchange button's and convert all's), got " +
                                         std::to_string(ExchangeDataList.size()));
  if (upgradeText.empty() || !upgradeText[0]) issues.Error("upgradeText", "expected the batch progress text");
  if (_stoneDropAreas.empty()) issues.Error("_stoneDropAreas", "expected at least one landing point");
}

// Gives null without a table or a matching row, so callers need their own fallback.
const LevelStats* ExchangeManager::Stats() const {
  LevelValues* row = _exchangeLevelDataSO ? _exchangeLevelDataSO->ReturnMachineData(exchangeUpgradeType) : nullptr;
  return row ? row->Current() : nullptr;
}

// This is the wait in seconds per output, so a smaller value means faster production. Negative
// values are raised to 0.
float ExchangeManager::Speed() const {
  const LevelStats* s = Stats();
  return s ? std::max(s->productionSpeed, 0.0f) : 0.0f;
}

int ExchangeManager::CoinCount(StoneType type) const {
  if (!_collectData) return 0;
  const CollectDataList* r = _collectData->CoinCountReturner(type);
  return r ? r->coinCount : 0;
}

TemplateRef ExchangeManager::PieceOf(StoneType type) const {
  StoneDataList* e = _stoneDataSO ? _stoneDataSO->StoneDataReturner(type) : nullptr;
  return e ? e->stonePiece : TemplateRef{};
}

// Both offers get the sizes of the current level. Without a row they keep the values they already
// have.
void ExchangeManager::SetTheData() {
  const LevelStats* s = Stats();
  if (!s) return;
  for (ExchangeData& o : ExchangeDataList) {
    o.requestValue = s->takeSize;
    o.receiveValue = s->takeToReciveValue;
  }
}

// Pull counts requestValue down, so the full batch size is remembered here. Call this only while
// requestValue holds a full batch, or a part-paid remainder would become the new size. The paid
// counts survive the resize.
void ExchangeManager::CacheSystem() {
  _startRequestValue.assign(ExchangeDataList.size(), 0);
  _dropedStoneValue.resize(ExchangeDataList.size(), 0);
  for (size_t i = 0; i < ExchangeDataList.size(); ++i) _startRequestValue[i] = ExchangeDataList[i].requestValue;
}

void ExchangeManager::SetTextStart() {
  if (ExchangeDataList.empty()) return;
  const ExchangeData& offer = ExchangeDataList[0];
  auto iconOf = [this](StoneType type) -> std::string {
    if (!_stoneDataSO) return {};
    const StoneDataList* last = nullptr;
    // The last matching entry wins, and its index is left in stoneID as a side effect.
    for (const StoneDataList& e : _stoneDataSO->StoneDataLists)
      if (e.stoneType == type) last = &e;
    if (last) stoneID = static_cast<int>(last - _stoneDataSO->StoneDataLists.data());
    return last ? last->stoneImage : std::string{};
  };
  // Paid counts are cleared even when there is no text to update, so a caller that wants to keep
  // them must read them first.
  std::fill(_dropedStoneValue.begin(), _dropedStoneValue.end(), 0);
  Text* progress = upgradeText.empty() ? nullptr : upgradeText[0].get();
  if (!progress) return;
  Transform* pt = progress->transform();
  if (pt->childCount() > 0)
    if (Image* img = pt->GetChild(0)->gameObject()->GetComponent<Image>()) img->sprite = iconOf(offer.requestStoneType);
  // The second child shows the outputs per batch and carries the received resource's icon as its
  // own first child.
  if (pt->childCount() > 1) {
    Transform* receive = pt->GetChild(1);
    if (Text* rt = receive->gameObject()->GetComponent<Text>()) rt->text = std::to_string(offer.receiveValue);
    if (receive->childCount() > 0)
      if (Image* img = receive->GetChild(0)->gameObject()->GetComponent<Image>())
        img->sprite = iconOf(offer.receiveStoneType);
  }
  progress->text = "0/" + std::to_string(_startRequestValue.empty() ? 0 : _startRequestValue[0]);
}

void ExchangeManager::Awake() {
  if (SOShare* s = SOShare::Find()) {
    if (!_exchangeLevelDataSO) _exchangeLevelDataSO = s->exchangeLevelDataSO;
    if (!_collectData) _collectData = s->mainCollectData;
    if (!_stoneDataSO) _stoneDataSO = s->mainStoneData;
    if (!_mainDataSO) _mainDataSO = s->mainDataSO;
    if (!_backPackDataSO) _backPackDataSO = s->mainbackPackDataSO;
  }
  _mainCol = GetComponent<Collider>();
  // The level table may come from the shared assets, so this has to follow the lookups above.
  // CacheSystem then copies the sizes just loaded.
  SetTheData();
  CacheSystem();
}

void ExchangeManager::OnEnable() {
  subs_.Add<&ExchangeManager::ExchangeUpgradeAction>(EventManager::OnExchangeUpgradeAction, this);
}

void ExchangeManager::OnDisable() { subs_.Clear(); }

void ExchangeManager::Start() {
  if (Prefs::GetInt(SaveKeys::FirstExchangeArea(), 0) == 0) EventManager::TutorialAction("FirstExchangeArea");
  if (_canTakeValueImage) _canTakeValueImage->SetActive(false);
  if (_canEfforButton) _canEfforButton->SetActive(false);
  if (_canCovertAllButton) _canCovertAllButton->SetActive(false);
  if (_rayCastObject) _rayCastObject->SetEnabled(false);
  if (_colliderForUI) {
    GameObject* copy = Instantiate(_colliderForUI, transform()->position(), Quat(1, 0, 0, 0));
    if (auto* ui = copy->GetComponent<UIOpenClose>()) ui->_uiTransform = _uiTransform;
  }
  SetTextStart();
  int levelID = _mainDataSO ? _mainDataSO->levelID : 0;
  int saved = ReadSavedCounter(SaveKeys::CreateCoinValue(levelID, exchangeUpgradeType));
  if (saved < 0) {
    log::warn("saved machine counter {} reads {}; using 0", SaveKeys::CreateCoinValue(levelID, exchangeUpgradeType), saved);
    saved = 0;
  }
  if (saved != 0) {
    // The saved number includes outputs that were still in production, and all of them come back
    // as ready: 2 ready out of 5 at exit restores as 5/5.
    _allItemCounter = _takeValueCounter = saved;
    ShowReady();
  }
}

void ExchangeManager::Update() {
  if (_canTakeValueImage) _canTakeValueImage->SetActive(_takeValueCounter > 0);
}

void ExchangeManager::ShowReady() {
  if (_canTakeValueText)
    _canTakeValueText->text = std::to_string(_takeValueCounter) + "/" + std::to_string(_allItemCounter);
}

// Only the total is stored, never the ready count; Start relies on this when it sets both counters
// from one value.
void ExchangeManager::SaveCounter() {
  int levelID = _mainDataSO ? _mainDataSO->levelID : 0;
  Prefs::SetInt(SaveKeys::CreateCoinValue(levelID, exchangeUpgradeType), _allItemCounter);
}

void ExchangeManager::Punch() {
  // One punch at a time: a new one is skipped until the running one has finished, so the panel's
  // scale isn't disturbed by overlaps.
  if (!flag || !_uiTransform) return;
  flag = false;
  Tweens::PunchScale(_uiTransform.get(), Vec3(0.1f), 0.35f, 10, 1).SetLink(this).OnComplete([this] { flag = true; });
}

void ExchangeManager::OfferButton(GameObject* button) {
  if (!button) return;
  button->SetActive(true);
  // The pulse loops forever, so an old one must be stopped and the scale reset first; otherwise
  // two tweens would drive the same button and the new one could start from a size other than 1.
  Tweens::Kill(button->transformPtr());
  button->transform().SetLocalScale(Vec3(1));
  Tweens::Scale(button->transformPtr(), 1.1f, 0.3f).SetLoops(-1, LoopType::Yoyo);
  if (_rayCastObject) _rayCastObject->SetEnabled(true);
}

// The ray caster stays as it is, because the other button may still need it; PlayerLeft switches
// it off once both are hidden.
void ExchangeManager::HideButton(GameObject* button) {
  if (!button) return;
  Tweens::Kill(button->transformPtr());
  button->transform().SetLocalScale(Vec3(1));
  button->SetActive(false);
}

// ------------------------------------------------------------------ the zone

void ExchangeManager::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  playerInside = true;
  player_ = other.gameObject()->transformPtr();
  bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
  // Collecting is independent of the exchange buttons, so it is checked before the early return
  // below.
  if (_takeValueCounter > 0 && room) {
    _playerInsideTakeCoin = true;
    StartSequence(CollectLoop());
  }
  if (_inProcess || ExchangeDataList.size() < 2) return;
  // Kept for PlayerStillInZone, which compares bounds while the trigger is off.
  _playerCol = &other;
  if (CoinCount(ExchangeDataList[1].requestStoneType) >= ExchangeDataList[1].requestValue)
    OfferButton(_canCovertAllButton.get());
  // After a part-paid batch, requestValue is only the remainder: with 4 of 10 paid, holding 6 is
  // enough for the button to appear.
  if (CoinCount(ExchangeDataList[0].requestStoneType) >= ExchangeDataList[0].requestValue)
    OfferButton(_canEfforButton.get());
}

void ExchangeManager::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  PlayerLeft();
}

void ExchangeManager::PlayerLeft() {
  // Cleared before the early return, so collecting stops even if playerInside was already false.
  _playerInsideTakeCoin = false;
  if (!playerInside) return;
  playerInside = false;
  HideButton(_canEfforButton.get());
  HideButton(_canCovertAllButton.get());
  if (_rayCastObject) _rayCastObject->SetEnabled(false);
}

// The zone is switched off during a pull, so no exit report can come: look for the player.
bool ExchangeManager::PlayerStillInZone() const {
  Collider* zone = _mainCol.get();
  Collider* body = _playerCol.get();
  // Without both colliders there is nothing to compare, so the last reported state decides.
  if (!zone || !body) return playerInside;
  return zone->bounds().Overlaps(body->bounds());
}

// ------------------------------------------------------------------ exchange one batch

void ExchangeManager::EfforButtonTrigger() {
  if (ExchangeDataList.empty() || _inProcess) return;
  ExchangeData& offer = ExchangeDataList[0];
  // The button can be showing although the player no longer holds enough, since Pull offers it
  // again without checking. The count is therefore tested at the press.
  if (CoinCount(offer.requestStoneType) < offer.requestValue) return;
  // Set before the sequence starts, so a second press or the other button can't begin another
  // exchange.
  _inProcess = true;
  if (_mainCol) _mainCol->SetEnabled(false);
  if (_canEfforButton) _canEfforButton->SetActive(false);
  StartSequence(Pull());
}

Sequence ExchangeManager::Pull() {
  // This reference is held across waits, so ExchangeDataList must not be resized while a pull
  // runs.
  ExchangeData& offer = ExchangeDataList[0];
  // Each 0.1 s step moves one unit from requestValue to the paid count, so the two add up to the
  // batch size. A batch of 3 goes from 3 and 0 to 2 and 1, showing 1/3, and completes on the third
  // step.
  while (_inProcess && playerInside) {
    co_await Wait(0.1);
    if (!PlayerStillInZone()) {
      // Walked off mid-batch: the pull ends; what was paid stays in the batch.
      _inProcess = false;
      if (_mainCol) _mainCol->SetEnabled(true);
      PlayerLeft();
      break;
    }
    if (CoinCount(offer.requestStoneType) < 1 || offer.statue || offer.requestValue <= 0) {
      // With nothing left to pay, the pull waits for more of the resource until the player walks
      // off.
      if (offer.requestValue > 0) continue;
    } else {
      if (Transform* p = player_.get(); p && !_stoneDropAreas.empty()) {
        Transform* land = _stoneDropAreas[static_cast<size_t>(
            Random::Global().Range(0, static_cast<int>(_stoneDropAreas.size())))].get();
        FlyPiece(PieceOf(offer.requestStoneType), p->position() + Vec3(0, 0.8f, 0),
                 land ? land->position() : transform()->position(), 1, 0.4f);
      }
      offer.requestValue -= 1;
      _dropedStoneValue[0] += 1;
      if (Text* t = upgradeText.empty() ? nullptr : upgradeText[0].get())
        t->text = std::to_string(_dropedStoneValue[0]) + "/" + std::to_string(_startRequestValue[0]);
      EventManager::MoneyDropAction(offer.requestStoneType, 1);
      Punch();
    }
    if (offer.requestValue <= 0) {
      _inProcess = false;
      EventManager::SoundPlayAction(SoundType::exchange);
      offer.statue = false;
      // Upgrade sizes that arrived during the pull are loaded now, before the lines below refill
      // the batch from _startRequestValue.
      if (reconfigureAfterPull_) {
        reconfigureAfterPull_ = false;
        SetTheData();
        CacheSystem();
        SetTextStart();
      }
      // The count has reached 0, so it is refilled for the next batch.
      offer.requestValue = _startRequestValue[0];
      _dropedStoneValue[0] = 0;
      if (Text* t = upgradeText.empty() ? nullptr : upgradeText[0].get())
        t->text = "0/" + std::to_string(_startRequestValue[0]);
      OfferButton(_canEfforButton.get());
      const LevelStats* s = Stats();
      // The panel promises `takeToReciveValue` outputs per batch, as convert all pays.
      StartSequence(Production(s ? s->takeToReciveValue : 0));
      // The zone comes back last: its fresh enter report sees the new state.
      if (_mainCol) _mainCol->SetEnabled(true);
      co_return;
    }
  }
  // Reached with the flag still set when playerInside turned false outside the walk-off branch.
  // The lock and the trigger must be released, or no further exchange could start.
  if (_inProcess) {
    _inProcess = false;
    if (_mainCol) _mainCol->SetEnabled(true);
  }
}

Sequence ExchangeManager::Production(int outputs) {
  if (outputs <= 0) co_return;
  if (ParticleEffect* fx = _particleObj.get()) {
    fx->gameObject()->SetActive(true);
    fx->Play();
  }
  // Runs can overlap, because a new batch may finish while earlier outputs are still being made.
  // The counter keeps the effect on until the last run ends.
  ++producing_;
  // The whole result is added and saved before the first wait, so quitting during production loses
  // none of it. With 2 ready and 3 outputs the text goes from 2/5 to 5/5 one step at a time.
  _allItemCounter += outputs;
  SaveCounter();
  ShowReady();
  for (int i = 0; i < outputs; ++i) {
    // The speed is read again for each output, so an upgrade takes effect in the middle of a run.
    co_await Wait(Speed());
    _takeValueCounter += 1;
    ShowReady();
  }
  if (--producing_ == 0)
    if (ParticleEffect* fx = _particleObj.get()) fx->gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ convert all

void ExchangeManager::AllConvertButtonTrigger() {
  if (_inProcess || ExchangeDataList.size() < 2) return;
  _inProcess = true;
  if (_mainCol) _mainCol->SetEnabled(false);
  if (_canCovertAllButton) _canCovertAllButton->SetActive(false);
  StartSequence(ConvertAll());
}

Sequence ExchangeManager::ConvertAll() {
  ExchangeData& offer = ExchangeDataList[1];
  StoneType input = offer.requestStoneType;
  // The amount is fixed here and used for the result at the end, because the events below change
  // what the player holds.
  int x = CoinCount(input);
  currentDropedMoneyValue = x;
  // The units leave in two parts: 21 go as 10 and then 11. A single unit has an empty first half,
  // so that event is skipped.
  if (x / 2 > 0) EventManager::MoneyDropAction(input, x / 2);
  co_await Wait(0.05);
  // Never more than the player still holds.
  int rest = std::min(x - x / 2, CoinCount(input));
  if (rest > 0) EventManager::MoneyDropAction(input, rest);
  // One flying piece stands for the whole amount.
  if (Transform* p = player_.get(); p && !_stoneDropAreas.empty()) {
    Transform* land = _stoneDropAreas[static_cast<size_t>(
        Random::Global().Range(0, static_cast<int>(_stoneDropAreas.size())))].get();
    FlyPiece(PieceOf(input), p->position() + Vec3(0, 0.8f, 0), land ? land->position() : transform()->position(), 1,
             0.4f);
  }
  Punch();
  co_await Wait(0.1);
  _inProcess = false;
  offer.statue = true;
  const LevelStats* s = Stats();
  // Integer division counts whole batches: with 25 units, a batch size of 10 and 3 outputs per
  // batch, n is 2 * 3 = 6. The check on takeSize avoids a division by zero.
  int n = (s && s->takeSize > 0) ? (x / s->takeSize) * s->takeToReciveValue : 0;
  offer.statue = false;
  OfferButton(_canCovertAllButton.get());
  if (n > 0) StartSequence(Production(n));
  // The trigger returns after _inProcess is cleared, because OnTriggerEnter offers no buttons
  // while that flag is set.
  if (_mainCol) _mainCol->SetEnabled(true);
}

// ------------------------------------------------------------------ collecting

Sequence ExchangeManager::CollectLoop() {
  while (_playerInsideTakeCoin) {
    // Room is checked on every pass, since each collected unit can fill the backpack. The loop
    // goes on while there is no room or nothing is ready, and picks up again when that changes.
    bool room = _backPackDataSO && _backPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
    if (_takeValueCounter > 0 && room && !ExchangeDataList.empty()) {
      // Both counters drop together, so the ready count stays within the total while production
      // continues.
      _allItemCounter -= 1;
      _takeValueCounter -= 1;
      SaveCounter();
      ShowReady();
      StoneType out = ExchangeDataList[0].receiveStoneType;
      EventManager::AddCoinAction(out, 1);
      if (Transform* p = player_.get())
        FlyPiece(PieceOf(out), transform()->position(), p->position() + Vec3(0, 0.6f, 0), 1, 0.4f);
      Punch();
    }
    co_await Wait(0.1);
  }
}

// ------------------------------------------------------------------ upgrades

void ExchangeManager::ExchangeUpgradeAction(ExchangeUpgradeType upgradeType) {
  if (_inProcess) {
    // A running pull keeps its batch; the new sizes apply once it is done.
    if (upgradeType == exchangeUpgradeType) reconfigureAfterPull_ = true;
    return;
  }
  // Batch sizes come from the table, not from a batch that was part paid; units paid towards an
  // unfinished batch stay paid.
  int paid = _dropedStoneValue.empty() ? 0 : _dropedStoneValue[0];
  SetTheData();
  CacheSystem();
  SetTextStart();
  if (paid > 0 && !ExchangeDataList.empty() && paid < _startRequestValue[0]) {
    // Restores the split between paid and remaining units: 4 paid towards a batch that now takes 8
    // leaves 4 to pay and shows 4/8.
    ExchangeDataList[0].requestValue = _startRequestValue[0] - paid;
    _dropedStoneValue[0] = paid;
    if (Text* t = upgradeText.empty() ? nullptr : upgradeText[0].get())
      t->text = std::to_string(paid) + "/" + std::to_string(_startRequestValue[0]);
  }
}

}  // namespace tw::game
