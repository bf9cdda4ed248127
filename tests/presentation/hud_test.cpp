// The game manager's HUD, the sound manager and its toggles, hints, the task cameras, the legacy
// task list, the save notice and the ads start-up, each in a small world of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/Ads.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/core/EventStats.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/Game.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"
#include "game/presentation/ADS.h"
#include "game/presentation/AnalyticsInitializer.h"
#include "game/presentation/CamManager.h"
#include "game/presentation/CreativeCamManager.h"
#include "game/presentation/GameManager.h"
#include "game/presentation/InteractionManager.h"
#include "game/presentation/SaveNotice.h"
#include "game/presentation/SliderController.h"
#include "game/presentation/SoundManager.h"
#include "game/presentation/TaskManager.h"
#include "game/presentation/TutorialManager.h"

using namespace tw;
using namespace tw::game;

namespace {

// A world with the engine systems the presentation needs. Prefs survive between worlds, as a
// save survives a relaunch.
struct Stage {
  std::unique_ptr<World> world = std::make_unique<World>();
  Stage() {
    // Input is static, so a key, pointer or stick left held by an earlier test would reach this
    // world's first frame.
    Input::Reset();
    world->AddSystem<InputSystem>();
    InstallGameSystems(*world);
    world->AddSystem<TweenSystem>();
    world->AddSystem<AnimatorSystem>();
    AudioSystem* audio = world->AddSystem<AudioSystem>();
    // Tests compare clip names and channels, not the sound itself, so empty recipes are enough.
    for (const char* clip : {"exchange", "archerShoot", "footStepGrass", "ping"}) audio->library().Add(clip, SoundRecipe{});
    world->AddSystem<HapticsSystem>();
    world->AddSystem<AdsSystem>();
  }
  // An inactive object: set fields, then Live() wakes it.
  template <class T> T* Make(const char* name, Transform* parent = nullptr) {
    GameObject* g = world->CreateObject(name, parent);
    // Deactivate before adding the component: on an active object it would wake with its fields
    // still unset.
    g->SetActive(false);
    return g->AddComponent<T>();
  }
  static void Live(Component* c) { c->gameObject()->SetActive(true); }
  GameObject* Object(const char* name, bool active = true, Transform* parent = nullptr) {
    GameObject* g = world->CreateObject(name, parent);
    g->SetActive(active);
    return g;
  }
  void Advance(double s) { world->Advance(s); }
  size_t Haptics() { return HapticsSystem::Current()->silent()->played().size(); }
};

// The counters run on across worlds, so callers take the value beforehand and compare the
// difference.
int64_t Raises(const char* name) { return EventStats::Get(name); }

}  // namespace

// ------------------------------------------------------------------ game manager

namespace {
// A small HUD for the manager to run on: one backpack that holds 20 wood, one tower with 40
// arrows, and panels that begin hidden. The data objects belong to this struct and the manager is
// handed their addresses, so a test changes a value here and checks what the HUD shows.
struct Hud {
  Stage run;
  BackPackDataSO pack;
  MainDataSO main;
  TowerDataSO tower;
  GameManager* gm = nullptr;
  Hud() {
    pack.backPackDataList.resize(1);
    pack.backPackDataList[0].coinType = StoneType::wood;
    pack.backPackDataList[0].maxPackValues = {{20}};
    tower.towerID = 11;
    tower.mainTowerCurrentArrowCount = 40;
    gm = run.Make<GameManager>("GameManager");
    gm->_mainBackPackDataSO = &pack;
    gm->_mainDataSO = &main;
    gm->_towerDataSOList = {&tower};
    GameObject* hud = run.Object("HUD");
    hud->AddComponent<Canvas>();
    GameObject* counter = run.Object("ArrowCounter", true, hud->transformPtr());
    gm->_currentArrowCounter = counter->AddComponent<Text>();
    // Child order matters: the manager takes the counter's second child as the warning, so the
    // icon has to be created first.
    run.Object("Icon", true, counter->transformPtr());
    run.Object("Warning", false, counter->transformPtr());
    gm->_packSizeCounterText = run.Object("PackFill", true, hud->transformPtr())->AddComponent<Text>();
    gm->_packSignal = run.Object("PackSignal", false, hud->transformPtr());
    gm->_cantDiggingUI = run.Object("CantDig", false, hud->transformPtr());
    gm->_cantDiggingText = run.Object("CantDigText", true, gm->_cantDiggingUI->transformPtr())->AddComponent<Text>();
    gm->_settingsUI = run.Object("Settings", false, hud->transformPtr());
    gm->_packUIPanel = run.Object("Pack", false, hud->transformPtr());
    gm->_levelFailFadeImage = run.Object("Fade", false, hud->transformPtr())->AddComponent<Image>();
    Stage::Live(gm);
    run.Advance(0.1);
  }
  GameObject* warning() { return run.world->Find("HUD/ArrowCounter/Warning"); }
};
}  // namespace

