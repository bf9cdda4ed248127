/*
 * Keeps the on-screen counters, warnings, panels and fades in step with the game's data, and
 * passes the vibration setting on to the haptics facility. Events subscribed while the component
 * is enabled drive the panels, fades, build count and haptics, while Update polls the data assets
 * and the saved store for the pack and arrow displays. Work that relies on another subscriber
 * having stored its result first runs as a sequence with a 0.05 second wait. Looping tweens run
 * until a handler or Update kills them.
 */
#include "game/presentation/GameManager.h"

#include <algorithm>

#include "engine/audio/Haptics.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/defence/TowerController.h"
#include "game/frame/ApplicationOpenCloseAction.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"
#include "game/frame/TowerDataSO.h"
#include "game/gathering/PackManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(GameManager);

void GameManager::Reflect(Fields& f) {
  f("_allTowerControllerList", _allTowerControllerList)("_mainBackPackDataSO", _mainBackPackDataSO);
  f("_levelFailFadeImage", _levelFailFadeImage)("_packUIPanel", _packUIPanel)("_settingsUI", _settingsUI);
  f("_packSizeCounterText", _packSizeCounterText)("_towerDataSOList", _towerDataSOList)("_mainDataSO", _mainDataSO);
  f("_currentArrowCounter", _currentArrowCounter)("_arrowCounterImageTower2", _arrowCounterImageTower2);
  f("_currentArrowCounterTower2", _currentArrowCounterTower2)("_packManager", _packManager);
  f("_cantDiggingUI", _cantDiggingUI)("_cantDiggingText", _cantDiggingText);
  f("_arrowSignalTransform", _arrowSignalTransform)("_hapticTypes", _hapticTypes)("_flag", _flag);
  f("_packSignal", _packSignal)("_arrowSignal", _arrowSignal);
}

void GameManager::Awake() {
  // While this key is present every start begins from an empty store (a designer's switch).
  if (Prefs::HasKey(SaveKeys::FirstStartToGame())) {
    Prefs::DeleteAll();
    // DeleteAll removes this key as well, so it is written back; without that only one start would
    // begin empty.
    Prefs::SetInt(SaveKeys::FirstStartToGame(), 1);
  }
  ApplicationOpenCloseAction::Add([] { log::warn("EXIT"); });
  // The warning is taken by position, as the child at index 1 of the arrow counter, and replaces
  // the reference from the field table. Reordering those children changes which object pulses.
  if (Text* counter = _currentArrowCounter.get())
    if (Transform* warning = counter->transform()->GetChild(1)) _arrowSignalTransform.reset(warning);
  if (GameObject* panel = _packUIPanel.get())
    if (auto* pm = panel->GetComponent<PackManager>()) _packManager.reset(pm);
  if (GameObject* second = _arrowCounterImageTower2.get()) second->SetActive(false);
  // References set in the content win; the shared holder only fills the ones that are still null.
  if (!_mainBackPackDataSO || !_mainDataSO)
    if (SOShare* so = SOShare::Find()) {
      if (!_mainBackPackDataSO) _mainBackPackDataSO = so->mainbackPackDataSO;
      if (!_mainDataSO) _mainDataSO = so->mainDataSO;
    }
  Time::targetFrameRate = 120;
  Time::vSyncCount = 0;
}

void GameManager::OnEnable() {
  subs_.Add<&GameManager::BuildSomthingAction>(EventManager::OnBuildSomthingAction, this);
  subs_.Add<&GameManager::TowerTransitionAction>(EventManager::OnTowerTransitionAction, this);
  subs_.Add<&GameManager::SoundAndVibrationActions>(EventManager::OnSoundAndVibrationActions, this);
  subs_.Add<&GameManager::CantDiggingUIAction>(EventManager::OnCantDiggingUIAction, this);
  subs_.Add<&GameManager::VibrationPlayAction>(EventManager::OnVibrationPlayAction, this);
  subs_.Add<&GameManager::AllUITriggerActions>(EventManager::OnAllUITriggerActions, this);
  subs_.Add<&GameManager::LevelRestartAction>(EventManager::OnLevelRestartAction, this);
  subs_.Add<&GameManager::MoneyDropAction>(EventManager::OnMoneyDropAction, this);
  subs_.Add<&GameManager::AddCoinAction>(EventManager::OnAddCoinAction, this);
}

