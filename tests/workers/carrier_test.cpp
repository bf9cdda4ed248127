// The carrier helper of the shipped template against a real storage on a flat walkable test island;
// the stations' side is played by calling what they call.
#include <gtest/gtest.h>

#include "engine/nav/NavAgent.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/TowerDataSO.h"
#include "game/production/Storage.h"
#include "game/workers/HelperControler.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

// A tower whose arrow stock the storage watches.
class LowTower : public Behaviour, public TowerArrowStock {
  TW_COMPONENT(LowTower)
 public:
  TowerDataSO* data = nullptr;
  TowerDataSO* ArrowStockData() const override { return data; }
};

class CarrierTest : public fixtures::EnemyFixture {
 protected:
  std::string SceneObjects() const override {
    return R"(
      {"name": "Tower", "position": [30, 0, 30]},
      {"name": "Shed", "position": [0, 0.2, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 3], "center": [0, 1, -2.5]},
        {"type": "Storage", "_storageUpgradeDataSO": {"asset": "StorageData"}, "_stoneDataSO": {"asset": "StoneData"},
         "_backPackDataSO": {"asset": "BackPackDataSO"}, "_generalUpgradeDataSO": {"asset": "GeneralUpgradeDataso"},
         "_collectMoneyPos": {"object": "Shed/Spot"}, "_allTowerList": [{"object": "Tower"}],
         "_counterText": [{"object": "Shed/C0"}, {"object": "Shed/C1"}, {"object": "Shed/C2"}]}],
       "children": [{"name": "Spot", "position": [0, 0, -2.5]},
                    {"name": "C0", "components": [{"type": "Canvas"}, {"type": "Text"}]},
                    {"name": "C1", "components": [{"type": "Canvas"}, {"type": "Text"}]},
                    {"name": "C2", "components": [{"type": "Canvas"}, {"type": "Text"}]}]},
      {"name": "Delivery", "position": [14, 0.2, 0]})";
  }
  void SetUp() override {
    fixtures::EnemyFixture::SetUp();
    world.Find("Tower")->AddComponent<LowTower>()->data = tower11;
  }
  Storage* storage() { return world.Find("Shed")->GetComponent<Storage>(); }
  TowerStorageData& line(HelperControler* h) { return h->_storageUpgradeDataSO->towerStorageDataList[0]; }
  // A carrier made as the scene makes one (its Start comes with the next frame).
  HelperControler* Carrier(Vec3 at = Vec3(-8, 0.2f, -6)) {
    GameObject* g = Instantiate(db.TemplateNamed("Carrier"), at, Quat(1, 0, 0, 0));
    auto* h = g->GetComponent<HelperControler>();
    h->_myMainStorage.reset(storage());
    h->_arrowDropZonePos.reset(world.Find("Delivery")->transformPtr());
    return h;
  }
  static float Flat(Vec3 a, Vec3 b) { return Distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)); }
  bool HeadsFor(HelperControler* h, const char* target) {
    return Flat(h->_mainNav->destination(), world.Find(target)->transform().position()) < 0.5f;
  }
  std::string Key() const { return SaveKeys::HelperBackPackCount(0, StoneType::wood); }
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (done()) return true;
      world.Advance(0.1);
    }
    return done();
  }
};

// It walks to the storage, is loaded there piece by piece while a watched tower is low on arrows,
// and leaves for delivery the moment its one line is full; its load is saved piece by piece.
TEST_F(CarrierTest, IsLoadedAtTheStorageAndLeavesForDeliveryWhenFull) {
  tower11->mainTowerCurrentArrowCount = 10;
  storage()->_storageUpgradeDataSO->towerStorageDataList[0].currentPackCount = 30;
  HelperControler* h = Carrier();
  world.Advance(0.1);
  EXPECT_TRUE(HeadsFor(h, "Shed/Spot"));
  const int cap = h->Capacity(line(h));
  ASSERT_GT(cap, 0);
  ASSERT_TRUE(RunUntil([&] { return h->isOnTheWay(); }, 30)) << "it should be loaded and sent off";
  EXPECT_EQ(line(h).currentPackCount, cap);
  EXPECT_EQ(Prefs::GetInt(Key(), -1), cap);
  EXPECT_EQ(storage()->CountOf(StoneType::wood), 30 - cap);
  EXPECT_TRUE(HeadsFor(h, "Delivery"));
  world.Advance(2);
  EXPECT_EQ(line(h).currentPackCount, cap) << "the storage loads nothing more on the way";
}

TEST_F(CarrierTest, AtStartAFullPackGoesToDeliveryAndAnyOtherToTheStorage) {
  const int cap = Carrier()->Capacity(line(Carrier()));
  struct Case {
    int saved;
    const char* target;
  } cases[] = {{0, "Shed/Spot"}, {cap - 1, "Shed/Spot"}, {cap, "Delivery"}, {cap + 2, "Delivery"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Prefs::SetInt(Key(), c.saved);
    HelperControler* h = Carrier();
    world.Advance(0.1);
    EXPECT_EQ(line(h).currentPackCount, c.saved);
    EXPECT_TRUE(HeadsFor(h, c.target));
    Destroy(h->gameObject());
  }
}

// Unloaded by the workshop or a tower pad and killed straight after: the saved load is already 0,
// so it comes back empty and walks to the storage, not loaded to delivery again.
TEST_F(CarrierTest, UnloadedAndKilledAtOnceItRestartsEmpty) {
  struct Case {
    const char* by;
    bool workshop;
  } cases[] = {{"workshop", true}, {"tower pad", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    HelperControler* h = Carrier();
    world.Advance(0.1);
    const int cap = h->Capacity(line(h));
    for (int i = 0; i < cap; ++i) EventManager::HelperAddCoinAction(StoneType::wood, 1, h->helperID);
    ASSERT_TRUE(h->isOnTheWay());
    ASSERT_EQ(Prefs::GetInt(Key(), -1), cap);
    for (int i = 0; i < cap; ++i) {
      if (c.workshop) {
        line(h).currentPackCount -= 1;  // the workshop takes the piece itself
        h->DropMoneyAction();
      } else {
        h->MoneyDropAction(StoneType::wood, 1);
      }
      EXPECT_EQ(Prefs::GetInt(Key(), -1), cap - 1 - i) << "written with the piece";
    }
    EXPECT_TRUE(HeadsFor(h, "Shed/Spot"));
    Destroy(h->gameObject());
    world.Advance(0.1);
    HelperControler* again = Carrier();
    world.Advance(0.1);
    EXPECT_EQ(line(again).currentPackCount, 0);
    EXPECT_TRUE(HeadsFor(again, "Shed/Spot"));
    Destroy(again->gameObject());
    world.Advance(0.1);
  }
}

TEST_F(CarrierTest, LoadEventsForAnotherHelperLeaveItAlone) {
  HelperControler* h = Carrier();
  world.Advance(0.1);
  EventManager::HelperAddCoinAction(StoneType::wood, 1, h->helperID + 1);
  EXPECT_EQ(line(h).currentPackCount, 0);
  EXPECT_FALSE(Prefs::HasKey(Key()));
}

}  // namespace