TEST(GameManagerTest, LowArrowWarningOnAtThirtyOffAtThirtyOne) {
  Hud h;
  ASSERT_EQ(h.gm->_arrowSignalTransform.get(), &h.warning()->transform()) << "the warning is the counter's second child";
  struct Step {
    int arrows;
    bool on, shown;
  };
  // The limit is inclusive: 30 turns the warning on and 31 turns it off again. The last step
  // repeats 30 to show that the warning can come back after it was cleared.
  const Step steps[] = {{40, false, false}, {31, false, false}, {30, true, true},
                        {0, true, true},    {31, false, false}, {30, true, true}};
  for (const Step& s : steps) {
    h.tower.mainTowerCurrentArrowCount = s.arrows;
    // No event announces the new count, so the manager has to notice it by itself within 0.3 s.
    h.run.Advance(0.3);
    EXPECT_EQ(h.gm->_arrowSignal, s.on) << s.arrows;
    EXPECT_EQ(h.warning()->activeSelf(), s.shown) << s.arrows;
  }
}

TEST(GameManagerTest, BackpackTextAndFullSignalFollowTheFill) {
  Hud h;
  EXPECT_EQ(h.gm->_packSizeCounterText->text, "0/20");
  h.pack.backPackDataList[0].currentPackValue = 20;
  // The fill was already written to the data; the event just prompts a refresh. Its amount of 1 is
  // not added, or the text would read 21/20.
  EventManager::AddCoinAction(StoneType::wood, 1);
  h.run.Advance(0.3);
  EXPECT_EQ(h.gm->_packSizeCounterText->text, "20/20");
  EXPECT_TRUE(h.gm->_packSignal->activeSelf());
  EXPECT_GT(h.gm->_packSignal->transform().localScale().x, 1.05f) << "the full signal pulses";
  h.pack.backPackDataList[0].currentPackValue = 19;
  EventManager::MoneyDropAction(StoneType::wood, 1);
  h.run.Advance(0.1);
  EXPECT_EQ(h.gm->_packSizeCounterText->text, "19/20");
  EXPECT_FALSE(h.gm->_packSignal->activeSelf());
}

TEST(GameManagerTest, CannotDigBadgeNamesTheToolAndIgnoresRepeats) {
  struct Case {
    StoneType type;
    const char* text;
  };
  // The two pickaxe stones share one text. Wood has none, so the badge opens but keeps the text it
  // had.
  const Case cases[] = {{StoneType::amatis, "LVL 3 PickAxe"}, {StoneType::azure, "LVL 3 PickAxe"},
                        {StoneType::oldtree, "LVL 3 Axe"}, {StoneType::wood, "before"}};
  for (const Case& c : cases) {
    // A fresh HUD for each case, because a badge still open from the previous one would swallow
    // the request.
    Hud h;
    h.gm->_cantDiggingText->text = "before";
    EventManager::CantDiggingUIAction(c.type);
    EXPECT_TRUE(h.gm->_cantDiggingUI->activeSelf());
    EXPECT_EQ(h.gm->_cantDiggingText->text, c.text);
    h.run.Advance(1);
    // Asks for a kind whose text differs from the one shown, so an accepted repeat would be
    // visible: oldtree after a pickaxe stone or wood, amatis after oldtree.
    EventManager::CantDiggingUIAction(c.type == StoneType::oldtree ? StoneType::amatis : StoneType::oldtree);
    EXPECT_EQ(h.gm->_cantDiggingText->text, c.text) << "a second request while it shows changes nothing";
    h.run.Advance(1.5);
    EXPECT_FALSE(h.gm->_cantDiggingUI->activeSelf()) << "hidden when its closing tween ends";
  }
}

TEST(GameManagerTest, PanelsAndFade) {
  Hud h;
  // The panel goes shown, hidden, shown. If the flag decided, the second true would change nothing
  // and that round would fail.
  for (bool statue : {true, true, false}) {  // PACK toggles whatever statue says
    const bool was = h.gm->_packUIPanel->activeSelf();
    EventManager::AllUITriggerActions("PACK", statue);
    h.run.Advance(0.6);
    EXPECT_NE(h.gm->_packUIPanel->activeSelf(), was);
  }
  // Unlike PACK, SET obeys the flag: true opens and false closes.
  EventManager::AllUITriggerActions("SET", true);
  h.run.Advance(0.6);
  EXPECT_TRUE(h.gm->_settingsUI->activeSelf());
  EXPECT_FLOAT_EQ(h.gm->_settingsUI->transform().localScale().x, 1);
  EXPECT_EQ(Time::timeScale, 1);
  EventManager::AllUITriggerActions("SET", false);
  h.run.Advance(0.6);
  EXPECT_FALSE(h.gm->_settingsUI->activeSelf());
  EventManager::AllUITriggerActions("OTHER", true);

  EventManager::LevelRestartAction(999, nullptr);
  h.run.Advance(0.5);
  EXPECT_TRUE(h.gm->_levelFailFadeImage->gameObject()->activeSelf());
  h.run.Advance(0.8);
  EXPECT_FALSE(h.gm->_levelFailFadeImage->gameObject()->activeSelf()) << "the fade lasts 1.2 s";
}

