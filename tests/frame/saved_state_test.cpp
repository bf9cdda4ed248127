/*
 * Checks what the game keeps between runs: the spelling of save keys, lists stored as JSON text,
 * the first-start marker, and the hooks run when focus is lost. PayPad owns a list bound to a key
 * and reads it back only when the marker shows an earlier start. Launch builds a new World on
 * whatever Prefs holds, so launching twice without clearing acts as a restart. Prefs outlive a
 * World, which is why the tests that rely on stored values clear them first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/Game.h"
#include "game/frame/ApplicationOpenCloseAction.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/SavedLists.h"

using namespace tw;
using namespace tw::game;

// Stored values are found by these exact strings, so a changed spelling would orphan what a player
// has already saved. Parts are joined without a separator: wood, 0 and 11 end as "wood011". Enum
// spellings such as "goldExcahnge" are part of the keys.
TEST(SaveKeysTest, KeysAreSpelledFromTheMemberNames) {
  struct Case {
    std::string key, expected;
  } cases[] = {
      {SaveKeys::WeaponLevel(WeaponType::axe, StoneType::wood), "WeaponLevelaxewood"},
      {SaveKeys::CreateCoinValue(0, ExchangeUpgradeType::wood), "CreateCoinValue0wood"},
      {SaveKeys::ExchangeMachineSpawnCount(ExchangeUpgradeType::wood, 0), "ExchangeMachineSpawnCountwood0"},
      {SaveKeys::Storage(0, StoneType::wood), "Storage0wood"},
      {SaveKeys::CoinDropCount(StoneType::wood, 0, 11), "CoinDropCountwood011"},
      {SaveKeys::HelperBackPackCount(3, StoneType::wood), "HelperBackPackCount3wood"},
      {SaveKeys::HelperMoneyDatas(StoneType::gold, 3), "HelperMoneyDatasgold3"},
      {SaveKeys::BuildType(ObjectOpenCloseType::goldExcahnge), "BuildTypegoldExcahnge"},
      {SaveKeys::BuildSomethingDropData(ObjectOpenCloseType::farmerWood, 2), "BuildSomethingDropDatafarmerWood2"},
      {SaveKeys::UpgradeLevel(UpgradeType::playerPack), "UpgradeLevelplayerPack"},
      {SaveKeys::Coin(StoneType::wood), "woodCoin"},
      {SaveKeys::Tutorial(TutorialType::woodShow), "woodShow"},
      {SaveKeys::BuildTypeSecond(ObjectOpenCloseType::exchangeArrow2), "BuildType1exchangeArrow2"},
      {SaveKeys::CustomCoin(StoneType::not_), "CustomCoinnot"},
      {SaveKeys::WeaponLevel(WeaponType::pickAxe), "WeaponLevelpickAxe"},
      {SaveKeys::TowerArrowCount(-1), "TowerArrowCount-1"},
      {Key("Storage", 12, StoneType::customCoin1), "Storage12customCoin1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key, c.expected);
}

namespace {
struct Paid {
  // The two-argument constructor below suppresses the implicit default one, which an empty {}
  // element in a list of lines needs.
  Paid() = default;
  Paid(StoneType t, int cost) : stoneType(t), areaCost(cost) {}
  StoneType stoneType = StoneType::not_;
  int areaCost = 0;
  int dropedCount = 0;
  bool statue = false;
  Vec3 pos{0, 0, 0};
  ObjectRef<GameObject> testObj;
  void Reflect(Fields& f) {
    f("stoneType", stoneType)("areaCost", areaCost)("dropedCount", dropedCount)("statue", statue)("pos", pos);
    f("testObj", testObj);
  }
};

// An owner of a saved list that, like the build areas, writes it only at pause and quit.
struct PayPad : Behaviour {
  std::vector<Paid> lines{{StoneType::wood, 30}, {StoneType::stone, 10}};
  SavedJsonList<Paid> saved;
  void Awake() override {
    // Binding comes first because Read needs the key and the target list. The marker check also
    // writes the marker, so a first start answers false and keeps the authored lines, while the
    // next one reads the saved list over them.
    saved.Bind(SaveKeys::BuildSomethingDropData(ObjectOpenCloseType::storage, 1), &lines);
    if (HasStartedBefore(SaveKeys::FirstStartForBuild(ObjectOpenCloseType::storage, 1))) saved.Read();
  }
  void Pay(size_t line) {
    ++lines[line].dropedCount;
    // The kill test depends on this call, since neither of the WriteNow paths runs there.
    saved.MarkChanged();
  }
  void OnApplicationPause(bool paused) override {
    if (paused) saved.WriteNow();
  }
  void OnApplicationQuit() override { saved.WriteNow(); }
};

std::unique_ptr<World> Launch() {
  auto w = std::make_unique<World>();
  // The systems go in before the pad, whose Awake already consults the saved values.
  InstallGameSystems(*w);
  w->CreateObject("Pad")->AddComponent<PayPad>();
  return w;
}
PayPad* PadOf(World& w) { return w.Find("Pad")->GetComponent<PayPad>(); }
}  // namespace

TEST(SavedListTest, APaymentSurvivesAKillBeforeAnyPause) {
  Prefs::DeleteAll();
  {
    auto w = Launch();
    EXPECT_EQ(PadOf(*w)->lines[0].dropedCount, 0);  // first start: the authored list
    PadOf(*w)->Pay(0);
    PadOf(*w)->Pay(0);
    PadOf(*w)->Pay(1);
    // The payments get one frame and nothing more before the world is dropped, so they must be
    // stored by then.
    w->Frame(1.0f / 120);
    // The app is killed here: no pause, no quit.
  }
  auto w = Launch();
  PayPad* pad = PadOf(*w);
  ASSERT_EQ(pad->lines.size(), 2u);
  EXPECT_EQ(pad->lines[0].dropedCount, 2);
  EXPECT_EQ(pad->lines[1].dropedCount, 1);
  EXPECT_EQ(pad->lines[0].areaCost, 30);
}

TEST(SavedListTest, TheListFormKeepsFieldsByNameAndRebindsObjectsByPath) {
  World w;
  GameObject* stack = w.CreateObject("Stack", &w.CreateObject("Island")->transform());
  std::vector<Paid> lines{{StoneType::gold, 5}, {}};
  lines[0].dropedCount = 2;
  lines[0].statue = true;
  lines[0].pos = {1, 2, 3};
  lines[0].testObj = stack;
  std::string text = JsonListText(lines);
  Json j = Json::parse(text);
  ASSERT_TRUE(j.contains("list"));
  // Enums are stored by name and objects by their path from the root, so neither depends on a
  // numeric value or an address from this run.
  EXPECT_EQ(j["list"][0]["stoneType"], "gold");
  EXPECT_EQ(j["list"][0]["testObj"]["object"], "Island/Stack");
  EXPECT_TRUE(j["list"][1]["testObj"].is_null());

  std::vector<Paid> back;
  // Parsing happens while the world still holds Island/Stack; the path is looked up there to give
  // back the same object.
  ASSERT_TRUE(ParseJsonList(text, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].dropedCount, 2);
  EXPECT_TRUE(back[0].statue);
  EXPECT_EQ(back[0].pos, Vec3(1, 2, 3));
  EXPECT_EQ(back[0].testObj.get(), stack);
  EXPECT_EQ(back[1].testObj.get(), nullptr);
}

TEST(SavedListTest, ABadSavedListIsRejectedWholeAndKept) {
  const char* bad[] = {
      "",
      "{not json",
      R"({"items": []})",
      R"({"list": [{"stoneType": "plank"}]})",
      R"({"list": [{"areaCost": "many"}]})",
      R"({"list": {"areaCost": 1}})",
  };
  for (const char* text : bad) {
    Prefs::DeleteAll();
    Prefs::SetString("TestList", text);
    std::vector<Paid> lines{{StoneType::wood, 30}};
    EXPECT_FALSE(ReadSavedList("TestList", lines)) << text;
    ASSERT_EQ(lines.size(), 1u) << text;  // the authored list stays
    EXPECT_EQ(lines[0].areaCost, 30) << text;
    if (*text) {
      // The refused text is copied under a second key, so a later write to TestList does not
      // destroy it.
      EXPECT_EQ(Prefs::GetString(JsonListBackupKey("TestList")), text);
    }
  }
}

TEST(SavedListTest, TheMarkerIsWrittenOnTheFirstStart) {
  Prefs::DeleteAll();
  // The query is also the write: it answers false once and stores 1, so asking again, even in the
  // same run, answers true.
  EXPECT_FALSE(HasStartedBefore("FirstStartForTaskData"));
  EXPECT_EQ(Prefs::GetInt("FirstStartForTaskData"), 1);
  EXPECT_TRUE(HasStartedBefore("FirstStartForTaskData"));
}

TEST(QuitHooksTest, EveryFocusLossRunsTheHooksInOrder) {
  World w;
  InstallGameSystems(w);
  std::vector<std::string> ran;
  ApplicationOpenCloseAction::Add([&] { ran.push_back("first"); });
  ApplicationOpenCloseAction::Add([&] { ran.push_back("second"); });
  w.Focus(true);
  EXPECT_TRUE(ran.empty());
  w.Focus(false);
  w.Focus(false);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "first", "second"}));

  // A hook that throws ends that pass without taking the game down.
  ran.clear();
  // Without this the two earlier hooks would run again and add their names to the expected result.
  ApplicationOpenCloseAction::Clear();
  ApplicationOpenCloseAction::Add([&] { ran.push_back("a"); });
  ApplicationOpenCloseAction::Add([] { throw std::runtime_error("broken hook"); });
  ApplicationOpenCloseAction::Add([&] { ran.push_back("c"); });
  EXPECT_NO_THROW(w.Focus(false));
  EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
  // The hooks capture the local vector by reference and are held outside this test, so they must
  // go before it does.
  ApplicationOpenCloseAction::Clear();
}
