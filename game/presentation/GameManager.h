#pragma once
// Frames a game: the frame rate, the HUD (backpack fill, tower arrow counters, warning badges, the
// settings and backpack panels, the fade shown on a restart), vibrations, and a few global
// happenings (small towers built, too weak a tool, panel buttons).
#include <string>
#include <vector>

#include "engine/audio/Haptics.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class BackPackDataSO;
class TowerDataSO;
class MainDataSO;
class PackManager;

class GameManager : public Behaviour {
  TW_COMPONENT(GameManager)
 public:
  // Tower objects whose arrows the counters add up (each carries its tower's `towerID`).
  std::vector<ObjectRef<GameObject>> _allTowerControllerList;
  BackPackDataSO* _mainBackPackDataSO = nullptr;
  ObjectRef<Image> _levelFailFadeImage;
  ObjectRef<GameObject> _packUIPanel;
  ObjectRef<GameObject> _settingsUI;
  ObjectRef<Text> _packSizeCounterText;
  std::vector<TowerDataSO*> _towerDataSOList;  // by levelID
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<Text> _currentArrowCounter;
  ObjectRef<GameObject> _arrowCounterImageTower2;
  ObjectRef<Text> _currentArrowCounterTower2;
  ObjectRef<PackManager> _packManager;  // taken from _packUIPanel when it wakes
  ObjectRef<GameObject> _cantDiggingUI;
  ObjectRef<Text> _cantDiggingText;
  ObjectRef<Transform> _arrowSignalTransform;  // second child of the main arrow counter
  HapticType _hapticTypes = HapticType::light;
  bool _flag = false;  // the backpack-full signal is showing
  ObjectRef<GameObject> _packSignal;
  bool _arrowSignal = false;  // the low-arrow warning is showing

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void Reflect(Fields& f) override;

  void BuildSomthingAction(ObjectOpenCloseType openCloseType, int buildID);
  void TowerTransitionAction(int towerID);
  void SoundAndVibrationActions(const std::string& type);
  void CantDiggingUIAction(StoneType stoneType);
  void VibrationPlayAction();
  void AllUITriggerActions(const std::string& uiType, bool statue);
  void LevelRestartAction(int towerID, Transform* transform);
  void MoneyDropAction(StoneType stoneType, int value);
  void AddCoinAction(StoneType stoneType, int addCoinValue);

  // Arrows held by the listed, active towers with one of these ids.
  int ArrowsOfTowers(std::initializer_list<int> ids) const;

  // Shared by every panel the HUD opens: a pop from 0 to full size, and back.
  static void OpenPanel(GameObject* panel);
  static void ClosePanel(GameObject* panel);

 private:
  void RefreshPackText();
  Sequence PackTextLater();
  Sequence FadeFor();
  Sequence AfterSettingStored(std::string type);
  void UpdatePackSignal();
  void UpdateArrowCounters();
  void UpdateArrowSignal();

  Subscriptions subs_;
};

}  // namespace tw::game