TEST(GameManagerTest, SecondChildTowerOpensTheBridgeOnceAcrossARestart) {
  Prefs::DeleteAll();
  const int64_t before = Raises("BridgeOpenAction");
  {
    Hud h;
    EventManager::BuildSomthingAction(ObjectOpenCloseType::childTower2, 1);  // another kind: nothing
    EventManager::BuildSomthingAction(ObjectOpenCloseType::childTower1, 1);
    // The count is stored at the moment of building, which is what lets the next run continue from
    // 1.
    EXPECT_EQ(Prefs::GetInt(SaveKeys::ChildTowerCounter()), 1);
    EXPECT_EQ(Raises("BridgeOpenAction"), before);
  }
  {
    Hud h;  // a relaunch on the same save
    h.run.Advance(0.5);
    EXPECT_EQ(Raises("BridgeOpenAction"), before) << "a restart alone opens nothing";
    // The restored count goes from 1 to 2 here, and reaching 2 is what opens the bridge.
    EventManager::BuildSomthingAction(ObjectOpenCloseType::childTower1, 2);
    EXPECT_EQ(Raises("BridgeOpenAction"), before + 1);
  }
  {
    Hud h;
    h.run.Advance(0.5);
    // Loading a stored 2 must not open the bridge again: the event marks the step to 2, not the
    // value.
    EXPECT_EQ(Raises("BridgeOpenAction"), before + 1);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::ChildTowerCounter()), 2);
  }
}

TEST(GameManagerTest, FirstStartToGameClearsTheStoreOnlyWhilePresent) {
  Prefs::DeleteAll();
  Prefs::SetInt("woodCoin", 5);
  { Hud h; }
  // With the key missing, a start neither wipes the store nor creates the key.
  EXPECT_EQ(Prefs::GetInt("woodCoin"), 5);
  EXPECT_FALSE(Prefs::HasKey(SaveKeys::FirstStartToGame()));
  Prefs::SetInt(SaveKeys::FirstStartToGame(), 1);
  { Hud h; }
  // With the key present the start wipes the coins, yet the key itself still reads 1 afterwards,
  // so a change to the wipe has to spare it or write it back.
  EXPECT_FALSE(Prefs::HasKey("woodCoin"));
  EXPECT_EQ(Prefs::GetInt(SaveKeys::FirstStartToGame()), 1);
}

// ------------------------------------------------------------------ sound, haptics, toggles

namespace {
// The sound manager, the game manager, the effects player and both toggle sliders together in one
// world. They meet through events and the stored settings, which are applied at start, so a test
// has to write its Prefs before it builds a Sound.
struct Sound {
  Stage run;
  SoundManager* sm = nullptr;
  GameManager* gm = nullptr;
  InteractionManager* fx = nullptr;
  SliderController* sliders[2] = {};
  Sound() {
    sm = run.Make<SoundManager>("SoundManager");
    sm->soundData = {{SoundType::exchange, "exchange"}, {SoundType::archerShoot, "archerShoot"},
                     {SoundType::footStepGrass, "footStepGrass"}};
    Stage::Live(sm);
    gm = run.Make<GameManager>("GameManager");
    gm->_hapticTypes = HapticType::soft;
    Stage::Live(gm);
    fx = run.Make<InteractionManager>("Effects");
    InteractionManager::EffectData e;
    e.effectType = EffectType::coinAdd;
    e.soundClip = "ping";
    // A channel that the three listed sounds do not use, so Heard can tell an effect from the
    // sound manager's own output.
    e.audioSource = 7;
    fx->particleEffectDataList.push_back(e);
    Stage::Live(fx);
    const char* types[] = {"SOUND", "VIBRATION"};
    const char* keys[] = {"SoundStatue", "VibrationStatue"};
    for (int i = 0; i < 2; ++i) {
      sliders[i] = run.Make<SliderController>(types[i]);
      sliders[i]->type = types[i];
      sliders[i]->settingKey = keys[i];
      Stage::Live(sliders[i]);
    }
    run.Advance(0.2);
  }
  AudioSystem& audio() { return *AudioSystem::Current(); }
  // Looks at what is audible now, so a muted clip counts as not heard even if it was started.
  bool Heard(int channel, const char* clip) {
    for (auto& r : audio().silent()->Audible())
      if (r.channel == channel && r.clip == clip) return true;
    return false;
  }
  float Knob(int i) { return sliders[i]->transform()->localPosition().x; }
};
}  // namespace

TEST(SoundTest, AFreshSavePlaysSoundAndHaptics) {
  // An empty store is the first start: both settings are absent and the start itself has to write
  // them as 1.
  Prefs::DeleteAll();
  Sound s;
  EXPECT_EQ(Prefs::GetInt(SaveKeys::SoundStatue()), 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::VibrationStatue()), 1);
  EventManager::SoundPlayAction(SoundType::exchange);
  EXPECT_TRUE(s.Heard(0, "exchange"));
  EventManager::VibrationPlayAction();
  EXPECT_EQ(s.run.Haptics(), 1u);
  InteractionData r;
  r.effectType = EffectType::coinAdd;
  r.vibrationStatue = r.soundStatue = true;
  InteractionEvent::InteractionPlayAction(r);
  EXPECT_TRUE(s.Heard(7, "ping")) << "effects sound from the first start";
  EXPECT_EQ(s.run.Haptics(), 2u);
  EXPECT_FLOAT_EQ(s.Knob(0), SliderController::kKnobX);
  EXPECT_FLOAT_EQ(s.Knob(1), SliderController::kKnobX);
}