void GameManager::OnDisable() { subs_.Clear(); }

void GameManager::Start() {
  // A vibration switched off in an earlier run stays off from the first frame.
  if (HapticsSystem* h = HapticsSystem::Current())
    h->SetEnabled(Prefs::GetInt(SaveKeys::VibrationStatue(), 1) == 1);
  if (GameObject* panel = _packUIPanel.get())
    if (panel->activeSelf()) ClosePanel(panel);
  StartSequence(PackTextLater());
}

// ------------------------------------------------------------------ panels

void GameManager::OpenPanel(GameObject* panel) {
  if (!panel) return;
  panel->SetActive(true);
  Transform* t = panel->transformPtr();
  // Ends a closing tween still under way, whose completion would otherwise switch the panel off
  // after it was reopened.
  Tweens::Kill(t);
  t->SetLocalScale(Vec3(0));
  Tweens::Scale(t, 1.0f, 0.5f).SetEase(Ease::OutCubic).OnComplete([] { Time::timeScale = 1; });
}

void GameManager::ClosePanel(GameObject* panel) {
  // Comes before the null check, so time runs at normal speed again even when there is no panel to
  // close.
  Time::timeScale = 1;
  if (!panel) return;
  Transform* t = panel->transformPtr();
  Tweens::Kill(t);
  // The tween outlives this call by half a second, so it holds a reference that is checked again
  // at the end rather than a raw pointer.
  ObjectRef<GameObject> ref(panel);
  Tweens::Scale(t, 0.0f, 0.5f).SetEase(Ease::InCubic).OnComplete([ref] {
    if (GameObject* p = ref.get()) p->SetActive(false);
  });
}

// "SET" follows the flag it is given, while "PACK" ignores it and toggles by whether the panel is
// active now. Other types do nothing.
void GameManager::AllUITriggerActions(const std::string& uiType, bool statue) {
  if (uiType == "SET") {
    if (statue)
      OpenPanel(_settingsUI.get());
    else
      ClosePanel(_settingsUI.get());
  } else if (uiType == "PACK") {
    GameObject* panel = _packUIPanel.get();
    if (!panel) return;
    if (panel->activeSelf())
      ClosePanel(panel);
    else
      OpenPanel(panel);
    if (PackManager* pm = _packManager.get()) pm->SetTheValues();
  }
}

// ------------------------------------------------------------------ backpack text

void GameManager::RefreshPackText() {
  Text* t = _packSizeCounterText.get();
  if (!t || !_mainBackPackDataSO) return;
  // Only the first pack entry is counted, and an empty list reads as 0. With 12 carried and a
  // capacity of 20 the text becomes "12/20".
  const int carried =
      _mainBackPackDataSO->backPackDataList.empty() ? 0 : _mainBackPackDataSO->backPackDataList.front().currentPackValue;
  t->text = std::to_string(carried) + "/" + std::to_string(_mainBackPackDataSO->ReturnMaxCapacity());
}

// The wallet applies the change first, whatever the order of subscription.
Sequence GameManager::PackTextLater() {
  co_await Wait(0.05);
  RefreshPackText();
}

// The amount in the event is not used: the text is read afresh from the data asset, so several
// events close together still end on the right number.
void GameManager::AddCoinAction(StoneType, int) { StartSequence(PackTextLater()); }
void GameManager::MoneyDropAction(StoneType, int) { StartSequence(PackTextLater()); }

// ------------------------------------------------------------------ every frame

void GameManager::Update() {
  UpdatePackSignal();
  UpdateArrowCounters();
  UpdateArrowSignal();
}

