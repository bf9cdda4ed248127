/*
 * Runs a task chain, its upgrade panel, the guide hand and the chain check through simulated app
 * sessions, and checks what shows on screen, what is saved and which events go out. Launch builds
 * a new world around a chain, while Prefs, the content assets and the static event lists outlive
 * it, so a second Launch in one test acts as a restart on the same save. Tests send reports
 * through EventManager::QueryRequestAction, step time with World::Advance and click buttons, then
 * read the manager, the texts, Prefs, Heard and the event counts. Because that state outlives a
 * world, SetUp and TearDown put most of it back between tests. Event counts are not reset there,
 * so exact checks compare against a reading taken just before the step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/Game.h"
#include "game/defence/TowerUpgradeArea.h"
#include "game/frame/CollectData.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/IUIOpenActions.h"
#include "game/frame/QueryData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/Subscriptions.h"
#include "game/frame/StoneData.h"
#include "game/frame/TowerDataSO.h"
#include "game/frame/WeaponDataSO.h"
#include "game/progression/ChainCheck.h"
#include "game/progression/HandManager.h"
#include "game/progression/TaskDataSO.h"
#include "game/progression/TaskManagerNew.h"
#include "game/progression/TaskQueryManager.h"
#include "game/progression/UIManager.h"
#include "game/progression/UpgradeManagerNew.h"

using namespace tw;
using namespace tw::game;

namespace {

// A build area as the task chain sees it: its identity, and the cost panel a task can pop up.
class BuildSomthing : public Behaviour, public IUIOpenActions {
  TW_COMPONENT(BuildSomthing)
 public:
  ObjectOpenCloseType openCloseType = ObjectOpenCloseType::not_;
  // Areas 1 and 2 of the fixture share a type, so the type alone does not identify an area; this
  // number tells them apart.
  int buildID = 0;
  // Counts the calls whatever the bool says, so a test can tell one pop-up from two.
  int shownForTask = 0;
  void Reflect(Fields& f) override { f("openCloseType", openCloseType)("buildID", buildID); }
  void ShowAreaForTask(bool) override { ++shownForTask; }
};

// The count runs on across tests. To check that an event went out once, read it first and expect
// that reading plus 1.
int64_t Raises(const char* name) { return EventStats::Get(name); }

// What the chain told the build areas, and the rewards it paid.
struct Heard {
  // Static, so it keeps what was heard over several launches of one test; clear it before a step
  // whose events must be counted alone.
  static inline std::vector<std::tuple<ObjectOpenCloseType, int, bool>> reveals;
  static inline std::vector<int> rewards;
  static void Reveal(ObjectOpenCloseType t, int id, bool s) { reveals.emplace_back(t, id, s); }
  // The spawn position is dropped; the amounts alone, in order, show which claims paid.
  static void Reward(Vec3, int n) { rewards.push_back(n); }
};

// Builds a report with no task type, building or weapon set, so matching has to rest on the kind,
// the resource, the value and the upgrade. The value is the level reached for an Upgrade report
// and the amount paid for a dropCount report.
QueryData Report(QueryType kind, StoneType stone = StoneType::not_, int value = 0, UpgradeType up = UpgradeType::not_) {
  return QueryData(TaskType::Not, kind, stone, ObjectOpenCloseType::not_, 0, WeaponType::not_, value, up);
}

// Makes a task whose counter starts at 0 and is done at the target. The text is built from the
// resource, so wood gives the 12 characters of "Collect wood". The reward is a float on purpose: a
// test passes 2.9 to see it paid as 2.
TaskDataNew CountTask(TaskType type, StoneType stone, int target, float reward = 5, QueryType kind = QueryType::Count) {
  TaskDataNew t;
  t.taskType = type;
  t.queryType = kind;
  t.taskString = std::string("Collect ") + Name(stone);
  t.counterTaskValue = TaskStatueValuesCounter(0, target, stone);
  t.counterTaskValue.counterUIStatue = true;
  t.taskToExperienceData.experienceAddValue = reward;
  return t;
}

// The requested level is counted the way the panel labels it, from 1: an upgrade at index 0 reads
// "Lv 1", and one purchase takes it to "Lv 2", which meets a request of 2. With cantSkip set, the
// task takes no completion before its turn.
TaskDataNew UpgradeTask(TaskType type, UpgradeType up, int level, bool cantSkip) {
  TaskDataNew t;
  t.taskType = type;
  t.queryType = QueryType::Upgrade;
  t.taskString = "Upgrade";
  t.upgradeTaskValue.upgradeType = up;
  t.upgradeTaskValue.requestLevel = level;
  t.cantSkipTask = cantSkip;
  t.taskToExperienceData.experienceAddValue = 3;
  return t;
}

class ProgressionTest : public testing::Test {
 protected:
  // Loading content once per suite keeps the tests quick, but it also means they share the same
  // asset objects, so whatever a test changes in an asset must be put back. UpgradePanelTest
  // inherits this pair, so the database is loaded again for that suite.
  static void SetUpTestSuite() {
    db_ = new ContentDB(std::string(TW_SOURCE_DIR) + "/data");
    db_->Load();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    // Wiping the save first makes each test begin as a first run; tests that need a save write
    // their keys after this and before Launch.
    Prefs::DeleteAll();
    Heard::reveals.clear();
    Heard::rewards.clear();
    EventManager::OnBuildSomthingOpenAction.Subscribe(&Heard::Reveal);
    EventManager::OnNPCDeadCoinSpawnAction.Subscribe(&Heard::Reward);
    // The right-hand assignment runs first and takes the snapshot; the outer one writes the same
    // values back. TearDown uses the snapshot to undo levels bought or restored during the test.
    upgrades()->upgradeDataList = savedUpgrades_ = db_->Get<GeneralUpgradeDataso>("GeneralUpgradeDataso")->upgradeDataList;
    for (auto& c : collect()->CollectDataListt) c.coinCount = 0;
  }
  void TearDown() override {
    // The world goes before the shared tables are restored, so no component is alive to see them
    // change. The listeners stay subscribed until it is gone.
    world_.reset();
    EventManager::OnBuildSomthingOpenAction.Unsubscribe(&Heard::Reveal);
    EventManager::OnNPCDeadCoinSpawnAction.Unsubscribe(&Heard::Reward);
    upgrades()->upgradeDataList = savedUpgrades_;
    for (auto& c : collect()->CollectDataListt) c.coinCount = 0;
  }

  // These three hand out the database's own objects, the same ones Launch gives to SOShare.
  // Writing through them, such as setting a coin count, is therefore seen by the running game at
  // once.
  static GeneralUpgradeDataso* upgrades() { return db_->Get<GeneralUpgradeDataso>("GeneralUpgradeDataso"); }
  static CollectData* collect() { return db_->Get<CollectData>("CollectData"); }
  static TaskDataSO* taskSO() { return db_->Get<TaskDataSO>("TaskDataSO"); }

  // A fresh run of the app on the same save, with the areas first and then the chain.
  void Launch(std::vector<TaskDataNew> chain) {
    // Destroys the old world before the new one is built; the assignment below would otherwise
    // construct the second while the first still lived. No quit hooks are called here, so a Launch
    // without Quit before it stands for a killed app.
    world_.reset();
    world_ = std::make_unique<World>();
    InstallGameSystems(*world_);
    world_->AddSystem<PhysicsWorld>();
    world_->AddSystem<TweenSystem>();
    auto* share = world_->CreateObject("SOShare")->AddComponent<SOShare>();
    share->generalUpgradeDataSO = upgrades();
    share->mainStoneData = db_->Get<StoneData>("StoneData");
    share->mainCollectData = collect();
    share->weaponDataSO = db_->Get<WeaponDataSO>("WeaponDataSO");
    GameObject* player = world_->CreateObject("Player");
    player->tag = "Player";
    player->transform().SetPosition(Vec3(3, 0, 4));
    // Area0 is exchangeArrow with ID 0, while Area1 and Area2 are both exchangeWood, with IDs 1
    // and 2. The chain check test needs that pair of equal types.
    for (int i = 0; i < 3; ++i) {
      GameObject* a = world_->CreateObject("Area" + std::to_string(i));
      auto* b = a->AddComponent<BuildSomthing>();
      b->openCloseType = i == 0 ? ObjectOpenCloseType::exchangeArrow : ObjectOpenCloseType::exchangeWood;
      b->buildID = i;
    }
    // An areaID of 100 or more is a fixture index: 101 links the task to Area1, and the areaID
    // itself stays 101. The chain is a by-value copy, so the caller's tasks stay unlinked and can
    // be launched again without pointing into a destroyed world.
    for (auto& t : chain) {
      // Areas are named by index in the fixture: resolve them in this world.
      if (t.openObjectTaskValue.areaID >= 100) t.openObjectTaskValue.openObject.reset(area(t.openObjectTaskValue.areaID - 100));
      // A task with its indicator on but no area given is linked to Area0, so several such tasks
      // in one chain all share that area.
      if (t.areaIndicator.statue && !t.areaIndicator.connectedArea) t.areaIndicator.connectedArea.reset(area(0));
    }
    GameObject* ui = world_->CreateObject("TaskUI");
    ui->AddComponent<Canvas>();
    text_ = world_->CreateObject("Text", ui->transformPtr())->AddComponent<Text>();
    cam_ = world_->CreateObject("Camera", ui->transformPtr())->AddComponent<Button>();
    claim_ = world_->CreateObject("Claim", ui->transformPtr())->AddComponent<Button>();
    GameObject* counter = world_->CreateObject("Counter", ui->transformPtr());
    counter->AddComponent<Image>();
    // The count text sits under the counter panel, so hiding the panel hides it too.
    counterText_ = world_->CreateObject("Count", counter->transformPtr())->AddComponent<Text>();

    GameObject* go = world_->CreateObject("Tasks");
    // Kept inactive while the references and the chain are filled in, so that start-up code finds
    // them in place when the object is switched on below.
    go->SetActive(false);
    manager_ = go->AddComponent<TaskManagerNew>();
    manager_->_taskUI.reset(ui);
    manager_->_taskTextUI.reset(text_);
    manager_->_taskCameraButton.reset(cam_);
    manager_->_taskSkipButton.reset(claim_);
    manager_->_taskCounterUIPanel.reset(counter);
    manager_->_counterImage.reset(counter->GetComponent<Image>());
    manager_->_counterText.reset(counterText_);
    manager_->_taskDataSO = taskSO();
    manager_->TaskDataList = std::move(chain);
    // The component that matches reports gets the same TaskDataSO as the manager; that shared
    // asset is how the two see one chain.
    go->AddComponent<TaskQueryManager>()->_taskDataSO = taskSO();
    go->SetActive(true);
    // Enough for start-up to run, yet shorter than the 0.08 s between typed characters, so a test
    // can still watch the text from its first letter.
    world_->Advance(0.05);
  }
  GameObject* area(int i) { return world_->Find("Area" + std::to_string(i)); }

  // Reports that finish the current counting task.
  void FinishCount(StoneType s, int n) {
    // Each report adds 1 to the counter whatever its value, so n must be the target to finish the
    // task. The wait afterwards gives the claim button time to appear.
    for (int i = 0; i < n; ++i) EventManager::QueryRequestAction(Report(QueryType::Count, s));
    world_->Advance(0.3);
  }
  void Claim() {
    // Clicks without checking that the button shows, which lets a test tap twice. The wait covers
    // the change to the next task.
    claim_->Click();
    world_->Advance(0.3);
  }
  // The fallback of -1 keeps a level that was never saved apart from a saved 0.
  int savedLevel() const { return Prefs::GetInt(SaveKeys::TaskLevel(), -1); }

  static inline ContentDB* db_ = nullptr;
  std::vector<UpgradeDataClass> savedUpgrades_;
  std::unique_ptr<World> world_;
  // This and the pointers below do not own anything; they point into the current world and are
  // replaced by each Launch, so do not keep a copy across one.
  TaskManagerNew* manager_ = nullptr;
  Text* text_ = nullptr;
  Text* counterText_ = nullptr;
  Button* cam_ = nullptr;
  Button* claim_ = nullptr;
};

// The rewards 5, 7 and 9 differ so that the list of payments shows which task was claimed. No task
// here has a camera place or uses the guide hand.
std::vector<TaskDataNew> ThreeWoodTasks() {
  return {CountTask(TaskType::A, StoneType::wood, 2, 5), CountTask(TaskType::B, StoneType::wood, 2, 7),
          CountTask(TaskType::C, StoneType::wood, 2, 9)};
}

TEST_F(ProgressionTest, TaskTextIsTypedAndTheCounterFollowsTheReports) {
  Launch(ThreeWoodTasks());
  // Launch has already spent 0.05 s, so 0.37 s have passed: one character at once plus four full
  // steps of 0.08 s make five, "Colle".
  world_->Advance(0.08 * 4);
  EXPECT_EQ(text_->text.size(), 5u) << "one character at once, then one every 0.08 s";
  world_->Advance(2);
  EXPECT_EQ(text_->text, "Collect wood");
  EXPECT_EQ(counterText_->text, "0/2");
  // The counter text must follow within the call itself; no time is advanced before it is read.
  EventManager::QueryRequestAction(Report(QueryType::Count, StoneType::wood));
  EXPECT_EQ(counterText_->text, "1/2");
  EXPECT_FALSE(claim_->gameObject()->activeSelf());
  EventManager::QueryRequestAction(Report(QueryType::Count, StoneType::wood));
  world_->Advance(0.3);
  EXPECT_TRUE(claim_->gameObject()->activeSelf());
  EXPECT_TRUE(claim_->interactable);
  EXPECT_FALSE(cam_->gameObject()->activeSelf());
  // Asks about the whole hierarchy because the panel above the text is what gets hidden, which
  // leaves the text's own flag alone.
  EXPECT_FALSE(counterText_->gameObject()->activeInHierarchy());
  EXPECT_TRUE(Prefs::GetString(SaveKeys::TaskDataNew()).find("\"statue\":true") != std::string::npos)
      << "the done task is saved by the end of the frame";
}

TEST_F(ProgressionTest, PauseAndResumeWithADoneTaskAdvanceTheSavedLevelOnce) {
  Launch(ThreeWoodTasks());
  FinishCount(StoneType::wood, 2);
  // Pausing with a claim waiting saves the level as if it had been claimed, 1, while the running
  // index stays at 0. The second pause must see that this task is already counted and not save 2.
  world_->Pause(true);
  world_->Pause(false);
  world_->Pause(true);
  EXPECT_EQ(savedLevel(), 1);
  EXPECT_EQ(manager_->currentIndex(), 0) << "the claim is still waiting in this run";
  Claim();
  // The claim moves the index from 0 to 1, catching up with the level the pause had saved.
  EXPECT_EQ(savedLevel(), 1) << "the claim does not count the task a second time";
  EXPECT_EQ(manager_->currentIndex(), 1);
  EXPECT_EQ(Heard::rewards, std::vector<int>{5});
}

TEST_F(ProgressionTest, AKillBetweenPauseAndClaimThenAClaimAdvancesOnceMoreAndPaysOnce) {
  Launch(ThreeWoodTasks());
  FinishCount(StoneType::wood, 2);
  world_->Pause(true);
  Launch(ThreeWoodTasks());  // killed: no quit hooks
  EXPECT_EQ(manager_->currentIndex(), 1) << "the pause counted the waiting claim";
  EXPECT_FALSE(manager_->claimShowing());
  FinishCount(StoneType::wood, 2);
  Claim();
  Claim();  // a second tap on the fading button
  EXPECT_EQ(savedLevel(), 2);
  EXPECT_EQ(manager_->currentIndex(), 2);
  // Heard spans both runs, so a list holding just 7 shows two things: the first task's 5 was not
  // paid by the pause or the restart, and the double tap paid the second task once.
  EXPECT_EQ(Heard::rewards, std::vector<int>{7});
}

TEST_F(ProgressionTest, ARestoredChainKeepsItsReveals) {
  auto chain = ThreeWoodTasks();
  chain[0].areaIndicator.statue = true;
  chain[1].areaIndicator.statue = true;
  // With no area of its own, this task is linked by Launch to Area0, as the first one is. Both
  // therefore announce the same type and ID, and only the flag differs.
  chain[1].areaIndicator.connectedArea.reset(nullptr);
  Launch(chain);
  world_->Advance(0.2);
  // At start: nothing is done, so both linked areas are hidden.
  ASSERT_EQ(Heard::reveals.size(), 2u);
  EXPECT_EQ(std::get<2>(Heard::reveals[0]), false);
  FinishCount(StoneType::wood, 2);
  // Drops the two hides from start-up, so the single entry left after the claim is the claimed
  // task's area being shown.
  Heard::reveals.clear();
  Claim();
  ASSERT_EQ(Heard::reveals.size(), 1u);
  EXPECT_EQ(Heard::reveals[0], std::make_tuple(ObjectOpenCloseType::exchangeArrow, 0, true));
  // Unlike a bare Launch, this runs the quit hooks before the world is replaced.
  world_->Quit();
  Heard::reveals.clear();
  // The caller's chain still has no links, so Launch resolves them in the new world; restoring the
  // saved progress must not overwrite them.
  Launch(chain);
  world_->Advance(0.2);
  ASSERT_EQ(Heard::reveals.size(), 2u);
  EXPECT_EQ(Heard::reveals[0], std::make_tuple(ObjectOpenCloseType::exchangeArrow, 0, true))
      << "the saved progress keeps the authored link to the area";
  EXPECT_EQ(manager_->currentIndex(), 1);
  EXPECT_EQ(manager_->TaskDataList[1].taskString, "Collect wood");

  // A save that holds only the level: the tasks before it were claimed, so their areas show.
  world_->Quit();
  Prefs::DeleteAll();
  // Level 1 without any task data means task 0 counts as claimed, so its area must be announced as
  // shown although no done flag was saved.
  Prefs::SetInt(SaveKeys::TaskLevel(), 1);
  Heard::reveals.clear();
  Launch(chain);
  world_->Advance(0.2);
  ASSERT_EQ(Heard::reveals.size(), 2u);
  EXPECT_EQ(Heard::reveals[0], std::make_tuple(ObjectOpenCloseType::exchangeArrow, 0, true));
}

TEST_F(ProgressionTest, AnUpgradeBoughtBeforeItsTaskCompletesItWhenItBecomesCurrent) {
  std::vector<TaskDataNew> chain = {CountTask(TaskType::A, StoneType::wood, 1),
                                    UpgradeTask(TaskType::B, UpgradeType::axeUpgrade, 2, true),
                                    CountTask(TaskType::C, StoneType::wood, 1)};
  Launch(chain);
  GameObject* go = world_->CreateObject("Upgrades");
  auto* panel = go->AddComponent<UpgradeManagerNew>();
  world_->Advance(0.05);
  collect()->CoinCountReturner(StoneType::gold)->coinCount = 500;
  // The panel has no rows here; the handler is called directly. One purchase raises the axe from
  // index 0 to 1, which is the level 2 the second task asks for.
  panel->UpgradeButtonClick(UpgradeType::axeUpgrade);
  world_->Advance(0.1);
  EXPECT_FALSE(manager_->TaskDataList[1].statue) << "a task that may not be skipped takes no completion early";
  FinishCount(StoneType::wood, 1);
  Claim();
  EXPECT_EQ(manager_->currentIndex(), 1);
  // Nothing is bought again after the task becomes current, so the level already owned has to be
  // what completes it.
  world_->Advance(0.3);
  EXPECT_TRUE(manager_->TaskDataList[1].statue);
  EXPECT_TRUE(manager_->claimShowing());
}

TEST_F(ProgressionTest, ATaskDoneOutOfTurnShowsCompletedAndGoesStraightToTheClaim) {
  auto chain = ThreeWoodTasks();
  // Counts another resource than its neighbours, so stone reports can finish it while the wood
  // task is still current.
  chain[1] = CountTask(TaskType::B, StoneType::stone, 2, 2.9f);
  Launch(chain);
  FinishCount(StoneType::stone, 2);
  EXPECT_TRUE(manager_->TaskDataList[1].statue);
  EXPECT_FALSE(manager_->claimShowing());
  FinishCount(StoneType::wood, 2);
  // A bare click instead of Claim(), whose 0.3 s wait would run past the moment being checked: the
  // text changes at once, the claim is still hidden after 0.1 s and shows by 0.3 s.
  claim_->Click();
  EXPECT_EQ(text_->text, "Collect stone  TASK COMPLETED");
  world_->Advance(0.1);
  EXPECT_FALSE(manager_->claimShowing());
  world_->Advance(0.2);
  EXPECT_TRUE(manager_->claimShowing());
  Claim();
  EXPECT_EQ(Heard::rewards, (std::vector<int>{5, 2})) << "2.9 reward coins pay 2";
}

TEST_F(ProgressionTest, ClaimingTheLastTaskFinishesTheChain) {
  std::vector<TaskDataNew> chain = {CountTask(TaskType::A, StoneType::wood, 1)};
  Launch(chain);
  // Read after Launch so that start-up events are not counted. Claiming the last task still raises
  // the event once, although no task follows.
  int64_t next = Raises("NextTaskSpawnAction");
  FinishCount(StoneType::wood, 1);
  Claim();
  EXPECT_TRUE(manager_->finished());
  EXPECT_FALSE(manager_->_taskUI->activeSelf());
  EXPECT_EQ(Raises("NextTaskSpawnAction"), next + 1);
}

TEST_F(ProgressionTest, ARestoredLevelPastTheChainIsClampedToFinished) {
  Prefs::SetInt(SaveKeys::TaskLevel(), 99);
  Launch(ThreeWoodTasks());
  // An index equal to the chain's size, 3 here, is the finished state. ReturnCurrentTaskData gives
  // null in it, so code that uses the current task must allow for that.
  EXPECT_EQ(manager_->currentIndex(), 3);
  EXPECT_TRUE(manager_->finished());
  EXPECT_FALSE(manager_->_taskUI->activeSelf());
  EXPECT_EQ(taskSO()->ReturnCurrentTaskData(), nullptr);
  EventManager::QueryRequestAction(Report(QueryType::Count, StoneType::wood));  // nothing to match, no crash
}

TEST_F(ProgressionTest, TheMatcherFollowsEachKindsRules) {
  std::vector<TaskDataNew> chain = {CountTask(TaskType::A, StoneType::wood, 3),
                                    CountTask(TaskType::B, StoneType::wood, 3),
                                    CountTask(TaskType::C, StoneType::stone, 2, 1, QueryType::dropCount),
                                    UpgradeTask(TaskType::D, UpgradeType::pickaxeUpgrade, 3, false),
                                    CountTask(TaskType::E, StoneType::metal, 2)};
  chain[4].cantSkipTask = true;
  Launch(chain);
  // Sends one report per rule while the first wood task stays current, as 1 of 3 does not finish
  // it. Later tasks may still react, which is how the stone and pickaxe tasks can change out of
  // turn. The gold report matches no task and must leave all the counters alone.
  EventManager::QueryRequestAction(Report(QueryType::Count, StoneType::wood));
  EventManager::QueryRequestAction(Report(QueryType::dropCount, StoneType::stone, 50));
  EventManager::QueryRequestAction(Report(QueryType::Upgrade, StoneType::not_, 2, UpgradeType::pickaxeUpgrade));
  EventManager::QueryRequestAction(Report(QueryType::Count, StoneType::metal));
  EventManager::QueryRequestAction(Report(QueryType::Count, StoneType::gold));
  auto& l = manager_->TaskDataList;
  EXPECT_EQ(l[0].counterTaskValue.counter, 1);
  EXPECT_EQ(l[1].counterTaskValue.counter, 0) << "only the first pending task of a resource counts";
  EXPECT_EQ(l[2].counterTaskValue.counter, 1) << "a payment of 50 counts once";
  EXPECT_FALSE(l[3].statue) << "level 2 is below the 3 asked for";
  EXPECT_EQ(l[4].counterTaskValue.counter, 0) << "a task that may not be skipped counts only while current";
  // Same report with level 3, which equals the request and completes the task, although the chain
  // still stands at its first one.
  EventManager::QueryRequestAction(Report(QueryType::Upgrade, StoneType::not_, 3, UpgradeType::pickaxeUpgrade));
  EXPECT_TRUE(l[3].statue);
}

TEST_F(ProgressionTest, TheCameraButtonPopsTheTargetsPanelUpAndIsOffWithoutAPlace) {
  auto chain = ThreeWoodTasks();
  Launch(chain);
  EXPECT_FALSE(cam_->interactable);
  chain[0].taskCamPosition.reset(nullptr);
  world_->Quit();
  // Wipes the save after Quit, not before, so anything written on quitting is gone too and the
  // next Launch starts at task 0.
  Prefs::DeleteAll();
  Launch(chain);
  // The place is an object of this world, so it can be set only after Launch has made it. The
  // click handler must then find the panel through that place's own object and open it once, on
  // Area1.
  manager_->TaskDataList[0].taskCamPosition.reset(area(1)->transformPtr());
  manager_->TaskCameraButtonClick();
  EXPECT_EQ(area(1)->GetComponent<BuildSomthing>()->shownForTask, 1);
  EXPECT_GE(Raises("TaskCameraAction"), 1);
}

TEST_F(ProgressionTest, TheGuideHandTapsForItsTasksAndHidesWhenTheyAreDone) {
  auto chain = ThreeWoodTasks();
  chain[0].tutorialStats.tutorialStatue = true;
  chain[1].tutorialStats.tutorialStatue = true;
  Launch(chain);
  GameObject* dest = world_->CreateObject("HandTarget");
  // Far enough to the side that a glide shows clearly in x, which is 0 at rest.
  dest->transform().SetLocalPosition(Vec3(100, 0, 0));
  GameObject* hand = world_->CreateObject("Hand");
  hand->SetActive(false);
  hand->AddComponent<Image>();
  auto* h = hand->AddComponent<HandManager>();
  h->_handDestination.reset(dest->transformPtr());
  h->_taskUIImage.reset(cam_->transform());
  h->_taskManager.reset(manager_);
  hand->SetActive(true);
  world_->Advance(0.3);
  EXPECT_TRUE(h->shown());
  EXPECT_GT(hand->transform().localPosition().x, 5) << "gliding towards the button";
  // Together with the 0.3 s before, this is 1.52 s after the hand was switched on, by when one
  // full tap and return is over.
  world_->Advance(1.22);
  EXPECT_NEAR(hand->transform().localPosition().x, 0, 1) << "back at rest after a cycle";
  FinishCount(StoneType::wood, 2);
  EXPECT_FALSE(h->shown()) << "a done task hides the hand";
  Claim();
  EXPECT_EQ(Prefs::GetInt(SaveKeys::HandTaskValue()), 1);
  EXPECT_FALSE(h->shown());
  // Claim() already waited 0.3 s with the hand hidden, so 1.3 s have passed since the click,
  // beyond the 1 s delay.
  world_->Advance(1.0);
  EXPECT_TRUE(h->shown()) << "the next task uses it again after 1 s";
  FinishCount(StoneType::wood, 2);
  Claim();
  // Longer than that 1 s delay, so a hidden hand here means the task does not use it, not that it
  // is still waiting.
  world_->Advance(1.5);
  EXPECT_FALSE(h->shown()) << "the third task does not use the hand";
}

TEST_F(ProgressionTest, TheHandIsRemovedWhenTheSaveSaysSo) {
  // Must be saved before the hand exists, since the hand looks at it as it starts and then removes
  // its whole object.
  Prefs::SetInt(SaveKeys::HandStartStatue(), 1);
  Launch(ThreeWoodTasks());
  GameObject* hand = world_->CreateObject("Hand");
  hand->AddComponent<Image>();
  hand->AddComponent<HandManager>();
  world_->Advance(0.1);
  EXPECT_EQ(world_->Find("Hand"), nullptr);
}

// ---------------------------------------------------------------- the upgrade panel

class UpgradePanelTest : public ProgressionTest {
 protected:
  // A panel with one row per given upgrade, each row built as the panel expects its children.
  UpgradeManagerNew* Panel(std::vector<std::pair<UpgradeType, ObjectOpenCloseType>> rows) {
    // Inactive until the rows and the list entries are complete, so the panel finds them all when
    // it starts.
    GameObject* go = world_->CreateObject("Upgrades");
    go->SetActive(false);
    GameObject* ui = world_->CreateObject("Panel", go->transformPtr());
    ui->AddComponent<Canvas>();
    GameObject* parent = world_->CreateObject("Rows", ui->transformPtr());
    auto* m = go->AddComponent<UpgradeManagerNew>();
    m->_upgradeUIPanel.reset(ui);
    m->_upgradeMainParentPanel.reset(parent->transformPtr());
    // Row objects and list entries are made in the same order. The panel reaches a row's parts
    // through its children, so keep their order and nesting in step with the code that reads them.
    for (auto [type, building] : rows) {
      GameObject* row = world_->CreateObject(Name(type), parent->transformPtr());
      world_->CreateObject("Title", row->transformPtr())->AddComponent<Text>();
      world_->CreateObject("Buy", row->transformPtr())->AddComponent<Button>();
      world_->CreateObject("PriceIcon", row->transformPtr())->AddComponent<Image>();
      world_->CreateObject("Price", row->transformPtr())->AddComponent<Text>();
      GameObject* level = world_->CreateObject("Level", row->transformPtr());
      world_->CreateObject("Text", level->transformPtr())->AddComponent<Text>();
      world_->CreateObject("Description", row->transformPtr())->AddComponent<Text>();
      world_->CreateObject("Picture", row->transformPtr())->AddComponent<Image>();
      GameObject* overlay = world_->CreateObject("Overlay", row->transformPtr());
      overlay->AddComponent<Image>();
      world_->CreateObject("Lock", overlay->transformPtr());
      // Only the upgrade, its building and its title are given. The panel fills in the button,
      // texts and overlay that tests read later from the row's children.
      UpgradeManagerNew::UpgradePanelUIClass e;
      e.upgradeType = type;
      e.objectOpenCloseType = building;
      e.panelString = Name(type);
      m->upgradePanelUIList.push_back(e);
    }
    go->SetActive(true);
    world_->Advance(0.5);
    m->UpgradePanelOpenClose(true);  // the player stands in the zone
    world_->Advance(0.5);
    return m;
  }
  // Gives a reference into the shared table, which the panel changes on a purchase; TearDown
  // undoes it.
  UpgradeDataClass& data(UpgradeType t) { return *upgrades()->DataReturner(t); }
  int& gold() { return collect()->CoinCountReturner(StoneType::gold)->coinCount; }
};

TEST_F(UpgradePanelTest, ALockedRowCannotBeBoughtUntilItsBuildingStands) {
  Launch(ThreeWoodTasks());
  auto* m = Panel({{UpgradeType::axeUpgrade, ObjectOpenCloseType::not_},
                   {UpgradeType::exchangeWood, ObjectOpenCloseType::exchangeWood}});
  auto* row = m->UpgradePanelReturn(UpgradeType::exchangeWood);
  EXPECT_EQ(row->mainPanel->transform().GetSiblingIndex(), 1) << "a locked row goes last";
  EXPECT_TRUE(row->upgradeDoneImage->gameObject()->activeSelf());
  EXPECT_EQ(row->levelText->text, "Lv 1");
  // Plenty of gold, so the refusal can come only from the lock: no level, no payment and no saved
  // key.
  gold() = 1000;
  int64_t drops = Raises("MoneyDropAction");
  row->upgradeButton->Click();
  world_->Advance(0.5);
  EXPECT_EQ(data(UpgradeType::exchangeWood).upgradeLevel, 0);
  EXPECT_EQ(Raises("MoneyDropAction"), drops);
  EXPECT_FALSE(Prefs::HasKey(SaveKeys::UpgradeLevel(UpgradeType::exchangeWood)));

  // Whether a building stands is read from the save. The panel is closed and opened again because
  // the row is expected to unlock on opening; it then moves from last place to first.
  Prefs::SetInt(SaveKeys::BuildType(ObjectOpenCloseType::exchangeWood), 1);
  m->UpgradePanelOpenClose(false);
  world_->Advance(0.5);
  m->UpgradePanelOpenClose(true);
  EXPECT_FALSE(row->upgradeDoneImage->gameObject()->activeSelf());
  EXPECT_EQ(row->mainPanel->transform().GetSiblingIndex(), 0);
  int64_t queries = Raises("QueryRequestAction");
  // One purchase takes the level from 0 to 1, saves 1, raises one payment and one report to the
  // task chain, and changes the label to "Lv 2".
  row->upgradeButton->Click();
  EXPECT_EQ(data(UpgradeType::exchangeWood).upgradeLevel, 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::UpgradeLevel(UpgradeType::exchangeWood)), 1);
  EXPECT_EQ(Raises("MoneyDropAction"), drops + 1);
  EXPECT_EQ(Raises("QueryRequestAction"), queries + 1);
  EXPECT_EQ(row->levelText->text, "Lv 2");
}

TEST_F(UpgradePanelTest, BuyingTheLastLevelShowsMaxAndRaisesNoGeneralUpgrade) {
  int rows = static_cast<int>(data(UpgradeType::axeUpgrade).upgradeValueData.size());
  // Starts one purchase short of the end. With five table rows, indices run from 0 to 4: the saved
  // level is 3, the label "Lv 4", and one purchase reaches 4, shown as "MAX".
  Prefs::SetInt(SaveKeys::UpgradeLevel(UpgradeType::axeUpgrade), rows - 2);
  Launch(ThreeWoodTasks());
  auto* m = Panel({{UpgradeType::axeUpgrade, ObjectOpenCloseType::not_}});
  auto* row = m->UpgradePanelReturn(UpgradeType::axeUpgrade);
  EXPECT_EQ(row->levelText->text, "Lv " + std::to_string(rows - 1));
  gold() = 1000;
  // The last axe purchase goes out as weapon data only, and the weapon's level is saved under its
  // own key as well.
  int64_t general = Raises("GeneralUpgradeAction");
  int64_t weapon = Raises("WeaponDataSetAction");
  row->upgradeButton->Click();
  EXPECT_EQ(row->levelText->text, "MAX");
  EXPECT_FALSE(row->upgradeButton->gameObject()->activeSelf());
  EXPECT_TRUE(row->_isDoneStatue);
  EXPECT_EQ(Raises("GeneralUpgradeAction"), general);
  EXPECT_EQ(Raises("WeaponDataSetAction"), weapon + 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::WeaponLevel(WeaponType::axe)), rows - 1);
  EXPECT_EQ(gold(), 1000) << "the wallet pays through MoneyDropAction; none here";
}

TEST_F(UpgradePanelTest, ATabShowsItsOwnRows) {
  Launch(ThreeWoodTasks());
  auto* m = Panel({{UpgradeType::axeUpgrade, ObjectOpenCloseType::not_}, {UpgradeType::storage, ObjectOpenCloseType::storage}});
  // Panel() leaves the tab of a row unset, so it is given here before the first tab is chosen.
  m->upgradePanelUIList[0].panelTypes = UpgradeManagerNew::PanelTypes::weapon;
  m->upgradePanelUIList[1].panelTypes = UpgradeManagerNew::PanelTypes::machine;
  EXPECT_TRUE(m->upgradePanelUIList[1].mainPanel->activeSelf()) << "every row shows until a tab is chosen";
  m->PanelButtonAction(UpgradeManagerNew::PanelTypes::weapon);
  EXPECT_TRUE(m->upgradePanelUIList[0].mainPanel->activeSelf());
  EXPECT_FALSE(m->upgradePanelUIList[1].mainPanel->activeSelf());
  // Switching tabs must bring back the row the first tab hid as well as hide the other.
  m->PanelButtonAction(UpgradeManagerNew::PanelTypes::machine);
  EXPECT_FALSE(m->upgradePanelUIList[0].mainPanel->activeSelf());
  EXPECT_TRUE(m->upgradePanelUIList[1].mainPanel->activeSelf());
}

TEST_F(UpgradePanelTest, WithoutEnoughResourcesTheButtonShakesOnceAtATime) {
  Launch(ThreeWoodTasks());
  auto* m = Panel({{UpgradeType::axeUpgrade, ObjectOpenCloseType::not_}});
  auto* row = m->UpgradePanelReturn(UpgradeType::axeUpgrade);
  gold() = 1;
  row->upgradeButton->Click();
  // The flag is false while the shake runs. The second click falls inside it and must not start
  // another; by 0.4 s the flag is true again and the button can react once more.
  EXPECT_FALSE(m->flag);
  row->upgradeButton->Click();
  world_->Advance(0.4);
  EXPECT_TRUE(m->flag);
  EXPECT_EQ(data(UpgradeType::axeUpgrade).upgradeLevel, 0);
}

TEST_F(UpgradePanelTest, ARestoredLevelPastTheTableIsClamped) {
  // Level 40 lies past the table, so it is brought down to the last index, rows - 1, before it is
  // used to look up a row.
  Prefs::SetInt(SaveKeys::UpgradeLevel(UpgradeType::pickaxeUpgrade), 40);
  Launch(ThreeWoodTasks());
  auto* m = Panel({{UpgradeType::pickaxeUpgrade, ObjectOpenCloseType::not_}});
  int rows = static_cast<int>(data(UpgradeType::pickaxeUpgrade).upgradeValueData.size());
  EXPECT_EQ(data(UpgradeType::pickaxeUpgrade).upgradeLevel, rows - 1);
  EXPECT_EQ(m->UpgradePanelReturn(UpgradeType::pickaxeUpgrade)->levelText->text, "MAX");
}

// Stores the picks as plain numbers so that whole sequences can be compared in one check.
struct Picked {
  static inline std::vector<int> machines, farmers, storages;
  static void Machine(ExchangeUpgradeType t) { machines.push_back(Num(t)); }
  static void Farmer(StoneType t) { farmers.push_back(Num(t)); }
  static void Storage(StoneType t, int) { storages.push_back(Num(t)); }
};

TEST_F(ProgressionTest, ButtonTextsPickTheirMachineOrResourceAndOtherTextsKeepTheLast) {
  Launch(ThreeWoodTasks());
  auto* ui = world_->CreateObject("UIManager")->AddComponent<UIManager>();
  Subscriptions subs;
  subs.Add(EventManager::OnExchangeUpgradeAction, &Picked::Machine);
  subs.Add(EventManager::OnFarmerUpgradeAction, &Picked::Farmer);
  subs.Add(EventManager::OnStorageUpgradeAction, &Picked::Storage);
  // An unknown text still raises the event, with the choice before it: "stone", "bogus" gives
  // stone twice. The farmer and storage calls follow the same rule, each with its own last choice.
  for (const char* t : {"stone", "bogus", "arrow", "metal"}) ui->ExchangeUpgrade(t);
  for (const char* t : {"stoneFarmer", "x", "woodFarmer"}) ui->FarmerUpgradeAction(t);
  for (const char* t : {"wood", "y"}) ui->StorageUpgradeAction(t);
  using E = ExchangeUpgradeType;
  EXPECT_EQ(Picked::machines, (std::vector<int>{Num(E::stone), Num(E::stone), Num(E::arrow), Num(E::metal)}));
  EXPECT_EQ(Picked::farmers, (std::vector<int>{Num(StoneType::stone), Num(StoneType::stone), Num(StoneType::wood)}));
  EXPECT_EQ(Picked::storages, (std::vector<int>{Num(StoneType::wood), Num(StoneType::wood)}));
}

// ---------------------------------------------------------------- the chain check

TEST_F(ProgressionTest, TheChainCheckFindsSharedLookupKeysAndUnreachableTasks) {
  // Makes build tasks that differ only in type and area. Two of them for one area share the
  // building type and ID by which a task is looked up, so the later one is reported.
  auto open = [](TaskType type, int area) {
    TaskDataNew t;
    t.taskType = type;
    t.queryType = QueryType::OpenObj;
    t.taskString = "Build";
    t.openObjectTaskValue.areaType = ObjectOpenCloseType::exchangeWood;
    t.openObjectTaskValue.areaID = 100 + area;  // resolved by Launch
    return t;
  };
  std::vector<TaskDataNew> chain = {CountTask(TaskType::A, StoneType::wood, 2), open(TaskType::B, 1), open(TaskType::C, 1)};
  Launch(chain);
  // Gives the wood task a source in the world, leaving the shared key as the one issue.
  Instantiate(db_->TemplateNamed("WoodNode"), Vec3(0), Quat(1, 0, 0, 0));
  auto issues = CheckTaskChain(manager_->TaskDataList, *world_);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_NE(issues[0].find("TaskDataList[2] 'C'"), std::string::npos) << issues[0];
  EXPECT_NE(issues[0].find("lookup key"), std::string::npos) << issues[0];

  // Area2 has the same type but another ID, so the shared key is gone and the tasks added below
  // bring the issues of the second check.
  chain[2] = open(TaskType::C, 2);
  chain.push_back(CountTask(TaskType::D, StoneType::wood, 1, 1, QueryType::KillNPC));
  chain.push_back(CountTask(TaskType::E, StoneType::arrow, 1));
  // Tower rises: a sound one, one of a tower without a pad, one back at tower 11 and past its states.
  for (auto [type, tower, level] :
       {std::tuple{TaskType::F, 11, 2}, std::tuple{TaskType::G, 22, 2}, std::tuple{TaskType::H, 11, 9}}) {
    // These land at indices 5, 6 and 7, which the loop over camera places below relies on; a task
    // inserted earlier shifts them.
    TaskDataNew t = UpgradeTask(type, UpgradeType::towerUpgrade, level, false);
    t.upgradeTaskValue.isTowerUpgrade = true;
    t.upgradeTaskValue.towerID = tower;
    chain.push_back(t);
  }
  chain.push_back(CountTask(TaskType::I, StoneType::amatis, 1));  // no earlier task buys the third pickaxe
  chain[1].areaIndicator.statue = true;
  chain[1].areaIndicator.connectedArea.reset(nullptr);  // Launch links it to Area0 (the arrow workshop)
  world_->Quit();
  Prefs::DeleteAll();
  Launch(chain);
  Instantiate(db_->TemplateNamed("WoodNode"), Vec3(0), Quat(1, 0, 0, 0));
  // With the node present, the last task's issue is about the pickaxe level needed and not about a
  // missing source.
  Instantiate(db_->TemplateNamed("AmatisNode"), Vec3(8, 0, 0), Quat(1, 0, 0, 0));
  GameObject* pad = world_->CreateObject("Pad11");
  // The pad is never switched on; the check must still find it, as no issue is expected for task F
  // on tower 11.
  pad->SetActive(false);
  pad->AddComponent<TowerUpgradeArea>()->_towerDataSO = db_->Get<TowerDataSO>("TowerDataSO11");
  for (size_t i = 5; i < 8; ++i) manager_->TaskDataList[i].taskCamPosition.reset(pad->transformPtr());
  issues = CheckTaskChain(manager_->TaskDataList, *world_);
  // Issues come in chain order: one each for D, E, G and I, and two for H, which returns to tower
  // 11 after 22 and asks for level 9 of 5. F is sound and adds none.
  ASSERT_EQ(issues.size(), 6u);
  EXPECT_NE(issues[0].find("'D': is of kind 'KillNPC'"), std::string::npos) << issues[0];
  EXPECT_NE(issues[1].find("'E': counts 'arrow'"), std::string::npos) << issues[1];
  EXPECT_NE(issues[2].find("'G': raises tower 22, which has no upgrade pad"), std::string::npos) << issues[2];
  EXPECT_NE(issues[3].find("'H': raises tower 11 again after tower 22's tasks"), std::string::npos) << issues[3];
  EXPECT_NE(issues[4].find("'H': asks tower 11 for level 9; it has 5 states"), std::string::npos) << issues[4];
  EXPECT_NE(issues[5].find("'I': counts 'amatis', which only a level 3 pickaxeUpgrade digs"), std::string::npos)
      << issues[5];
}

}  // namespace