TEST(SoundTest, StoredSettingsAreAppliedAtStart) {
  Prefs::DeleteAll();
  // Marks the first start as done; on a fresh save the start writes both settings as 1, which
  // would replace the zeros stored below.
  Prefs::SetInt(SaveKeys::FirstStartSound(), 1);
  Prefs::SetInt(SaveKeys::FirstVibration(), 1);
  Prefs::SetInt(SaveKeys::SoundStatue(), 0);
  Prefs::SetInt(SaveKeys::VibrationStatue(), 0);
  Sound s;
  EXPECT_FALSE(HapticsSystem::Current()->enabled()) << "vibration off from the first frame";
  EventManager::VibrationPlayAction();
  EXPECT_EQ(s.run.Haptics(), 0u);
  EventManager::SoundPlayAction(SoundType::exchange);
  EXPECT_FALSE(s.Heard(0, "exchange"));
  EXPECT_FLOAT_EQ(s.Knob(0), -SliderController::kKnobX);
  EXPECT_FLOAT_EQ(s.Knob(1), -SliderController::kKnobX);
}

TEST(SoundTest, ChannelsCutTheirOwnGroupOnly) {
  Prefs::DeleteAll();
  Sound s;
  EventManager::SoundPlayAction(SoundType::exchange);
  EventManager::SoundPlayAction(SoundType::archerShoot);
  // The second exchange replaces the first on channel 0 and leaves channel 3 alone. The record
  // still holds all three plays, since it lists starts and not what survives.
  EventManager::SoundPlayAction(SoundType::exchange);
  EXPECT_EQ(s.audio().ClipOn(0), "exchange");
  EXPECT_EQ(s.audio().ClipOn(3), "archerShoot") << "a shot on its own channel is not cut";
  EXPECT_EQ(s.audio().silent()->played().size(), 3u);
  EventManager::SoundPlayAction(SoundType::portalClose);  // no clip listed: nothing, no error
  EXPECT_EQ(s.audio().silent()->played().size(), 3u);

  EventManager::SoundPlayAction(SoundType::footStepGrass);
  EXPECT_FLOAT_EQ(s.audio().Volume(2), 0) << "footsteps are silent while nobody steers";
  // Steering is what makes footsteps audible: the volume on channel 2 goes from 0 to 1 within 0.05
  // s of the stick being held.
  Input::HoldJoystick(Vec2(0, 1));
  s.run.Advance(0.05);
  EXPECT_FLOAT_EQ(s.audio().Volume(2), 1);
  Input::HoldJoystick(Vec2(0));
}

TEST(SoundTest, TogglesFlipStoreAndSlide) {
  Prefs::DeleteAll();
  Sound s;
  struct Press {
    const char* type;
    int sound, vibration;
    bool hapticsOn;
  };
  // The expected values run on from press to press, beginning with both settings at 1. SOUND and
  // VIBRATION flip their own setting, and OTHER flips neither.
  const Press presses[] = {{"SOUND", 0, 1, true}, {"SOUND", 1, 1, true}, {"VIBRATION", 1, 0, false},
                           {"VIBRATION", 1, 1, true}, {"OTHER", 1, 1, true}};
  for (const Press& p : presses) {
    EventManager::SoundAndVibrationActions(p.type);
    // Long enough for the knob's slide to finish, as the position is compared with its end point.
    s.run.Advance(0.5);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::SoundStatue()), p.sound) << p.type;
    EXPECT_EQ(Prefs::GetInt(SaveKeys::VibrationStatue()), p.vibration) << p.type;
    EXPECT_EQ(s.audio().IsMuted(0), p.sound == 0);
    EXPECT_EQ(HapticsSystem::Current()->enabled(), p.hapticsOn);
    EXPECT_FLOAT_EQ(s.Knob(0), p.sound ? SliderController::kKnobX : -SliderController::kKnobX);
    EXPECT_FLOAT_EQ(s.Knob(1), p.vibration ? SliderController::kKnobX : -SliderController::kKnobX);
  }
  Prefs::SetInt(SaveKeys::VibrationStatue(), 2);  // neither on nor off: left alone
  EventManager::SoundAndVibrationActions("VIBRATION");
  s.run.Advance(0.5);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::VibrationStatue()), 2);
  EXPECT_FLOAT_EQ(s.Knob(1), SliderController::kKnobX);
}

// ------------------------------------------------------------------ tutorial

namespace {
// Builds the tutorial with four listed hints and follows the freeze state through the movement
// event. The event calls a static function, so the instance is reached through current, and just
// one Tutorial can be followed at a time.
struct Tutorial {
  Stage run;
  TutorialManager* tm = nullptr;
  GameObject* panel = nullptr;
  GameObject* npc = nullptr;
  bool frozen = false;  // the last PlayerMovementAction said false
  static Tutorial* current;
  static void Movement(bool on) { current->frozen = !on; }
  explicit Tutorial(bool withFirstEnemy = true) {
    // Set before subscribing and before the manager wakes, since starting the opening raises the
    // movement event and the handler dereferences current.
    current = this;
    EventManager::OnPlayerMovementAction.Subscribe(&Tutorial::Movement);
    tm = run.Make<TutorialManager>("Tutorial");
    panel = run.Object("Panel", false);
    tm->_textPanelUI = panel;
    tm->_tutorialText = run.Object("Text")->AddComponent<Text>();
    if (withFirstEnemy) tm->_firtsNPC = npc = run.Object("FirstEnemy", false);
    // start and enemyShow form the opening; the other two are single hints. A type left out of
    // this list is ignored by the manager.
    for (auto [type, text] : {std::pair{TutorialType::start, "Welcome"}, std::pair{TutorialType::enemyShow, "Enemies!"},
                              std::pair{TutorialType::woodShow, "Chop wood"}, std::pair{TutorialType::stoneShow, "Stone"}}) {
      TutorialData d;
      d.playerPrefKey = type;
      d.text = text;
      tm->tutorialDataList.push_back(d);
    }
    Stage::Live(tm);
  }
  // Without this the event would later call a handler whose current points at a destroyed object.
  ~Tutorial() { EventManager::OnPlayerMovementAction.Unsubscribe(&Tutorial::Movement); }
  void Tap() {
    Input::PointerDown(Vec2(100, 100));
    // A frame runs between press and release, so the update sees the press before it ends.
    run.world->Frame(1.0f / 120);
    Input::PointerUp(Vec2(100, 100));
    run.world->Frame(1.0f / 120);
  }
  std::string text() { return tm->_tutorialText->text; }
};
Tutorial* Tutorial::current = nullptr;
}  // namespace