void GameManager::UpdatePackSignal() {
  if (!_mainBackPackDataSO) return;
  const bool room = _mainBackPackDataSO->ReturnPackStatue(CurrentUpgradeLevel(UpgradeType::playerPack));
  GameObject* signal = _packSignal.get();
  // _flag remembers that the signal is showing, so the endless tween starts once when the pack
  // fills and not again on each full frame.
  if (!room && !_flag) {
    _flag = true;
    if (signal) {
      signal->SetActive(true);
      Tweens::Scale(signal->transformPtr(), 1.2f, 0.6f).SetLoops(-1, LoopType::Yoyo);
    }
  } else if (_flag && room) {
    _flag = false;
    if (signal) {
      signal->SetActive(false);
      Tweens::Kill(signal->transformPtr());
      // Killing the pulse can leave the scale anywhere between 1 and 1.2, so it is put back for
      // the next showing.
      signal->transform().SetLocalScale(Vec3(1));
    }
  }
}

// Adds up the stock of the listed towers that are active in the hierarchy. If 11 holds 40, 12 is
// inactive and 13 holds 5, the result is 45; with no match it is 0.
int GameManager::ArrowsOfTowers(std::initializer_list<int> ids) const {
  int sum = 0;
  for (const ObjectRef<GameObject>& ref : _allTowerControllerList) {
    GameObject* g = ref.get();
    if (!g || !g->activeInHierarchy()) continue;
    auto* tower = g->GetComponent<TowerController>();
    if (!tower || !tower->_mainTowerDataSO) continue;
    const int towerID = tower->_mainTowerDataSO->towerID;
    if (std::find(ids.begin(), ids.end(), towerID) == ids.end()) continue;
    // The tower saves its stock whenever it changes; before its first change the data asset holds it.
    int held = 0;
    // The first data asset with this id supplies the fallback value; if none matches, the fallback
    // starts from 0.
    for (const TowerDataSO* d : _towerDataSOList)
      if (d && d->towerID == towerID) {
        held = d->mainTowerCurrentArrowCount;
        break;
      }
    sum += ReadSavedCounter(SaveKeys::TowerArrowCount(towerID), AddToCounter(held, 0));
  }
  return sum;
}

void GameManager::UpdateArrowCounters() {
  if (Text* t = _currentArrowCounter.get()) t->text = std::to_string(ArrowsOfTowers({11, 12, 13}));
  // Awake hides the second badge, and it appears only once the saved build flag is 1. The flag is
  // read each frame, so a tower built during play shows up without an event.
  if (Prefs::GetInt(SaveKeys::BuildType(ObjectOpenCloseType::openSecondTower), 0) == 1) {
    if (GameObject* badge = _arrowCounterImageTower2.get())
      if (!badge->activeSelf()) badge->SetActive(true);
    if (Text* t = _currentArrowCounterTower2.get()) t->text = std::to_string(ArrowsOfTowers({22}));
  }
}

void GameManager::UpdateArrowSignal() {
  if (_towerDataSOList.empty()) return;
  // The clamp keeps the index inside the list: with three towers, level 5 reads index 2 and level
  // -1 reads index 0. It needs the empty check above, since an upper bound of -1 would lie below
  // the lower one.
  const int level = _mainDataSO ? std::clamp(_mainDataSO->levelID, 0, static_cast<int>(_towerDataSOList.size()) - 1) : 0;
  const TowerDataSO* tower = _towerDataSOList[level];
  if (!tower) return;
  Transform* warning = _arrowSignalTransform.get();
  const int arrows = tower->mainTowerCurrentArrowCount;
  // _arrowSignal works as a latch, so the tweens start only on a crossing: 30 arrows turn the
  // warning on, 31 turn it off, and frames in between change nothing.
  if (!_arrowSignal && arrows <= 30) {
    _arrowSignal = true;
    if (warning) {
      warning->gameObject()->SetActive(true);
      Tweens::Scale(warning, 1.2f, 0.5f).SetEase(Ease::Flash).SetLoops(-1, LoopType::Yoyo);
    }
  } else if (_arrowSignal && arrows > 30) {
    _arrowSignal = false;
    if (warning) {
      // The endless pulse has to stop before the short shrink back to normal size, or both would
      // drive the same scale.
      Tweens::Kill(warning);
      ObjectRef<GameObject> obj(warning->gameObject());
      Tweens::Scale(warning, 1.0f, 0.15f).SetEase(Ease::Flash).OnComplete([obj] {
        if (GameObject* g = obj.get()) g->SetActive(false);
      });
    }
  }
}

