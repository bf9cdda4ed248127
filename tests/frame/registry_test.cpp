/*
 * Exercises two ways of reaching a shared object. A Singleton component is found or made when
 * Instance() is called, and a copy that wakes later drops itself; SOShare keeps its first
 * registrant in a static reference that reads null once that component is destroyed. The last test
 * goes through the registry from one asset to another: the upgrade asset supplies a level, and the
 * backpack asset turns it into a capacity.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/Singleton.h"

using namespace tw;
using namespace tw::game;

namespace {
class Director : public Singleton<Director> {
  TW_COMPONENT(Director)
 public:
  int wakes = 0;
  void Awake() override {
    Singleton::Awake();
    // Awake of a losing copy still runs, so the count must stop here; otherwise the copy made
    // below would read 1 instead of 0.
    if (!isInstance()) return;
    ++wakes;
  }
};
}  // namespace

TEST(SingletonTest, IsMadeOnDemandAndLaterCopiesRemoveThemselves) {
  World w;
  Director* d = Director::Instance();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->gameObject()->name, "Director");
  EXPECT_EQ(d->wakes, 1);
  EXPECT_EQ(Director::Instance(), d);

  // The copy stays readable until the frame runs; after that this pointer must not be used.
  Director* copy = w.CreateObject("second")->AddComponent<Director>();
  EXPECT_EQ(copy->wakes, 0);
  w.Frame(1.0f / 120);
  EXPECT_EQ(w.Find("second")->GetComponent<Director>(), nullptr);
  EXPECT_EQ(Director::Instance(), d);

  // The instance's object survives a scene change.
  w.NewScene("next");
  EXPECT_EQ(Director::Instance(), d);
  EXPECT_EQ(w.Find("second"), nullptr);
}

TEST(SingletonTest, AnExistingComponentIsFoundBeforeOneIsMade) {
  World w;
  GameObject* g = w.CreateObject("authored");
  g->SetActive(false);
  Director* placed = g->AddComponent<Director>();  // not awake yet: inactive
  g->SetActive(true);
  EXPECT_EQ(Director::Instance(), placed);
}

TEST(SOShareTest, TheFirstRegistryStaysTheInstance) {
  World w;
  SOShare* first = w.CreateObject("first")->AddComponent<SOShare>();
  w.CreateObject("second")->AddComponent<SOShare>();
  EXPECT_EQ(SOShare::instance.get(), first);
  w.DestroyImmediate(first->gameObject());
  EXPECT_EQ(SOShare::instance.get(), nullptr);  // never a stale registry
}

TEST(SOShareTest, PackCapacityFollowsTheUpgradeLevelAtTheMomentOfTheCall) {
  World w;
  GeneralUpgradeDataso upgrades;
  UpgradeDataClass pack;
  pack.upgradeType = UpgradeType::playerPack;
  pack.upgradeValueData.resize(3);
  upgrades.upgradeDataList.push_back(pack);
  BackPackDataSO backpack;
  backpack.backPackDataList.push_back(BackPackData{});
  for (int c : {20, 30, 45}) backpack.backPackDataList[0].maxPackValues.push_back({c});

  auto* reg = w.CreateObject("registry")->AddComponent<SOShare>();
  reg->generalUpgradeDataSO = &upgrades;
  reg->mainbackPackDataSO = &backpack;
  EXPECT_EQ(backpack.ReturnMaxCapacity(), 20);
  // Level 2 picks the third entry, 45; level 9 lies past the end and gets that last entry too.
  upgrades.DataReturner(UpgradeType::playerPack)->upgradeLevel = 2;
  EXPECT_EQ(backpack.ReturnMaxCapacity(), 45);
  upgrades.DataReturner(UpgradeType::playerPack)->upgradeLevel = 9;  // a bad saved level clamps
  EXPECT_EQ(backpack.ReturnMaxCapacity(), 45);
}