TEST(TutorialTest, OpeningPairHoldsUntilTheFirstEnemyDiesThenATapFrees) {
  Prefs::DeleteAll();
  Tutorial t;
  t.run.Advance(0.1);
  EXPECT_TRUE(t.panel->activeSelf());
  EXPECT_EQ(t.text(), "Welcome");
  EXPECT_TRUE(t.frozen);
  t.run.Advance(2.6);
  EXPECT_EQ(t.text(), "Enemies!");
  EXPECT_TRUE(t.npc->activeSelf()) << "the first enemy comes at the end of the opening";
  t.Tap();
  // Puts a full second between the taps, so the second is refused because the enemy lives and not
  // for coming too early.
  t.run.Advance(1);
  t.Tap();
  EXPECT_TRUE(t.panel->activeSelf()) << "a tap cannot close the opening";
  EventManager::TutorialManagerActionAction(TutorialType::woodShow);  // the first enemy died
  t.Tap();
  EXPECT_TRUE(t.panel->activeSelf()) << "not within half a second";
  // Clears the half-second guard, which runs from the hint raised above.
  t.run.Advance(0.6);
  t.Tap();
  EXPECT_FALSE(t.panel->activeSelf());
  EXPECT_FALSE(t.frozen) << "the player moves again";
}

TEST(TutorialTest, WithoutAFirstEnemyTheOpeningClosesWithATap) {
  Prefs::DeleteAll();
  // With no enemy to wait for, the opening does not depend on a death, and a tap after 3 s ends
  // it.
  Tutorial t(false);
  t.run.Advance(3);
  t.Tap();
  EXPECT_FALSE(t.panel->activeSelf());
  EXPECT_FALSE(t.frozen);
}

TEST(TutorialTest, AHintIsShownOnceOverTwoRestarts) {
  Prefs::DeleteAll();
  // A stored 1 means already shown, so the opening is skipped and the loop sees the stone hint
  // alone.
  Prefs::SetInt("start", 1);
  Prefs::SetInt("enemyShow", 1);
  for (int launch = 0; launch < 3; ++launch) {
    Tutorial t;
    t.run.Advance(0.1);
    EXPECT_FALSE(t.panel->activeSelf()) << "the opening runs only while start reads 0";
    EventManager::TutorialManagerActionAction(TutorialType::stoneShow);
    // The first launch shows the hint and stores 1; the second and third read that 1 and stay
    // closed.
    EXPECT_EQ(t.panel->activeSelf(), launch == 0) << launch;
    EXPECT_EQ(Prefs::GetInt("stoneShow"), 1);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(Prefs::GetInt("woodShow", -1), 0) << "listed hints are written as not shown";
    EventManager::TutorialManagerActionAction(TutorialType::upgradeBuilding);  // not listed: ignored
    t.run.Advance(0.6);
    t.Tap();
    EXPECT_FALSE(t.panel->activeSelf());
    EXPECT_FALSE(t.frozen);
  }
}

// ------------------------------------------------------------------ task camera