// ------------------------------------------------------------------ badges, fades, builds

void GameManager::CantDiggingUIAction(StoneType stoneType) {
  GameObject* badge = _cantDiggingUI.get();
  // A badge already showing ignores further calls, so its text and timing stay those of the first
  // one.
  if (!badge || badge->activeSelf()) return;
  badge->SetActive(true);
  Transform* t = badge->transformPtr();
  Tweens::Kill(t);
  Tweens::Scale(t, 1.0f, 0.1f);
  Tweens::Scale(t, 1.2f, 0.5f).SetEase(Ease::OutBounce).SetLoops(-1, LoopType::Yoyo);
  ObjectRef<GameObject> ref(badge);
  // This tween sets the badge's lifetime: 2 seconds of delay plus 0.3 of shrinking. Its completion
  // also kills the bounce, which would otherwise loop for ever.
  Tweens::Scale(t, 0.0f, 0.3f).SetEase(Ease::InBounce).SetDelay(2).OnComplete([ref] {
    if (GameObject* g = ref.get()) {
      Tweens::Kill(g->transformPtr());
      g->SetActive(false);
    }
  });
  // Resources other than these three leave the text as it was.
  if (Text* text = _cantDiggingText.get()) {
    if (stoneType == StoneType::amatis || stoneType == StoneType::azure)
      text->text = "LVL 3 PickAxe";
    else if (stoneType == StoneType::oldtree)
      text->text = "LVL 3 Axe";
  }
}

Sequence GameManager::FadeFor() {
  Image* fade = _levelFailFadeImage.get();
  if (!fade) co_return;
  fade->gameObject()->SetActive(true);
  co_await Wait(1.2);
  // The image is looked up again because it may have been destroyed during the wait.
  if (Image* f = _levelFailFadeImage.get()) f->gameObject()->SetActive(false);
}

void GameManager::LevelRestartAction(int, Transform*) { StartSequence(FadeFor()); }
void GameManager::TowerTransitionAction(int) { StartSequence(FadeFor()); }

void GameManager::BuildSomthingAction(ObjectOpenCloseType openCloseType, int) {
  if (openCloseType != ObjectOpenCloseType::childTower1) return;
  const std::string key = SaveKeys::ChildTowerCounter();
  // The count is kept in the saved store, so it carries over between runs. The first child tower
  // stores 1 and raises nothing; the second stores 2 and opens the bridge, and each later one
  // raises the event again.
  const int counter = Prefs::HasKey(key) ? AddToCounter(ReadSavedCounter(key), 1) : 1;
  Prefs::SetInt(key, counter);
  if (counter > 1) EventManager::BridgeOpenAction();
}

// ------------------------------------------------------------------ haptics

void GameManager::VibrationPlayAction() {
  if (HapticsSystem* h = HapticsSystem::Current()) h->Play(_hapticTypes);
}

// The sound manager stores the new value first.
Sequence GameManager::AfterSettingStored(std::string type) {
  co_await Wait(0.05);
  if (type == "SOUND") {
    // This class subscribes to the same event, so raising it comes back to VibrationPlayAction
    // above and plays the pulse.
    EventManager::VibrationPlayAction();
  } else if (type == "VIBRATION") {
    const int v = Prefs::GetInt(SaveKeys::VibrationStatue(), 0);
    // The facility is switched before the event is raised, so the pulse is requested under the new
    // setting. A stored value other than 0 or 1 changes nothing and raises no event.
    if (HapticsSystem* h = HapticsSystem::Current()) {
      if (v == 1) h->SetEnabled(true);
      if (v == 0) h->SetEnabled(false);
    }
    if (v == 1 || v == 0) EventManager::VibrationPlayAction();
  }
}

// The sequence takes its string by value, because the caller's string may be gone by the time the
// wait ends.
void GameManager::SoundAndVibrationActions(const std::string& type) { StartSequence(AfterSettingStored(type)); }

}  // namespace tw::game
