/*
 * Checks the rules that game events keep: who is called, in what order, and what happens when
 * handlers join, leave or raise again during a raise. Handlers write to one shared journal, and a
 * test compares it with the expected lines. The events of EventManager and the counts in
 * EventStats are static and outlive a test, so tests that use them reset the counts or remove
 * their handlers again. Listeners live on the stack or in a world, and the events hold them
 * without owning them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/EventStats.h"
#include "engine/core/World.h"
#include "game/frame/DataEvents.h"
#include "game/frame/EventManager.h"

using namespace tw;
using namespace tw::game;

namespace {

// Shared by all tests. The EventTest fixture clears it beforehand; a plain TEST that uses it has
// to do so itself.
std::vector<std::string> journal;

struct Listener {
  std::string name;
  Event<int>* selfEvent = nullptr;
  void Heard(int v) { journal.push_back(name + ":" + std::to_string(v)); }
  // Writes the entry first and then leaves, so the journal shows that it was called. It needs
  // selfEvent to be set; listeners that use just Heard can leave it null.
  void HeardThenLeaves(int v) {
    Heard(v);
    selfEvent->Unsubscribe(this, &Listener::HeardThenLeaves);
  }
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
};

}  // namespace

TEST_F(EventTest, SubscriptionsAreCountedByTargetAndMethod) {
  Event<int> e("TestAction");
  e.Raise(1);  // nobody listens: nothing happens
  Listener a{"a"}, b{"b"};
  e.Subscribe(&a, &Listener::Heard);
  e.Subscribe(&a, &Listener::Heard);
  e.Subscribe(&b, &Listener::Heard);
  e.Raise(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:2", "a:2", "b:2"}));

  journal.clear();
  // Subscriptions are counted, not merged: the two made for a become one. A subscription is
  // matched by target and method together, so the two calls that follow match nothing and change
  // nothing.
  e.Unsubscribe(&a, &Listener::Heard);           // one removal leaves one subscription
  e.Unsubscribe(&b, &Listener::HeardThenLeaves);  // same target, other method: not subscribed
  Listener stranger{"c"};
  e.Unsubscribe(&stranger, &Listener::Heard);
  e.Raise(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:3", "b:3"}));
}

// A method named at compile time and one passed as a member pointer are the same handler:
// either way of unsubscribing removes a subscription made the other way.
TEST_F(EventTest, AMethodNamedAtCompileTimeIsTheSameHandler) {
  Event<int> e("TestAction");
  Listener a{"a"}, b{"b"};
  e.Subscribe<&Listener::Heard>(&a);
  e.Subscribe(&b, &Listener::Heard);
  e.Raise(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1", "b:1"}));
  // Both removals use the opposite spelling from the one that subscribed. The second raise then
  // adds nothing, so the journal keeps its two old entries.
  e.Unsubscribe(&a, &Listener::Heard);
  e.Unsubscribe<&Listener::Heard>(&b);
  e.Unsubscribe<&Listener::HeardThenLeaves>(&a);  // not subscribed: nothing changes
  e.Raise(2);
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_EQ(e.handlerCount(), 0u);
}

TEST_F(EventTest, ARaiseDeliversToTheListItStartedWith) {
  Event<int> e("TestAction");
  Listener leaver{"leaver", &e}, late{"late"};
  struct Adder {
    Event<int>* e;
    Listener* late;
    void Heard(int) { e->Subscribe(late, &Listener::Heard); }
  } adder{&e, &late};
  e.Subscribe(&leaver, &Listener::HeardThenLeaves);
  e.Subscribe(&adder, &Adder::Heard);
  // This raise walks the list leaver, adder. The leaver removes itself and the adder adds late,
  // but late isn't told about 1.
  e.Raise(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"leaver:1"}));  // still heard the raise it left in
  journal.clear();
  // The list is now adder, late. The adder subscribes late a second time during this raise, yet
  // "late:2" appears once, since the new subscription counts from the next raise on.
  e.Raise(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"late:2"}));
}

// One handler removes another (and then itself) during a raise: the removed one still hears that
// raise, not the next; the list the raise walks outlives being swapped out under it.
TEST_F(EventTest, AHandlerRemovedDuringARaiseHearsThatRaiseOnly) {
  Event<int> e("TestAction");
  Listener victim{"victim"};
  struct Remover {
    Event<int>* e;
    Listener* victim;
    void Heard(int v) {
      journal.push_back("remover:" + std::to_string(v));
      e->Unsubscribe(victim, &Listener::Heard);
      e->Unsubscribe(this, &Remover::Heard);
      // Both handlers are gone by now, so raising v + 10 = 11 reaches nobody and can't recurse.
      // The outer raise then goes on with its old list and still tells the victim about 1.
      e->Raise(v + 10);  // a nested raise sees the new, empty list
    }
  } remover{&e, &victim};
  e.Subscribe(&remover, &Remover::Heard);
  e.Subscribe(&victim, &Listener::Heard);
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"remover:1", "victim:1"}));
  EXPECT_EQ(e.handlerCount(), 0u);
}

TEST_F(EventTest, NestedRaisesAreDeliveredBeforeTheOuterRaiseGoesOn) {
  struct Chain {
    void Outer(int v) {
      journal.push_back("outer begins");
      EventManager::TowerUpgradeAction(v + 1);
      journal.push_back("outer ends");
    }
    void Inner(int towerID) { journal.push_back("inner " + std::to_string(towerID)); }
  } chain;
  Listener after{"after"};
  EventManager::OnShootArrowAction.Subscribe(&chain, &Chain::Outer);
  EventManager::OnShootArrowAction.Subscribe(&after, &Listener::Heard);
  EventManager::OnTowerUpgradeAction.Subscribe(&chain, &Chain::Inner);
  EventManager::ShootArrowAction(10);
  // The hub's events are static, while the chain and the listener are locals. A subscription left
  // behind would point at a dead object when a later test raises the same event.
  EventManager::OnShootArrowAction.Unsubscribe(&chain, &Chain::Outer);
  EventManager::OnShootArrowAction.Unsubscribe(&after, &Listener::Heard);
  EventManager::OnTowerUpgradeAction.Unsubscribe(&chain, &Chain::Inner);
  EXPECT_EQ(journal, (std::vector<std::string>{"outer begins", "inner 11", "outer ends", "after:10"}));
  EXPECT_EQ(EventManager::OnShootArrowAction.handlerCount(), 0u);
}

TEST_F(EventTest, HubRaisesCarryTheirArgumentsAndAreCountedByName) {
  struct Wallet : Behaviour {
    StoneType type = StoneType::not_;
    int total = 0;
    void AddCoinAction(StoneType t, int v) {
      type = t;
      total += v;
    }
  };
  World w;
  auto* wallet = w.CreateObject("wallet")->AddComponent<Wallet>();
  EventManager::OnAddCoinAction.Subscribe(wallet, &Wallet::AddCoinAction);
  // Counts are kept for the whole process, so earlier raises have to be wiped before exact numbers
  // can be expected.
  EventStats::Reset();
  EventManager::AddCoinAction(StoneType::stone, 3);
  EventManager::AddCoinAction(StoneType::stone, 2);
  EXPECT_EQ(wallet->type, StoneType::stone);
  EXPECT_EQ(wallet->total, 5);
  EXPECT_EQ(EventStats::Get("AddCoinAction"), 2);
  EXPECT_EQ(EventStats::Get("MoneyDropAction"), 0);

  // A listener destroyed without unsubscribing is skipped, never called on freed memory.
  w.DestroyImmediate(wallet->gameObject());
  EventManager::AddCoinAction(StoneType::wood, 1);
  // The wallet is already destroyed, so its total can't be read any more. What is checked is that
  // the static event ends up without handlers for the tests that follow.
  EventManager::OnAddCoinAction.Unsubscribe(wallet, &Wallet::AddCoinAction);
  EXPECT_EQ(EventManager::OnAddCoinAction.handlerCount(), 0u);
}

TEST(BaseEventTest, RegistrationIsIdempotentAndTheLatestHearsFirst) {
  struct Ear : IGameEventListener<int> {
    std::string name;
    BaseEvent<int>* leaveFrom = nullptr;
    explicit Ear(std::string n) : name(std::move(n)) {}
    void OnEventRaised(int v) override {
      journal.push_back(name + ":" + std::to_string(v));
      if (leaveFrom) leaveFrom->UnregisterListener(this);
    }
  };
  struct IntEvent : BaseEvent<int> {
    const char* TypeName() const override { return "IntEvent"; }
  } e;
  journal.clear();
  Ear first("first"), second("second"), third("third"), never("never");
  e.RegisterListener(&first);
  e.RegisterListener(&second);
  // The repeat neither adds a second entry nor moves first to the end of the list: it is still
  // told last below.
  e.RegisterListener(&first);  // ignored
  e.RegisterListener(&third);
  e.UnregisterListener(&never);  // ignored
  third.leaveFrom = &e;          // leaves while being told
  // Third registered last, so it is told first and unregisters in the middle of the raise. Its
  // leaving must not make second or first miss the 7.
  e.Raise(7);
  EXPECT_EQ(journal, (std::vector<std::string>{"third:7", "second:7", "first:7"}));
  journal.clear();
  e.Raise(8);
  EXPECT_EQ(journal, (std::vector<std::string>{"second:8", "first:8"}));
}

namespace {
struct Bell : Behaviour {
  TW_COMPONENT(Bell)
 public:
  int rings = 0;
  void Ring() { ++rings; }
  // The listener's response finds Ring through this name.
  void Reflect(Fields& f) override { f.Method("Ring", this, &Bell::Ring); }
};
}  // namespace

TEST(BaseEventTest, AListenerHearsOnlyWhileEnabledAndCallsItsWiredMethods) {
  World w;
  VoidEvent ev;
  GameObject* g = w.CreateObject("bell");
  Bell* bell = g->AddComponent<Bell>();
  auto* listener = g->AddComponent<VoidEventListener>();
  listener->eventResponse.calls.push_back({ObjectRef<GameObject>(g), "Bell", "Ring"});
  listener->eventResponse.calls.push_back({ObjectRef<GameObject>(g), "Bell", "NoSuchMethod"});  // skipped
  // The listener was enabled when it was added, with no event to register with. Setting the field
  // alone does not register it, hence the off and on that follow.
  listener->gameEvent = &ev;
  listener->SetEnabled(false);
  listener->SetEnabled(true);  // registers now that the event is set
  ev.Raise();
  EXPECT_EQ(bell->rings, 1);
  listener->SetEnabled(false);
  ev.Raise();
  EXPECT_EQ(bell->rings, 1);
  // Disabling takes the listener out of the event's list altogether; it isn't merely passed over
  // during a raise.
  EXPECT_TRUE(ev.listeners().empty());
}

TEST(EventCatalogueTest, EachEventIsCountedUnderItsOwnRaiseMethodsName) {
  std::vector<std::pair<std::string, std::string>> events;  // counted name, raise method
// TW_HUB_EVENTS applies this macro to the events in its catalogue, pairing the name an event
// counts under with its raise method's name turned into a string. An event added to the catalogue
// is thus checked without touching this test.
#define TW_COLLECT(Type, Member, RaiseMethod, ...) events.emplace_back(EventManager::Member.name(), #RaiseMethod);
  TW_HUB_EVENTS(TW_COLLECT)
#undef TW_COLLECT
  events.emplace_back(InteractionEvent::OnInteractionPlayAction.name(), "InteractionPlayAction");
  std::set<std::string> seen;
  for (auto& [counted, raise] : events) {
    EXPECT_EQ(counted, raise);
    // Insert reports false for a name already in the set. Two events sharing a name would add up
    // in one counter and could no longer be told apart.
    EXPECT_TRUE(seen.insert(counted).second) << "two events counted as " << counted;
  }
  // Spellings of the catalogue stand, odd ones included.
  EXPECT_STREQ(EventManager::onInputChange.name(), "InvokeInputEvent");
  EXPECT_STREQ(EventManager::OnPortalAction.name(), "PortalOpenAction");
}