namespace {
// The task panel's camera button, as far as the camera is concerned: it opens the view on the
// very press that the camera then sees.
class PressOpensView : public Behaviour {
  TW_COMPONENT(PressOpensView)
 public:
  Transform* place = nullptr;
  bool armed = false;
  void Update() override {
    if (armed && Input::PointerPressedThisFrame()) {
      armed = false;
      EventManager::TaskCameraAction(place);
    }
  }
};

// The whole chain from event to picture: the camera manager fires a trigger on the animator, the
// animator changes state, the state-driven camera maps the state name to a virtual camera, and the
// brain reports which camera is active. The names must agree across these steps, as MainCam and
// TaskCam do in the triggers, the states and the map.
struct Cams {
  Stage run;
  CamManager* cm = nullptr;
  Animator* anim = nullptr;
  VirtualCamera* follow = nullptr;
  VirtualCamera* area = nullptr;
  CameraBrain* brain = nullptr;
  PressOpensView* button = nullptr;
  Transform* place = nullptr;
  Cams() {
    button = run.world->CreateObject("Button")->AddComponent<PressOpensView>();
    place = &run.Object("Place")->transform();
    place->SetPosition(Vec3(20, 0, -5));
    button->place = place;
    GameObject* main = run.Object("Main Camera");
    main->AddComponent<Camera>();
    brain = main->AddComponent<CameraBrain>();
    // Kept inactive until the animator, its states and the camera map are filled in.
    GameObject* rig = run.Object("Rig", false);
    anim = rig->AddComponent<Animator>();
    anim->parameters = {{"TaskCam", AnimParamType::trigger, {}}, {"MainCam", AnimParamType::trigger, {}}};
    AnimatorState task;
    task.name = "TaskCam";
    task.conditions = {{"TaskCam", AnimConditionOp::isTrue, {}}};
    AnimatorState back;
    back.name = "MainCam";
    back.conditions = {{"MainCam", AnimConditionOp::isTrue, {}}};
    anim->states = {back, task};
    follow = run.Object("FollowCam")->AddComponent<VirtualCamera>();
    area = run.Object("AreaCam")->AddComponent<VirtualCamera>();
    area->followOffset = Vec3(-6, 10, 0);
    auto* sdc = rig->AddComponent<StateDrivenCamera>();
    sdc->animatedTarget = anim;
    sdc->instructions = {{"MainCam", follow}, {"TaskCam", area}};
    rig->SetActive(true);
    cm = run.Make<CamManager>("CamManager");
    cm->_mainCamAnimator = anim;
    cm->_areShowCam = area;
    cm->_areaShowIndicator = run.Object("Marker");
    Stage::Live(cm);
    run.Advance(0.1);
  }
  void Press() {
    Input::PointerDown(Vec2(50, 50));
    run.world->Frame(1.0f / 120);
    Input::PointerUp(Vec2(50, 50));
    run.world->Frame(1.0f / 120);
  }
  GameObject* marker() { return cm->_areaShowIndicator.get(); }
};
}  // namespace

TEST(CamManagerTest, ThePressThatOpenedTheViewDoesNotEndIt) {
  Cams c;
  EXPECT_FALSE(c.marker()->activeSelf()) << "hidden at creation";
  c.Press();  // a tap while the view is off does nothing
  EXPECT_FALSE(c.cm->_taskCamStatue);
  // The armed button opens the view on the same press that the manager reads. If that press also
  // counted as a closing tap, the view would open and shut at once.
  c.button->armed = true;
  c.Press();
  EXPECT_TRUE(c.cm->_taskCamStatue) << "the opening press is not a fresh tap";
  c.run.Advance(0.3);
  EXPECT_TRUE(c.marker()->activeSelf());
  EXPECT_EQ(c.brain->ActiveCamera(), c.area) << "the rig swings to the area camera";
  EXPECT_EQ(c.area->follow.get(), c.place);
  const float y = c.marker()->transform().position().y;
  // The place lies at y 0 and the marker floats above it, between 9 and 14; the 1e-3 absorbs
  // rounding.
  EXPECT_LT(y, 14);
  EXPECT_GE(y, 9 - 1e-3);
  c.Press();
  EXPECT_FALSE(c.cm->_taskCamStatue);
  EXPECT_FALSE(c.marker()->activeSelf());
  c.run.Advance(0.1);
  EXPECT_EQ(c.brain->ActiveCamera(), c.follow) << "and back to the follow camera";
}

TEST(CamManagerTest, AHintsCameraPointIsShownLikeATasksPlace) {
  Cams c;
  EventManager::ShowAreaCamAction(c.place);
  c.run.Advance(0.3);
  EXPECT_TRUE(c.cm->_taskCamStatue);
  EXPECT_EQ(c.brain->ActiveCamera(), c.area);
  EXPECT_TRUE(c.marker()->activeSelf());
}

// ------------------------------------------------------------------ legacy task list

namespace {
// Three tasks queued as wood, stone, gold, with ids 0 to 2 that match their place in the queue.
// The rows and the panel begin hidden, so a visible one was opened by the manager.
struct Tasks {
  Stage run;
  TaskManager* tm = nullptr;
  Tasks() {
    tm = run.Make<TaskManager>("Tasks");
    tm->_taskPanelUI = run.Object("Panel", false);
    tm->_taskButton = run.Object("CamButton")->AddComponent<Button>();
    tm->_indicatorObj = run.Object("Marker", false);
    int id = 0;
    for (TutorialType t : {TutorialType::woodShow, TutorialType::stoneShow, TutorialType::enoughGold}) {
      TaskManager::TaskData d;
      d.taskID = id++;
      d.tutorialType = t;
      d.taskString = std::string("Do ") + Name(t);
      d.taskUI = run.Object(Name(t), false, tm->_taskPanelUI->transformPtr());
      d.taskText = d.taskUI->AddComponent<Text>();
      // Stone gets no camera place, which is the case that disables the camera button.
      if (t != TutorialType::stoneShow) d.taskCameraPos = &run.Object("Spot")->transform();
      tm->taskDataList.push_back(d);
      tm->taskQueueList.push_back({t});
    }
    Stage::Live(tm);
    run.Advance(0.1);
  }
  bool RowShown(int i) { return tm->taskDataList[i].taskUI->activeSelf(); }
};
}  // namespace

