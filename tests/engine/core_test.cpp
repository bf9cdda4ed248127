/*
 * Builds small worlds by hand, steps them with Frame or Advance, and checks what the engine did.
 * The lifecycle tests attach behaviours whose hooks append a line to one shared log, then compare
 * the whole log, so both the order and the absence of calls are checked. Since that log outlives
 * each test, a test that reads it clears it first, and often again after setup to drop calls it
 * isn't about. The remaining tests read positions, lookups, counters and random draws directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace tw;

namespace {

// Shared by the logging behaviours below and kept between tests in the same process, so stale
// entries would break the exact comparisons.
std::vector<std::string> gLog;

class Recorder : public Behaviour {
 public:
  std::string id;
  explicit Recorder(std::string i = "") : id(std::move(i)) {}
  void Awake() override { gLog.push_back("Awake " + id); }
  void OnEnable() override { gLog.push_back("OnEnable " + id); }
  void Start() override { gLog.push_back("Start " + id); }
  void Update() override { gLog.push_back("Update " + id); }
  void OnDisable() override { gLog.push_back("OnDisable " + id); }
  void OnDestroy() override { gLog.push_back("OnDestroy " + id); }
};

// The object belongs to no world yet, so no hook runs here, even when active is true. The caller
// owns it until it is moved into a parent or a world.
std::unique_ptr<GameObject> Make(const std::string& name, const std::string& id, bool active = true) {
  auto g = std::make_unique<GameObject>(name);
  g->AddComponent<Recorder>(id);
  g->SetActive(active);
  return g;
}

// Registered behaviours that override only some of the per-frame hooks, one through a base class.
class OnlyFixed final : public Behaviour {
  TW_COMPONENT(OnlyFixed)
 public:
  void Start() override { gLog.push_back("Start fixed"); }
  void FixedUpdate() override { gLog.push_back("FixedUpdate fixed"); }
};
class LateBase : public Behaviour {
 public:
  void LateUpdate() override { gLog.push_back("LateUpdate " + name); }
  std::string name = "late";
};
class LateChild final : public LateBase {
  TW_COMPONENT(LateChild)
 public:
  void Update() override { gLog.push_back("Update " + name); }
};

}  // namespace

TEST(Lifecycle, CreationForAllThenStartThenUpdates) {
  gLog.clear();
  World w;
  auto a = Make("A", "a");
  a->AddChild(Make("B", "b"));
  w.Insert(std::move(a));
  GameObject* c = w.Insert(Make("C", "c"));
  // Both roots are in the world before either is published. Each call runs Awake over its whole
  // tree and then OnEnable over it, which is why c awakes only after b is enabled. Start waits for
  // the frame.
  w.Publish(w.Find("A"));
  w.Publish(c);
  w.Frame(1 / 120.f);
  std::vector<std::string> expected = {"Awake a",  "Awake b",  "OnEnable a", "OnEnable b", "Awake c",
                                       "OnEnable c", "Start a", "Start b",    "Start c",    "Update a",
                                       "Update b", "Update c"};
  EXPECT_EQ(gLog, expected);
}

// A frame visits a behaviour only in the hooks it (or a base) overrides, in registration order;
// Start still runs in registration order for behaviours that become ready in the same frame.
TEST(Lifecycle, EachHookReachesTheBehavioursThatOverrideItInOrder) {
  gLog.clear();
  World w;
  GameObject* a = w.CreateObject("A");
  a->AddComponent<OnlyFixed>();
  GameObject* b = w.CreateObject("B");
  b->SetActive(false);
  b->AddComponent<Recorder>("b");
  GameObject* c = w.CreateObject("C");
  c->AddComponent<LateChild>()->name = "c";
  // A and C get their Start here, so the later log holds only b's. B is inactive and is passed
  // over.
  w.Frame(0.001f);  // no fixed step yet
  b->SetActive(true);  // ready after C, registered before it
  // Activating b has just logged its Awake and OnEnable; they are dropped so that the list below
  // covers the frame alone.
  gLog.clear();
  // The 0.001 s left from the first frame plus 0.02 s makes 0.021 s, enough for exactly one fixed
  // step of 0.02 s.
  w.Frame(0.02f);
  std::vector<std::string> expected = {"Start b", "FixedUpdate fixed", "Update b", "Update c", "LateUpdate c"};
  EXPECT_EQ(gLog, expected);
  // Start adds no phase bit, so overriding it leaves the mask at FixedUpdate alone. The next check
  // shows a bit inherited from a base class joining the child's own.
  EXPECT_EQ(OnlyFixed().UpdatePhases(), kPhaseFixedUpdate);
  EXPECT_EQ(LateChild().UpdatePhases(), kPhaseUpdate | kPhaseLateUpdate);
}

TEST(Lifecycle, InactiveObjectAwakesWhenFirstActivatedAndStartsBeforeItsFirstUpdate) {
  gLog.clear();
  World w;
  // Unlike Insert, Adopt needs no separate Publish: for an active object it delivers Awake and
  // OnEnable before it returns.
  GameObject* g = w.Adopt(Make("A", "a", false));
  w.Frame(0.01f);
  EXPECT_TRUE(gLog.empty());
  g->SetActive(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"Awake a", "OnEnable a"}));
  w.Frame(0.01f);
  EXPECT_EQ(gLog, (std::vector<std::string>{"Awake a", "OnEnable a", "Start a", "Update a"}));
  gLog.clear();
  g->SetActive(false);
  // Both hooks fire inside the SetActive calls, so switching off and on between two frames is
  // still heard as one OnDisable and one OnEnable.
  g->SetActive(true);
  w.Frame(0.01f);
  // Awake and Start run once only.
  EXPECT_EQ(gLog, (std::vector<std::string>{"OnDisable a", "OnEnable a", "Update a"}));
}

TEST(Lifecycle, DeactivatingParentReachesChildrenAndKeepsTheirOwnFlags) {
  gLog.clear();
  World w;
  auto p = Make("P", "p");
  p->AddChild(Make("Kid", "kid"));
  // Its own flag is off, so it never becomes active in the hierarchy and stays out of both logs
  // below, even when the parent comes back.
  p->AddChild(Make("Off", "off", false));
  GameObject* root = w.Adopt(std::move(p));
  gLog.clear();
  root->SetActive(false);
  EXPECT_EQ(gLog, (std::vector<std::string>{"OnDisable p", "OnDisable kid"}));
  EXPECT_FALSE(root->FindChild("Kid")->activeInHierarchy());
  EXPECT_TRUE(root->FindChild("Kid")->activeSelf());
  gLog.clear();
  root->SetActive(true);
  EXPECT_FALSE(root->FindChild("Off")->activeInHierarchy());
  EXPECT_EQ(gLog, (std::vector<std::string>{"OnEnable p", "OnEnable kid"}));
}

// A behaviour that flips another object's active flag from one of its own hooks while the load
// is still walking the scene, as a build spot showing its finished building does.
class Flipper : public Behaviour {
 public:
  // Not owned, and it must be set before the load if either list below has entries, because the
  // hooks use it unchecked.
  GameObject* other = nullptr;
  // Flags passed to SetActive one after another within a single hook call; an empty list leaves
  // the other object alone.
  std::vector<bool> inAwake, inEnable;
  void Awake() override {
    for (bool on : inAwake) other->SetActive(on);
  }
  void OnEnable() override {
    for (bool on : inEnable) other->SetActive(on);
  }
};

// However the activations nest during a load, a behaviour hears OnEnable once per enabled
// stretch and never OnDisable without an OnEnable before it.
TEST(Lifecycle, LoadDeliversEachEnableOnceWhenAnotherHookFlipsTheObject) {
  struct Case {
    const char* name;
    bool otherFirst;  // the flipped object comes before the flipper in scene order
    std::vector<bool> inAwake, inEnable;
    bool activeAtLoad;
    std::vector<std::string> expected;
  };
  // In the fourth row B stands first, so it has had Awake when the flipper's Awake hides it, but
  // the OnEnable pass hasn't begun: the log stops at "Awake b", with no OnDisable. The fifth row
  // goes on to show B from the flipper's OnEnable, which adds the single "OnEnable b".
  const std::vector<Case> cases = {
      {"hide and show again in Awake", false, {false, true}, {}, true, {"Awake b", "OnEnable b"}},
      {"show an object inactive at load", false, {true}, {}, false, {"Awake b", "OnEnable b"}},
      {"hide in Awake, show in OnEnable", false, {false}, {true}, true, {"Awake b", "OnEnable b"}},
      {"earlier object hidden before its OnEnable", true, {false}, {}, true, {"Awake b"}},
      {"earlier object hidden, then shown", true, {false}, {true}, true, {"Awake b", "OnEnable b"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    gLog.clear();
    World w;
    auto root = std::make_unique<GameObject>("Root");
    auto flip = std::make_unique<GameObject>("Flip");
    Flipper* f = flip->AddComponent<Flipper>();
    f->inAwake = k.inAwake;
    f->inEnable = k.inEnable;
    auto other = Make("B", "b", k.activeAtLoad);
    // Taken before the move; moving the unique_ptr hands over ownership but leaves the object at
    // the same address.
    f->other = other.get();
    if (k.otherFirst) root->AddChild(std::move(other));
    root->AddChild(std::move(flip));
    if (!k.otherFirst) root->AddChild(std::move(other));
    w.Adopt(std::move(root));
    EXPECT_EQ(gLog, k.expected);
    gLog.clear();
    GameObject* b = w.Find("Root")->FindChild("B");
    b->SetActive(false);
    b->SetActive(true);
    std::vector<std::string> again = {"OnEnable b"};
    // One expected entry means B ended the load hidden, so SetActive(false) changes nothing and
    // logs nothing. With two entries B was enabled, and OnDisable must come first.
    if (k.expected.size() > 1) again.insert(again.begin(), "OnDisable b");
    EXPECT_EQ(gLog, again);
  }
}

TEST(Lifecycle, DestroyTakesEffectAtEndOfFrameAndHandlesReadNull) {
  gLog.clear();
  World w;
  GameObject* g = w.Adopt(Make("A", "a"));
  ObjectRef<GameObject> ref(g);
  // A reference to a component must turn null along with the object that holds it.
  ObjectRef<Recorder> comp(g->GetComponent<Recorder>());
  w.Frame(0.01f);
  gLog.clear();
  w.Destroy(g);
  EXPECT_TRUE(ref);  // still there until the frame ends
  w.Frame(0.01f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  EXPECT_EQ(w.Find("A"), nullptr);
  // Destroyed during the frame: no Update in that frame (queued objects skip hooks).
  EXPECT_EQ(gLog, (std::vector<std::string>{"OnDisable a", "OnDestroy a"}));
}

TEST(Lifecycle, DelayedDestroyWaitsScaledTime) {
  World w;
  GameObject* g = w.CreateObject("A");
  ObjectRef<GameObject> ref(g);
  w.Destroy(g, 0.5f);
  // The checks fall at 0.4 s and 0.6 s, well to either side of the 0.5 s delay, so rounding in the
  // frame times can't decide the result.
  w.Advance(0.4);
  EXPECT_TRUE(ref);
  w.Advance(0.2);
  EXPECT_FALSE(ref);
}

TEST(Transform, ParentChildWorldValues) {
  World w;
  GameObject* p = w.CreateObject("P");
  GameObject* c = w.CreateObject("C", &p->transform());
  p->transform().SetPosition({10, 0, 0});
  // A quarter turn about y carries local +z to world +x, so the child's (0, 0, 1) lands at (10 +
  // 1, 0, 0).
  p->transform().SetLocalEulerAngles({0, 90, 0});
  c->transform().SetLocalPosition({0, 0, 1});
  Vec3 wp = c->transform().position();
  EXPECT_NEAR(wp.x, 11, 1e-4);
  EXPECT_NEAR(wp.z, 0, 1e-4);
  // Re-parenting keeps the world position by default.
  c->transform().SetParent(nullptr);
  EXPECT_NEAR(c->transform().position().x, 11, 1e-4);
  EXPECT_EQ(p->transform().childCount(), 0);
  // The child's local x is now 11. The parent's turn carries +x to -z, so the world position
  // becomes (10, 0, -11).
  c->transform().SetParent(&p->transform(), false);  // keeps the local values
  EXPECT_NEAR(c->transform().localPosition().x, 11, 1e-4);
  EXPECT_NEAR(c->transform().position().z, -11, 1e-4);
  EXPECT_EQ(p->transform().Find("C"), &c->transform());
  EXPECT_EQ(w.Find("P/C"), c);
}

TEST(Transform, SiblingOrderAndEuler) {
  World w;
  GameObject* p = w.CreateObject("P");
  for (const char* n : {"a", "b", "c"}) w.CreateObject(n, &p->transform());
  // The order becomes c, a, b, which puts b at index 2.
  p->transform().Find("c")->SetAsFirstSibling();
  EXPECT_EQ(p->transform().GetChild(0)->gameObject()->name, "c");
  EXPECT_EQ(p->transform().Find("b")->GetSiblingIndex(), 2);
  // The angles must come back as they went in, not as an equivalent set: 270 must not return as
  // -90.
  for (Vec3 e : {Vec3(0, 90, 0), Vec3(30, 45, 10), Vec3(0, 270, 0)}) {
    Vec3 back = ToEulerDegrees(EulerDegrees(e));
    EXPECT_NEAR(back.x, e.x, 1e-3);
    EXPECT_NEAR(back.y, e.y, 1e-3);
    EXPECT_NEAR(back.z, e.z, 1e-3);
  }
}

TEST(Lookups, ByTypeTagAndPath) {
  World w;
  GameObject* a = w.Adopt(Make("A", "a"));
  GameObject* b = w.CreateObject("B", &a->transform());
  b->tag = "Player";
  b->AddComponent<Recorder>("b");
  EXPECT_EQ(w.FindWithTag("Player"), b);
  EXPECT_EQ(w.FindObjectsOfType<Recorder>().size(), 2u);
  // The search begins at the object itself, so b's own Recorder wins over the one on its parent.
  EXPECT_EQ(b->GetComponentInParent<Recorder>(), b->GetComponent<Recorder>());
  // B's own flag stays on, but an inactive ancestor is enough to hide it from the default lookups.
  // Passing true includes inactive objects.
  a->SetActive(false);
  EXPECT_EQ(w.FindWithTag("Player"), nullptr);
  EXPECT_EQ(w.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(w.FindObjectOfType<Recorder>(true), nullptr);
}

TEST(FrameLoop, FixedStepsFollowTheAccumulatorAndTimeScale) {
  struct Counter : Behaviour {
    int fixed = 0, updates = 0;
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
  };
  World w;
  auto* c = w.CreateObject("C")->AddComponent<Counter>();
  w.Advance(1.0);  // 120 frames of 1/120 s
  EXPECT_EQ(c->updates, 120);
  // One second at 0.02 s per fixed step gives 50, independent of the 120 frames.
  EXPECT_EQ(c->fixed, 50);
  // One real second now adds 0.5 s of game time: 25 more fixed steps, 75 in total, and a clock at
  // 1.5. At scale 0 nothing accumulates, so the count stays at 75.
  Time::timeScale = 0.5f;
  w.Advance(1.0);
  EXPECT_EQ(c->fixed, 75);
  EXPECT_NEAR(Time::time, 1.5, 1e-6);
  Time::timeScale = 0;
  w.Advance(1.0);
  EXPECT_EQ(c->fixed, 75);
}

// Ids that objects draw at creation come from their own stream: creating more objects leaves the
// game's draws as they were. Both streams repeat with the seed.
TEST(RandomStreams, CreationIdsDoNotShiftTheGameDraws) {
  std::vector<float> plain, withIds;
  {
    // Constructing a World seeds the global streams, so each run gets its own scope and a new
    // World to start from the same point.
    World w(7);
    for (int i = 0; i < 5; ++i) plain.push_back(Random::Global().Value());
  }
  {
    World w(7);
    for (int i = 0; i < 5; ++i) {
      // The id itself is unused; drawing it only advances the id stream between the game's draws.
      Random::NewId();
      withIds.push_back(Random::Global().Value());
    }
  }
  // Exact float equality is intended, since the same seed must repeat the same values.
  EXPECT_EQ(plain, withIds);
  int32_t a = 0, b = 0, c = 0;
  {
    World w(7);
    a = Random::NewId();
  }
  {
    World w(7);
    b = Random::NewId();
  }
  {
    World w(8);
    c = Random::NewId();
  }
  EXPECT_EQ(a, b);
  // Without this check, a generator that ignored the seed would also pass the equality above.
  EXPECT_NE(a, c);
}