TEST(TaskManagerTest, OpensWithWoodShowFollowsTheQueueAndClosesWithHelperOpen) {
  Prefs::DeleteAll();
  {
    Tasks t;
    EXPECT_FALSE(t.tm->_taskPanelUI->activeSelf());
    EventManager::TutorialManagerActionAction(TutorialType::woodShow);
    EXPECT_TRUE(t.tm->_taskPanelUI->activeSelf());
    EXPECT_TRUE(t.RowShown(0));
    // The current task is saved by name here, and its step as a number under TaskState.
    EXPECT_EQ(Prefs::GetString("TaskType"), "woodShow");
    EXPECT_TRUE(t.tm->_taskButton->interactable);
    EventManager::TaskQueueAddAction(TutorialType::enoughGold);  // not the current task: nothing
    EXPECT_EQ(t.tm->currentTutorial, TutorialType::woodShow);
    // Reporting the current task finishes it and moves the step from 0 to 1.
    EventManager::TaskQueueAddAction(TutorialType::woodShow);
    EXPECT_EQ(t.tm->currentTutorial, TutorialType::stoneShow);
    EXPECT_EQ(Prefs::GetInt("TaskState"), 1);
    EXPECT_FALSE(t.RowShown(0));
    EXPECT_FALSE(t.RowShown(1)) << "its hint was not shown yet";
    EXPECT_FALSE(t.tm->_taskButton->interactable) << "no camera place";
    EventManager::TutorialManagerActionAction(TutorialType::stoneShow);
    EXPECT_TRUE(t.RowShown(1));
  }
  {
    Tasks t;  // restart: the saved state comes back
    EXPECT_TRUE(t.tm->_taskPanelUI->activeSelf());
    EXPECT_EQ(t.tm->currentTutorial, TutorialType::stoneShow);
    EventManager::TaskQueueAddAction(TutorialType::stoneShow);
    EXPECT_TRUE(t.RowShown(2)) << "enoughGold shows without its hint";
    EventManager::TaskQueueAddAction(TutorialType::enoughGold);  // past the end: stays on the last
    EXPECT_EQ(Prefs::GetInt("TaskState"), 2);
    EXPECT_EQ(t.tm->currentTutorial, TutorialType::enoughGold);
    EventManager::TutorialManagerActionAction(TutorialType::helperOpen);
    EXPECT_FALSE(t.tm->_taskPanelUI->activeSelf());
    EXPECT_EQ(Prefs::GetInt("TaskPanelStatue"), 0);
  }
}

TEST(TaskManagerTest, ABrokenSavedStepIsClampedAndTheCameraButtonWorks) {
  Prefs::DeleteAll();
  // The panel is saved as open, but the name matches no task and 40 lies far past the last step,
  // 2. The step is pulled back to 2, and the current task comes out as the one at that step.
  Prefs::SetInt("TaskPanelStatue", 1);
  Prefs::SetString("TaskType", "noSuchTask");
  Prefs::SetInt("TaskState", 40);
  Tasks t;
  ASSERT_NE(t.tm->currentTaskData(), nullptr);
  EXPECT_EQ(t.tm->_taskStateID, 2);
  EXPECT_EQ(t.tm->currentTutorial, TutorialType::enoughGold);
  const int64_t before = Raises("TaskCameraAction");
  t.tm->TaskButtonClick();
  EXPECT_EQ(Raises("TaskCameraAction"), before + 1);
  EXPECT_TRUE(t.tm->_indicatorObj->activeSelf());
  t.tm->TaskButtonClick();  // while the view is on: nothing
  EXPECT_EQ(Raises("TaskCameraAction"), before + 1);
  Input::PointerDown(Vec2(5, 5));
  t.run.world->Frame(1.0f / 120);
  Input::PointerUp(Vec2(5, 5));
  EXPECT_FALSE(t.tm->_indicatorObj->activeSelf());
  EXPECT_FALSE(t.tm->_canSkip);
}

// ------------------------------------------------------------------ ads and analytics

namespace {
// Records every call; completes only when told to.
class RecordingAds final : public AdsFacility {
 public:
  // Points to the test's list, which the analytics recorder shares, so the order across both
  // facilities can be checked.
  std::vector<std::string>* calls;
  std::function<void(const AdsConfiguration&)> handler;
  explicit RecordingAds(std::vector<std::string>* c) : calls(c) {}
  void SetInitializedHandler(std::function<void(const AdsConfiguration&)> h) override {
    // Kept and not called: the test decides when, and whether, start-up completes.
    handler = std::move(h);
    calls->push_back("handler");
  }
  void SetSdkKey(const std::string& k) override { calls->push_back("key:" + k); }
  void SetUserId(const std::string& id) override { calls->push_back("user:" + id); }
  void Initialize() override { calls->push_back("init"); }
  void CreateBanner(const std::string& unit, BannerPosition p) override {
    calls->push_back("banner:" + unit + (p == BannerPosition::bottomCenter ? "@bottom" : "@top"));
  }
  void SetBannerBackgroundColor(const std::string&, const Color& c) override {
    // Black has to be fully opaque; a zero colour with alpha 0 is recorded as colour.
    calls->push_back(c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1 ? "black" : "colour");
  }
  void ShowBanner(const std::string&) override { calls->push_back("show"); }
};
class RecordingAnalytics final : public AnalyticsFacility {
 public:
  std::vector<std::string>* calls;
  explicit RecordingAnalytics(std::vector<std::string>* c) : calls(c) {}
  void Initialize() override { calls->push_back("analytics"); }
};
}  // namespace

TEST(AdsTest, CallsInOrderAndAFacilityThatNeverCompletesLeavesTheGameRunning) {
  // Declared before the stage, so it outlives the recorders that the ads system owns and that
  // write to it.
  std::vector<std::string> calls;
  Stage run;
  AdsSystem* ads = AdsSystem::Current();
  ads->settings = {"k3y", "unit7"};
  auto rec = std::make_unique<RecordingAds>(&calls);
  // The pointer is taken before the move, because ownership then passes to the ads system and rec
  // is empty.
  RecordingAds* facility = rec.get();
  ads->SetAds(std::move(rec));
  ads->SetAnalytics(std::make_unique<RecordingAnalytics>(&calls));
  auto* a = run.Make<ADS>("Ads");
  Stage::Live(a);
  Stage::Live(run.Make<AnalyticsInitializer>("Analytics"));
  run.Advance(2);  // never completes
  // The handler comes before init, so a completion that arrives during init would not be missed.
  // No banner call appears while completion is outstanding.
  EXPECT_EQ(calls, (std::vector<std::string>{"handler", "key:k3y", "user:USER_ID", "init", "analytics"}));
  EXPECT_FALSE(a->bannerCreated());
  EXPECT_GT(run.world->frames(), 200) << "the game runs on";
  facility->handler({});
  facility->handler({});  // one banner per start
  // Skips the five start-up calls checked above. Two completions leave one set of banner calls.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 5, calls.end()),
            (std::vector<std::string>{"banner:unit7@bottom", "black", "show"}));
}

TEST(AdsTest, TheHouseBannerShowsAtTheBottomOnBlack) {
  Stage run;
  Stage::Live(run.Make<ADS>("Ads"));
  run.Advance(0.1);
  // No facility was set here, so this is the built-in one, which shows its banner as objects in
  // the scene.
  GameObject* banner = AdsSystem::Current()->house()->banner();
  ASSERT_NE(banner, nullptr);
  GameObject* strip = banner->transform().GetChild(0)->gameObject();
  EXPECT_EQ(strip->GetComponent<RectTransform>()->anchorMin, Vec2(0.5f, 0));
  EXPECT_EQ(strip->GetComponent<Image>()->color, (Color{0, 0, 0, 1}));
}

// ------------------------------------------------------------------ save notice

TEST(SaveNoticeTest, ShowsWhileTheSaveCannotBeWritten) {
  Stage run;
  auto* n = run.Make<SaveNotice>("Notice");
  n->_noticePanel = run.Object("Panel", false);
  n->_noticeText = n->_noticePanel->AddComponent<Text>();
  Stage::Live(n);
  run.Advance(0.1);
  EXPECT_FALSE(n->_noticePanel->activeSelf()) << "a healthy save shows nothing";
  // The second argument is the time on screen in seconds: shown at once, gone by 1.1 s.
  n->Show("The save was kept aside", 1);
  EXPECT_TRUE(n->_noticePanel->activeSelf());
  EXPECT_EQ(n->_noticeText->text, "The save was kept aside");
  run.Advance(1.1);
  EXPECT_FALSE(n->_noticePanel->activeSelf());
}

TEST(SaveNoticeTest, ACorruptSaveIsToldOnScreen) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "tw-notice-XXXXXX").string();
  // mkdtemp needs a writable buffer ending in XXXXXX and rewrites it in place with the name it
  // created, hence data() on a named string.
  const fs::path dir = mkdtemp(tmpl.data());
  { std::ofstream(dir / "save.sqlite") << std::string(4096, 'x'); }
  {
    // An inner scope, so the world and its prefs system are gone before the directory is removed.
    Stage run;
    // Opens the save first: the file is 4096 bytes of x and no SQLite database, and the notice has
    // to report that once it starts.
    run.world->AddSystem<PrefsSystem>(dir.string());
    auto* n = run.Make<SaveNotice>("Notice");
    n->_noticePanel = run.Object("Panel", false);
    n->_noticeText = n->_noticePanel->AddComponent<Text>();
    Stage::Live(n);
    run.Advance(0.1);
    EXPECT_TRUE(n->_noticePanel->activeSelf());
    EXPECT_NE(n->_noticeText->text.find("could not be read"), std::string::npos) << n->_noticeText->text;
  }
  fs::remove_all(dir);
}

// ------------------------------------------------------------------ recording camera

TEST(CreativeCamTest, KeysWorkOnlyWithTheDeveloperSwitch) {
  // The same key press runs with the switch off and on, so any difference comes from the switch
  // alone.
  for (bool dev : {false, true}) {
    Stage run;
    run.world->developerMode = dev;
    auto* cc = run.Make<CreativeCamManager>("Creative");
    GameObject* npc = run.Object("Npc", false);
    cc->_npcs = {npc};
    cc->creativeID = 2;
    CreativeCamManager::CreativeCamClass shot;
    shot.creativeType2 = CreativeType2::looknpcs;
    shot.state = 1;
    cc->creative2CamClassList = {shot};
    Stage::Live(cc);
    run.Advance(0.05);
    // Held for 0.02 s, which can span several frames, yet with the switch on stateID steps just
    // once, from 1 to 2.
    Input::KeyDown("e");
    run.Advance(0.02);
    Input::KeyUp("e");
    EXPECT_EQ(npc->activeSelf(), dev);
    EXPECT_EQ(cc->stateID, dev ? 2 : 1);
    EXPECT_EQ(cc->_canStateDownForTower, dev);
  }
}
