#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/components/ParticleEffect.h"

using namespace tw;

namespace {

using Log = std::vector<std::string>;

// Writes "<own name> enter|stay|exit <other name>" for every report it hears.
class Recorder : public Behaviour {
 public:
  Log* log = nullptr;
  bool destroySelfOnEnter = false;
  bool disableOtherOnEnter = false;
  void OnTriggerEnter(Collider& c) override {
    Note("enter", c);
    if (disableOtherOnEnter) c.SetEnabled(false);
  }
  void OnTriggerStay(Collider& c) override { Note("stay", c); }
  void OnTriggerExit(Collider& c) override { Note("exit", c); }

 private:
  // Logs before it destroys, so the report that triggers the destruction is still on record and
  // both names are read while the object is intact.
  void Note(const char* what, Collider& c) {
    log->push_back(gameObject()->name + " " + what + " " + c.gameObject()->name);
    // The std::string wrapper makes this compare the text; two char pointers would compare
    // addresses.
    if (destroySelfOnEnter && std::string(what) == "enter") Destroy(gameObject());
  }
};

// gtest builds a new fixture for every test, so world, objects and log start fresh.
class PhysicsTest : public ::testing::Test {
 protected:
  World w{7};
  // Must stay declared after the world, because members are initialised in declaration order and
  // this one calls into it.
  PhysicsWorld* physics = w.AddSystem<PhysicsWorld>();
  Log log;

  // One frame of exactly one fixed step each. Which side of a pair hears first is not part of
  // the contract, so the reports of one step are sorted.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Marks where this step's reports begin, so the sort leaves earlier steps alone. With two
      // reports a step, Step(3) sorts entries 0-1, 2-3 and 4-5 separately, and an enter that came
      // after its stay would still show up as wrong.
      size_t before = log.size();
      w.Frame(Time::fixedDeltaTime);
      std::sort(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    }
  }
  GameObject* Make(const std::string& name, Vec3 pos, int layer = 0) {
    GameObject* g = w.CreateObject(name);
    g->transform().SetPosition(pos);
    g->layer = layer;
    return g;
  }
  Recorder* Listen(GameObject* g) {
    auto* r = g->AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  // The size is the full edge length: {2, 2, 2} at the origin spans -1 to 1 on each axis.
  // WorldShape::Box in the geometry test takes half extents instead.
  BoxCollider* Box(GameObject* g, Vec3 size, bool trigger = false) {
    auto* b = g->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return b;
  }
  SphereCollider* Sphere(GameObject* g, float r, bool trigger = false) {
    auto* s = g->AddComponent<SphereCollider>();
    s->radius = r;
    s->isTrigger = trigger;
    return s;
  }
  // A trigger zone at the origin and a walker with a mover standing outside it.
  std::pair<GameObject*, GameObject*> ZoneAndWalker() {
    GameObject* zone = Make("zone", {0, 0, 0});
    Box(zone, {2, 2, 2}, true);
    Listen(zone);
    // The mover's capsule is centred 1 above its object, so y = -1 puts the capsule centre level
    // with the zone's centre. Moving x to 0 is then enough to overlap.
    GameObject* walker = Make("walker", {-5, -1, 0});
    walker->AddComponent<CharacterMover>();
    Listen(walker);
    return {zone, walker};
  }
  // std::exchange returns the collected reports and leaves an empty log behind, so a later check
  // can't see them again.
  Log Take() { return std::exchange(log, {}); }
};

TEST_F(PhysicsTest, EnterStayExitReachBothSidesInOrder) {
  auto [zone, walker] = ZoneAndWalker();
  Step();
  EXPECT_TRUE(Take().empty());
  walker->transform().SetPosition({0, -1, 0});
  // Three steps inside give one enter and then two stays, with one line per side in each step.
  Step(3);
  walker->transform().SetPosition({5, -1, 0});
  // The first of these steps reports the exit. The second must add nothing, which shows that the
  // pair is gone.
  Step(2);
  EXPECT_EQ(Take(), (Log{"walker enter zone", "zone enter walker", "walker stay zone", "zone stay walker",
                          "walker stay zone", "zone stay walker", "walker exit zone", "zone exit walker"}));
}

TEST_F(PhysicsTest, TwoStaticCollidersOrTwoSolidsNeverPair) {
  GameObject* a = Make("a", {0, 0, 0});
  Box(a, {2, 2, 2}, true);
  Listen(a);
  GameObject* b = Make("b", {0.5f, 0, 0});
  Sphere(b, 1, true);  // trigger on trigger, but no moving body
  Listen(b);
  GameObject* c = Make("c", {0, 0.5f, 0});
  Sphere(c, 1, false);  // a solid with a body against a solid: no report either
  c->AddComponent<RigidBody>()->isKinematic = true;
  GameObject* d = Make("d", {0, 0.6f, 0});
  Box(d, {1, 1, 1}, false);
  Listen(d);
  GameObject* ground = Make("ground", {0, -0.5f, 0});  // too large for the grid's cells
  Box(ground, {400, 1, 400}, false);
  Listen(ground);
  Step(2);
  EXPECT_EQ(Take(), (Log{"a enter c", "b enter c", "a stay c", "b stay c"}));
}

// Reports go to the behaviours an object has at the time: removing one moves the others up in
// its list of components, and one added later hears from the next step on.
TEST_F(PhysicsTest, ReportsReachTheBehavioursAnObjectHasNow) {
  auto [zone, walker] = ZoneAndWalker();
  Recorder* first = zone->GetComponent<Recorder>();
  Listen(zone);
  walker->transform().SetPosition({0, -1, 0});
  auto zoneHeard = [&] {
    Log got = Take();
    return std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("zone ", 0) == 0; });
  };
  Step();
  EXPECT_EQ(zoneHeard(), 2);
  w.Destroy(first);
  Step(2);
  Take();
  Step();
  EXPECT_EQ(zoneHeard(), 1);
  struct Plain : Component {};
  zone->AddComponent<Plain>();  // not a listener
  Listen(zone);
  Listen(zone)->SetEnabled(false);
  Step();
  EXPECT_EQ(zoneHeard(), 2);
}

// Leaving the world while overlapping ends a pair without an exit; coming back is a new enter.
TEST_F(PhysicsTest, DisableOrDeactivateWhileInsideSendsNoExitAndReturnEntersAgain) {
  struct Case {
    const char* name;
    bool zoneSide;     // toggle the zone (else the walker)
    bool deactivate;   // SetActive on the object (else SetEnabled on the collider)
    bool sameFrame;    // off and on again between two steps
  };
  const Case cases[] = {
      {"zone collider disabled", true, false, false},   {"zone object deactivated", true, true, false},
      {"walker mover disabled", false, false, false},   {"walker object deactivated", false, true, false},
      {"zone collider toggled between steps", true, false, true},
      {"walker object toggled between steps", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.NewScene("t");
    // Cleared after the scene change, so reports recorded up to that point can't count in this
    // case.
    log.clear();
    auto [zone, walker] = ZoneAndWalker();
    walker->transform().SetPosition({0, -1, 0});
    GameObject* target = c.zoneSide ? zone : walker;
    // Looking up the Collider base type works for both targets: it finds the zone's box or the
    // walker's CharacterMover. The lambda holds references to this iteration's case and target.
    auto toggle = [&](bool on) {
      if (c.deactivate)
        target->SetActive(on);
      else
        target->GetComponent<Collider>()->SetEnabled(on);
    };
    Step(2);
    EXPECT_EQ(Take(), (Log{"walker enter zone", "zone enter walker", "walker stay zone", "zone stay walker"}));
    toggle(false);
    // In the same-frame cases no step runs while the target is off, so physics sees it present
    // before and after. The return must still count as a new enter and not as another stay.
    if (!c.sameFrame) {
      Step(2);
      EXPECT_TRUE(Take().empty());
      // The silence alone could hide a remembered pair, so the count checks that it was really
      // dropped.
      EXPECT_EQ(physics->pairCount(), 0u);
    }
    toggle(true);
    Step();
    EXPECT_EQ(Take(), (Log{"walker enter zone", "zone enter walker"}));
  }
}

TEST_F(PhysicsTest, DestroyedPartnerDropsSilentlyAndHandlersMayDestroy) {
  auto [zone, walker] = ZoneAndWalker();
  walker->transform().SetPosition({0, -1, 0});
  // The zone destroys itself on its first report; the walker still hears that same enter.
  zone->GetComponent<Recorder>()->destroySelfOnEnter = true;
  // The first step brings the enter and the destruction. The other two would show a stay or an
  // exit if the pair had outlived the zone.
  Step(3);
  EXPECT_EQ(w.Find("zone"), nullptr);
  EXPECT_EQ(Take(), (Log{"walker enter zone", "zone enter walker"}));
  EXPECT_EQ(physics->pairCount(), 0u);
}

TEST_F(PhysicsTest, ChildColliderOfABodyAlsoReportsToTheBodyObject) {
  GameObject* zone = Make("zone", {0, 0, 0});
  Sphere(zone, 1, true);
  GameObject* body = Make("body", {0, 0, 0});
  body->AddComponent<RigidBody>()->isKinematic = true;
  Listen(body);
  // The hand has the collider but no RigidBody, and its parent has the RigidBody but no collider.
  // The one contact with the zone must reach both objects. The zone has no Recorder, so its side
  // adds no line.
  GameObject* hand = w.CreateObject("hand", &body->transform());
  Sphere(hand, 0.2f);
  Listen(hand);
  Step();
  EXPECT_EQ(Take(), (Log{"body enter zone", "hand enter zone"}));
}

TEST_F(PhysicsTest, FastArrowIsReportedByATriggerItCrossesWithinOneStep) {
  // 40 u/s is 0.8 u per step. The arrow passes 0.45 off the centre of a 0.5 trigger, so the
  // chord it crosses (about 0.63 long) lies between two step positions (x = 1.6 and 2.4).
  for (bool gravity : {false, true}) {
    SCOPED_TRACE(gravity ? "with gravity" : "straight");
    w.NewScene("t");
    log.clear();
    GameObject* enemy = Make("enemy", {2.0f, 0, 0.45f});
    enemy->tag = "NPC";
    Sphere(enemy, 0.5f, true);
    enemy->AddComponent<RigidBody>()->isKinematic = true;
    Listen(enemy);
    GameObject* arrow = Make("arrow", {0, 0, 0});
    // The 0.63 includes the arrow's own box. Its near side passes 0.425 from the centre, giving a
    // half chord of sqrt(0.25 - 0.1806) = 0.263. Adding the half length of 0.05 makes contact last
    // from about x = 1.69 to 2.31.
    Box(arrow, {0.1f, 0.05f, 0.05f});
    auto* rb = arrow->AddComponent<RigidBody>();
    rb->useGravity = gravity;
    // Launch so that it is back at height 0 when it crosses the enemy (after 0.05 s).
    rb->velocity = {40, gravity ? 0.5f * 9.81f * 0.05f : 0.0f, 0};
    Listen(arrow)->destroySelfOnEnter = true;
    // Five steps carry the arrow 4 units, well past the enemy at x = 2. Because it destroys itself
    // on the enter, no stay or exit follows.
    Step(5);
    EXPECT_EQ(Take(), (Log{"arrow enter enemy", "enemy enter arrow"}));
  }
}

// A crowd of zones and bodies that jump about, are switched off and on (also between two steps
// and by a zone's handler in the middle of a step's reports), destroyed and added, against
// pairs worked out by brute force: every step hears exactly the reports the overlaps imply.
TEST_F(PhysicsTest, ReportsOfACrowdFollowTheOverlapsStepByStep) {
  struct Thing {
    std::string name;
    GameObject* g;
    Collider* c;
    float r;
    bool trigger, moving;
  };
  std::mt19937 rng(11);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto chance = [&](float p) { return uniform(0, 1) < p; };
  std::vector<Thing> things;
  std::set<std::string> bouncers;
  int made = 0;
  auto add = [&](bool trigger, bool moving) {
    std::string name = (moving ? (trigger ? "t" : "m") : "z") + std::to_string(made++);
    GameObject* g = Make(name, {uniform(0, 12), uniform(-0.5f, 0.5f), uniform(0, 12)});
    float r = moving ? uniform(0.3f, 0.8f) : uniform(0.5f, 1.5f);
    Collider* c = Sphere(g, r, trigger);
    if (moving) g->AddComponent<RigidBody>()->isKinematic = true;
    Recorder* rec = Listen(g);
    if (!moving && made % 7 == 0) {
      rec->disableOtherOnEnter = true;
      bouncers.insert(name);
    }
    things.push_back({name, g, c, r, trigger, moving});
  };
  for (int i = 0; i < 30; ++i) add(true, false);
  for (int i = 0; i < 20; ++i) add(false, true);
  for (int i = 0; i < 6; ++i) add(true, true);

  std::set<std::pair<std::string, std::string>> live;  // pairs, names in order
  auto dropPairsOf = [&](const std::string& n) {
    for (auto it = live.begin(); it != live.end();) it = (it->first == n || it->second == n) ? live.erase(it) : std::next(it);
  };
  for (int step = 0; step < 150; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    // Between steps: moves, switches, a destroyed zone and a new one now and then.
    for (Thing& t : things) {
      if (t.moving && chance(0.5f)) {
        Vec3 p = t.g->transform().position();
        Vec3 to = chance(0.05f) ? Vec3(uniform(0, 12), 0, uniform(0, 12))
                                : p + Vec3(uniform(-1.5f, 1.5f), 0, uniform(-1.5f, 1.5f));
        t.g->transform().SetPosition(glm::clamp(to, Vec3(0, -0.5f, 0), Vec3(12, 0.5f, 12)));
      }
      if (chance(0.03f) || (!t.c->enabled() && chance(0.2f))) {
        t.c->SetEnabled(!t.c->enabled());
        dropPairsOf(t.name);
      } else if (t.c->enabled() && chance(0.02f)) {  // off and on again: its pairs start afresh
        t.c->SetEnabled(false);
        t.c->SetEnabled(true);
        dropPairsOf(t.name);
      }
    }
    if (step % 10 == 5) {
      size_t k = static_cast<size_t>(rng() % 30);
      if (!things[k].moving) {
        dropPairsOf(things[k].name);
        w.DestroyImmediate(things[k].g);
        things.erase(things.begin() + static_cast<std::ptrdiff_t>(k));
      }
      add(true, false);
    }
    // What this step must report.
    std::set<std::pair<std::string, std::string>> now;
    for (size_t i = 0; i < things.size(); ++i)
      for (size_t j = i + 1; j < things.size(); ++j) {
        const Thing &a = things[i], &b = things[j];
        if (!(a.trigger || b.trigger) || !(a.moving || b.moving) || !a.c->enabled() || !b.c->enabled()) continue;
        float reach = a.r + b.r;
        if (glm::length2(a.g->transform().position() - b.g->transform().position()) > reach * reach) continue;
        now.insert(std::minmax(a.name, b.name));
      }
    Log expect;
    auto both = [&](const std::pair<std::string, std::string>& p, const char* kind) {
      expect.push_back(p.first + " " + kind + " " + p.second);
      expect.push_back(p.second + " " + kind + " " + p.first);
    };
    for (auto& p : now) both(p, live.count(p) ? "stay" : "enter");
    for (auto& p : live)
      if (!now.count(p)) both(p, "exit");
    std::sort(expect.begin(), expect.end());
    Step();
    ASSERT_EQ(Take(), expect);
    EXPECT_EQ(physics->pairCount(), now.size());
    live = now;
    // Bouncers switched off whatever entered them, after the whole step had been reported.
    for (auto& p : now)
      for (auto [zone, other] : {p, std::pair{p.second, p.first}})
        if (bouncers.count(zone) && std::find(expect.begin(), expect.end(), zone + " enter " + other) != expect.end())
          dropPairsOf(other);
  }
}

TEST_F(PhysicsTest, RigidBodyFollowsBallisticPath) {
  GameObject* g = Make("ball", {0, 0, 0});
  auto* rb = g->AddComponent<RigidBody>();
  // The launch of an archer's shot: reaches (4, 1, 0) after t = 0.4 s under gravity.
  float t = 0.4f;
  rb->velocity = {4 / t, 1 / t + 0.5f * 9.81f * t, 0};
  // Twenty steps of 0.02 s make up the 0.4 s. Adding gravity to the velocity before moving costs
  // 9.81 * 0.02 * 0.4 / 2 = 0.039 of height, which fits the 0.05 tolerance on y.
  Step(20);
  Vec3 p = g->transform().position();
  EXPECT_NEAR(p.x, 4, 1e-3);
  // Semi-implicit steps land a little low; within a step's worth of gravity.
  EXPECT_NEAR(p.y, 1, 0.05);
  physics->gravity = {0, 0, 0};
  // The ball still has its velocity of 10 along x, so the exact comparison below holds only if a
  // kinematic body isn't moved by it.
  rb->isKinematic = true;
  Step(5);
  EXPECT_EQ(g->transform().position(), p);
}

// ---------------------------------------------------------------- character mover

struct Mover : PhysicsTest {
  CharacterMover* mover = nullptr;
  void SetUp() override {
    // One unit thick and centred at -0.5, so the walking surface is exactly y = 0.
    GameObject* ground = Make("ground", {0, -0.5f, 0});
    Box(ground, {200, 1, 200});
    GameObject* p = Make("player", {0, 0, 0});
    mover = p->AddComponent<CharacterMover>();  // centre (0, 1, 0), height 2, radius 0.5
  }
  // With the capsule centred 1 up and 2 high, the object's position is the foot point: y = 0 means
  // standing on the ground.
  Vec3 pos() const { return mover->transform()->position(); }
};

TEST_F(Mover, SlidesAlongAWallKeepingTheAlongWallPart) {
  struct Case {
    const char* name;
    float yaw;  // rotation of the wall about y
    Vec3 step;  // per move, into the wall and along it
  };
  const Case cases[] = {
      {"wall facing -x", 0, {0.1f, 0, 0.1f}},
      {"wall facing -x, moving the other way along", 0, {0.1f, 0, -0.1f}},
      {"wall turned 30 degrees", 30, {0.1f, 0, 0.05f}},
      {"wall turned -60 degrees", -60, {0.12f, 0, -0.02f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mover->transform()->SetPosition({0, 0, 0});
    Quat rot = EulerDegrees({0, c.yaw, 0});
    Vec3 normal = rot * Vec3(-1, 0, 0);  // the face towards the player, 2 units out
    // The wall is 1 thick, so a centre 2.5 out puts its near face 2 out. Its height of 4 around y
    // = 2 makes it stand on the ground.
    GameObject* wall = Make("wall", -normal * 2.5f + Vec3(0, 2, 0));
    wall->transform().SetRotation(rot);
    Box(wall, {1, 4, 40});
    int flags = 0;
    // Flags are merged over all moves, since the early ones end before the wall is reached.
    for (int i = 0; i < 60; ++i) flags |= mover->Move(c.step);
    // A unit vector along the wall. For yaw 0 it is +z, so the first case should slide 0.1 * 60 =
    // 6 along the wall while its distance towards the wall stops at 2 - 0.5 = 1.5.
    Vec3 tangent = glm::normalize(glm::cross(kUp, normal));
    Vec3 p = pos();
    EXPECT_NEAR(glm::dot(p, -normal), 2 - mover->radius, 0.02) << "stops at the wall";
    EXPECT_NEAR(glm::dot(p, tangent), glm::dot(c.step, tangent) * 60, 0.02) << "keeps sliding";
    EXPECT_NEAR(p.y, 0, 0.01);
    EXPECT_TRUE(flags & CollidedSides);
    // The next case moves the player without a frame in between, so this wall has to be gone at
    // once or it would block that case too.
    w.DestroyImmediate(wall);
  }
}

TEST_F(Mover, FallsAndLandsOnTheGround) {
  mover->transform()->SetPosition({3, 4, 3});
  float vy = 0;
  // A fall of 4 units takes about 0.9 s, or some 108 of these moves. The limit of 240 ends the
  // loop if the mover never lands.
  for (int frame = 0; frame < 240 && !mover->isGrounded(); ++frame) {
    float dt = 1 / 120.0f;
    vy += -9.81f * dt;
    mover->Move({0, vy * dt, 0});
    if (!mover->isGrounded()) {
      EXPECT_GT(pos().y, 0) << "grounded only on landing";
    }
  }
  EXPECT_TRUE(mover->isGrounded());
  EXPECT_NEAR(pos().y, 0, 0.01);
  // Walking on: still grounded with a little gravity each move, and it does not sink.
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(mover->Move({0.05f, -0.001f, 0}) & CollidedBelow);
  EXPECT_NEAR(pos().y, 0, 0.01);
  // Thirty moves of 0.05 from x = 3. Touching the ground must not slow the walk.
  EXPECT_NEAR(pos().x, 4.5f, 1e-3);
}

TEST_F(Mover, PushedOutOfABoxItStartsInAndDisabledMoverStays) {
  GameObject* crate = Make("crate", {0.2f, 0.5f, 0});
  Box(crate, {1, 1, 1});
  // The crate covers x from -0.3 to 0.7, so the player's axis starts inside it. A move of zero
  // length must still resolve the overlap.
  mover->Move({0, 0, 0});
  Vec3 p = pos();
  // Either side will do: the centres must end at least 0.5 + 0.5 apart, less 0.01 of tolerance.
  EXPECT_GE(std::abs(p.x - 0.2f), 0.5f + mover->radius - 0.01f) << "beside the crate";
  EXPECT_FALSE(glm::any(glm::isnan(p)));
  mover->SetEnabled(false);
  // A disabled mover ignores the request and reports no contact, and the position must stay
  // exactly equal.
  EXPECT_EQ(mover->Move({5, 0, 0}), CollidedNone);
  EXPECT_EQ(pos(), p);
}

TEST_F(Mover, TriggerZonesDoNotBlock) {
  GameObject* zone = Make("zone", {1.5f, 1, 0});
  Box(zone, {1, 2, 1}, true);
  // The path to x = 3 runs straight through the zone, which spans x from 1 to 2.
  for (int i = 0; i < 30; ++i) mover->Move({0.1f, 0, 0});
  EXPECT_NEAR(pos().x, 3, 1e-3);
}

// ---------------------------------------------------------------- queries

struct Queries : PhysicsTest {
  // Lays out the scene that the query numbers rely on: ground top at y = 0, wall face at x = 4.5,
  // trigger zone from x = 1.5 to 2.5 and pillar from x = -4.5 to -3.5. The layers differ so that
  // masks can tell the objects apart.
  void SetUp() override {
    Box(Make("ground", {0, -0.5f, 0}, 0), {100, 1, 100});
    Box(Make("wall", {5, 1, 0}, 3), {1, 2, 4});
    Sphere(Make("zone", {2, 1, 0}, 3), 0.5f, true);
    auto* pillar = Make("pillar", {-4, 1, 0}, 4)->AddComponent<CapsuleCollider>();
    pillar->radius = 0.5f;
    pillar->height = 2;
    Box(Make("off", {0, 1, 3}, 5), {1, 1, 1})->SetEnabled(false);
  }
  // Sorts the names because the order of query results isn't what is tested. A collider returned
  // twice would appear twice and fail the comparison; no results give an empty string.
  static std::string Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> v;
    for (Collider* c : cs) v.push_back(c->gameObject()->name);
    std::sort(v.begin(), v.end());
    std::string s;
    for (auto& n : v) s += (s.empty() ? "" : " ") + n;
    return s;
  }
};

TEST_F(Queries, OverlapSphereHonoursLayersAndTriggers) {
  struct Case {
    Vec3 at;
    float r;
    uint32_t mask;
    QueryTriggers q;
    const char* expect;
  };
  // The radii sit just either side of a surface. From (2, 1, 0) the wall face is 2.5 away, so 3.6
  // reaches it and 2.4 doesn't. The disabled box is about 2.9 away and would be listed by the
  // first two cases if it still counted.
  const Case cases[] = {
      {{2, 1, 0}, 3.6f, kAllLayers, QueryTriggers::UseGlobal, "ground wall zone"},
      {{2, 1, 0}, 3.6f, kAllLayers, QueryTriggers::Ignore, "ground wall"},
      {{2, 1, 0}, 3.6f, LayerBit(3), QueryTriggers::Collide, "wall zone"},
      {{2, 1, 0}, 2.4f, LayerBit(3), QueryTriggers::Ignore, ""},
      {{0, 1, 0}, 3.6f, LayerBit(4) | LayerBit(3), QueryTriggers::Ignore, "pillar"},
      {{0, 1, 3}, 0.5f, kAllLayers, QueryTriggers::Collide, ""},  // a disabled collider is absent
      {{0, 3, 0}, 1.9f, LayerBit(0), QueryTriggers::Collide, ""},
      {{0, 3, 0}, 3.1f, LayerBit(0), QueryTriggers::Collide, "ground"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y << " r " << c.r);
    EXPECT_EQ(Names(Physics::OverlapSphere(c.at, c.r, c.mask, c.q)), c.expect);
    // CheckSphere must agree with the list: true exactly when OverlapSphere finds something.
    EXPECT_EQ(Physics::CheckSphere(c.at, c.r, c.mask, c.q), std::string(c.expect) != "");
  }
}

TEST_F(Queries, RaycastFindsTheNearestAcceptedCollider) {
  struct Case {
    Vec3 from, dir;
    float maxDistance;
    uint32_t mask;
    QueryTriggers q;
    const char* expect;  // "" for no hit
    float distance;
    Vec3 normal;
  };
  // Distances come from the layout: the zone's surface at 2 - 0.5 = 1.5, the wall at 4.5, which a
  // limit of 4 misses. The direction {-2, 0, 0} isn't unit length, yet the pillar's distance must
  // read 3.5 in world units and not be scaled by 2.
  const Case cases[] = {
      {{0, 1, 0}, {1, 0, 0}, 100, kAllLayers, QueryTriggers::Collide, "zone", 1.5f, {-1, 0, 0}},
      {{0, 1, 0}, {1, 0, 0}, 100, kAllLayers, QueryTriggers::Ignore, "wall", 4.5f, {-1, 0, 0}},
      {{0, 1, 0}, {1, 0, 0}, 4, kAllLayers, QueryTriggers::Ignore, "", 0, {}},
      {{0, 1, 0}, {1, 0, 0}, 100, ~LayerBit(3), QueryTriggers::Collide, "", 0, {}},
      {{0, 1, 0}, {-2, 0, 0}, 100, kAllLayers, QueryTriggers::Collide, "pillar", 3.5f, {1, 0, 0}},
      {{-4, 5, 0}, {0, -1, 0}, 100, kAllLayers, QueryTriggers::Collide, "pillar", 3, {0, 1, 0}},
      {{0, 5, 0}, {0, -1, 0}, 100, kAllLayers, QueryTriggers::Collide, "ground", 5, {0, 1, 0}},
      {{0, -0.5f, 0}, {0, -1, 0}, 100, kAllLayers, QueryTriggers::Collide, "", 0, {}},  // starts inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "expect " << c.expect << " mask " << c.mask);
    RaycastHit hit;
    bool any = Physics::Raycast(c.from, c.dir, c.maxDistance, hit, c.mask, c.q);
    // Fatal on a mismatch, because the checks below use the hit's collider, which a miss doesn't
    // provide.
    ASSERT_EQ(any, std::string(c.expect) != "");
    if (!any) continue;
    EXPECT_EQ(hit.collider->gameObject()->name, c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-4);
    EXPECT_NEAR(glm::length(hit.point - (c.from + glm::normalize(c.dir) * c.distance)), 0, 1e-4);
  }
  // A line cast stops at its end point.
  EXPECT_TRUE(Physics::Linecast({0, 1, 0}, {6, 1, 0}, LayerBit(3), QueryTriggers::Ignore));
  // This end point stops 0.1 short of the wall face at x = 4.5, while the cast to x = 6 passes
  // through it.
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {4.4f, 1, 0}, LayerBit(3), QueryTriggers::Ignore));
}

TEST_F(Queries, CollidersFollowTheirObjectIncludingScaleAndRotation) {
  GameObject* parent = Make("parent", {10, 0, 10});
  parent->transform().SetLocalScale({2, 2, 2});
  GameObject* child = w.CreateObject("child", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  child->layer = 6;
  Box(child, {1, 1, 1})->center = {0.5f, 0, 0};  // world centre x = 10 + 2 * 1.5 = 13, half extent 1
  // The box spans x from 12 to 14, so a 0.1 sphere at 13.95 touches it and one at 14.2 reaches
  // just 14.1.
  EXPECT_TRUE(Physics::CheckSphere({13.95f, 0, 10}, 0.1f, LayerBit(6)));
  EXPECT_FALSE(Physics::CheckSphere({14.2f, 0, 10}, 0.1f, LayerBit(6)));
  // The offset of 3 along x becomes -3 along z. The box is now centred at z = 7 and spans 6 to 8,
  // so the old spot is empty and z = 6.05 is inside.
  parent->transform().SetRotation(EulerDegrees({0, 90, 0}));  // +x turns to -z
  EXPECT_FALSE(Physics::CheckSphere({13.95f, 0, 10}, 0.1f, LayerBit(6)));
  EXPECT_TRUE(Physics::CheckSphere({10, 0, 6.05f}, 0.1f, LayerBit(6)));
  // Switching off the parent must also take the child's collider out of queries.
  parent->SetActive(false);
  EXPECT_FALSE(Physics::CheckSphere({10, 0, 6.05f}, 0.1f, LayerBit(6)));
}

// A fixed collider that is off or inactive moves without the grid being built again (a piece
// flying with its collider off), and is found at its new place once back; a transform that also
// carries a collider in use stays watched.
TEST_F(Queries, FixedCollidersMovedWhileOffAreFoundWhereTheyAreOnceBack) {
  GameObject* box = w.Find("off");
  ASSERT_TRUE(box);
  Collider* off = box->GetComponent<Collider>();
  EXPECT_FALSE(Physics::CheckSphere({0, 1, 3}, 0.1f, LayerBit(5))) << "off, so not in the grid";
  uint64_t before = Transform::watchedMoves();
  for (int i = 1; i <= 10; ++i) box->transform().SetPosition({0, 1, 3.0f + i});
  EXPECT_EQ(Transform::watchedMoves(), before) << "moving while off";
  off->SetEnabled(true);
  EXPECT_TRUE(Physics::CheckSphere({0, 1, 13}, 0.1f, LayerBit(5)));
  EXPECT_FALSE(Physics::CheckSphere({0, 1, 3}, 0.1f, LayerBit(5)));

  box->SetActive(false);
  Physics::CheckSphere({0, 0, 0}, 0.1f, ~0u);
  before = Transform::watchedMoves();
  box->transform().SetPosition({0, 1, 20});
  EXPECT_EQ(Transform::watchedMoves(), before) << "moving while inactive";
  box->SetActive(true);
  EXPECT_TRUE(Physics::CheckSphere({0, 1, 20}, 0.1f, LayerBit(5)));

  Box(box, {1, 1, 1})->SetEnabled(false);  // a second collider on the same object, off
  Physics::CheckSphere({0, 0, 0}, 0.1f, ~0u);
  box->transform().SetPosition({0, 1, 25});
  EXPECT_TRUE(Physics::CheckSphere({0, 1, 25}, 0.1f, LayerBit(5))) << "the one in use follows";
}

TEST(PhysicsGeometry, ShapeOverlaps) {
  Vec3 I[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Quat q = EulerDegrees({0, 45, 0});
  Vec3 R[3] = {q * I[0], q * I[1], q * I[2]};
  struct Case {
    const char* name;
    WorldShape a, b;
    bool overlap;
  };
  // Pairs of cases bracket the contact distance. The turned box touches at 1 + 1.414 = 2.414,
  // between 2.4 and 2.45. A sphere at (1.4, 1.4) is 0.566 from the box corner, beyond its radius
  // of 0.5, and one at (1.3, 1.3) is 0.424 away. The capsules' radii add up to 0.6, between the
  // gaps of 0.5 and 0.7.
  const Case cases[] = {
      {"boxes touching", WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), WorldShape::Box({1.99f, 0, 0}, I, {1, 1, 1}), true},
      {"boxes apart", WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), WorldShape::Box({2.01f, 0, 0}, I, {1, 1, 1}), false},
      // A box turned 45 degrees reaches sqrt(2) along x.
      {"turned box corner in", WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), WorldShape::Box({2.4f, 0, 0}, R, {1, 1, 1}), true},
      {"turned box corner out", WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), WorldShape::Box({2.45f, 0, 0}, R, {1, 1, 1}), false},
      {"sphere near box corner out", WorldShape::Sphere({1.4f, 1.4f, 0}, 0.5f), WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), false},
      {"sphere near box corner in", WorldShape::Sphere({1.3f, 1.3f, 0}, 0.5f), WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), true},
      {"capsule through box", WorldShape::Capsule({-5, 0, 0}, {5, 0, 0}, 0.1f), WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), true},
      {"capsule above box", WorldShape::Capsule({-5, 1.2f, 0}, {5, 1.2f, 0}, 0.1f), WorldShape::Box({0, 0, 0}, I, {1, 1, 1}), false},
      {"crossing capsules", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.3f), WorldShape::Capsule({0, -1, 0.5f}, {0, 1, 0.5f}, 0.3f), true},
      {"crossing capsules apart", WorldShape::Capsule({-1, 0, 0}, {1, 0, 0}, 0.3f), WorldShape::Capsule({0, -1, 0.7f}, {0, 1, 0.7f}, 0.3f), false},
      {"spheres", WorldShape::Sphere({0, 0, 0}, 1), WorldShape::Sphere({0, 1.9f, 0}, 1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlap(c.a, c.b), c.overlap) << c.name;
    // Overlap must not depend on argument order, which matters for mixed kinds such as a sphere
    // against a box.
    EXPECT_EQ(Overlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
  }
}

// Capsules near boxes, turned and not, against the distance found by walking the segment in
// fine steps: ends inside, the middle inside with both ends out, and near misses on each side.
TEST(PhysicsGeometry, CapsuleBoxOverlapMatchesAWalkAlongTheSegment) {
  std::mt19937 rng(3);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto distSq = [](const WorldShape& box, const Vec3& p) {
    Vec3 d = p - box.center, l{glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
    Vec3 e = l - glm::clamp(l, -box.half, box.half);
    return glm::dot(e, e);
  };
  int in = 0, out = 0;
  for (int k = 0; k < 2000; ++k) {
    Quat q = EulerDegrees({uniform(-180, 180), uniform(-180, 180), uniform(-180, 180)});
    Vec3 axes[3] = {q * Vec3(1, 0, 0), q * Vec3(0, 1, 0), q * Vec3(0, 0, 1)};
    if (k % 2) axes[0] = {1, 0, 0}, axes[1] = {0, 1, 0}, axes[2] = {0, 0, 1};
    Vec3 far = k % 3 == 0 ? Vec3(300, 0, -200) : Vec3(0);  // far from the origin as well
    WorldShape box = WorldShape::Box(far + Vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), axes,
                                     {uniform(0.1f, 1.5f), uniform(0.1f, 1.5f), uniform(0.1f, 1.5f)});
    Vec3 a = far + Vec3(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
    Vec3 b = k % 5 == 0 ? a : a + Vec3(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
    float r = uniform(0.05f, 1.0f), best = std::numeric_limits<float>::max(), at = 0;
    for (int i = 0; i <= 400; ++i) {
      float t = static_cast<float>(i) / 400, d = distSq(box, a + (b - a) * t);
      if (d < best) best = d, at = t;
    }
    for (int i = -400; i <= 400; ++i) {  // finer around the best
      float t = std::clamp(at + static_cast<float>(i) / 160000, 0.0f, 1.0f);
      best = std::min(best, distSq(box, a + (b - a) * t));
    }
    float dist = std::sqrt(best);
    if (std::fabs(dist - r) < 2e-3f) continue;  // too close to call
    bool expect = dist < r;
    (expect ? in : out)++;
    ASSERT_EQ(Overlap(WorldShape::Capsule(a, b, r), box), expect) << "case " << k << ": distance " << dist << ", radius " << r;
  }
  EXPECT_GT(in, 200);
  EXPECT_GT(out, 200);
}

// A sweep ruled out is one whose every sampled position stays apart: spheres moving past boxes
// (turned or not) and other spheres, either one moving; and a good share of the misses are told.
TEST(PhysicsGeometry, SweepSurelyApartNeverRulesOutAMeeting) {
  std::mt19937 rng(5);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto point = [&](float r) { return Vec3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };
  int told = 0, misses = 0;
  for (int k = 0; k < 1500; ++k) {
    Quat q = EulerDegrees({uniform(-180, 180), uniform(-180, 180), uniform(-180, 180)});
    Vec3 axes[3] = {q * Vec3(1, 0, 0), q * Vec3(0, 1, 0), q * Vec3(0, 0, 1)};
    WorldShape sphere = WorldShape::Sphere(point(3), uniform(0.05f, 1.0f));
    WorldShape other = k % 3 == 0 ? WorldShape::Sphere(point(1), uniform(0.05f, 1.0f))
                                  : WorldShape::Box(point(1), axes, {uniform(0.05f, 1), uniform(0.05f, 1), uniform(0.05f, 1)});
    bool sphereMoves = k % 2 == 0;
    const WorldShape& s = sphereMoves ? sphere : other;
    const WorldShape& t = sphereMoves ? other : sphere;
    Vec3 travel = point(4);
    bool meets = false;
    for (int i = 0; i <= 1000 && !meets; ++i) meets = Overlap(s.Moved(travel * (static_cast<float>(i) / 1000)), t);
    bool apart = SweepSurelyApart(s, travel, t);
    ASSERT_FALSE(meets && apart) << "case " << k;
    misses += !meets;
    told += apart;
  }
  EXPECT_GT(told, misses / 2);
}

TEST_F(PhysicsTest, CollidersReadFromContentFieldsAndStateReadsByName) {
  GameObject* g = Make("g", {0, 0, 0});
  auto* box = g->AddComponent<BoxCollider>();
  Json in = {{"isTrigger", true}, {"size", {2, 3, 4}}, {"enabled", false}};
  ReadContext ctx;
  ctx.file = "test";
  Fields f = Fields::Reader(in, ctx);
  // With a reader, Reflect copies the JSON values into the component, including the enabled state.
  box->Reflect(f);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->size, Vec3(2, 3, 4));
  EXPECT_FALSE(box->enabled());
  EXPECT_TRUE(WriteField(*box, "enabled", true));
  EXPECT_TRUE(box->enabled());

  auto* mover = Make("m", {0, 0.1f, 0})->AddComponent<CharacterMover>();
  Box(Make("floor", {0, -0.5f, 0}), {10, 1, 10});
  // The foot starts 0.1 above the floor and is asked to go down 0.2, so the floor stops it and
  // sets the grounded state read below.
  mover->Move({0, -0.2f, 0});
  Json grounded;
  ASSERT_TRUE(ReadField(*mover, "isGrounded", grounded));
  EXPECT_EQ(grounded, true);
}

// ---------------------------------------------------------------- particles

TEST_F(PhysicsTest, ParticleEffectPlaysStopsAndTintsHeadless) {
  GameObject* g = Make("fx", {1, 2, 3});
  // Kept inactive while the component is added and set up, so that activation already finds
  // playOnAwake false.
  g->SetActive(false);
  auto* fx = g->AddComponent<ParticleEffect>();
  fx->count = 12;
  fx->lifetime = 0.5f;
  fx->playOnAwake = false;
  g->SetActive(true);
  // Reads a field by its content name. It uses EXPECT because gtest's ASSERT macros can't be used
  // in a function that returns a value.
  auto state = [&](const char* field) {
    Json j;
    EXPECT_TRUE(ReadField(*fx, field, j));
    return j;
  };
  EXPECT_EQ(state("playing"), false);
  fx->startColor = Color(1, 0, 0, 1);
  fx->Play();
  EXPECT_EQ(state("playing"), true);
  // The whole burst exists as soon as Play returns, before any time has passed.
  EXPECT_EQ(state("liveCount"), 12);
  w.Advance(0.1);
  ASSERT_EQ(fx->particles().size(), 12u);
  for (auto& p : fx->particles()) {
    EXPECT_EQ(p.color.r, 1);
    EXPECT_EQ(p.color.g, 0);
    EXPECT_LT(p.color.a, 1);  // fading
    // After 0.1 s a particle should be speed * 0.1 from the object's position, whatever its
    // direction.
    EXPECT_NEAR(glm::length(p.position - Vec3(1, 2, 3)), fx->speed * 0.1f, 0.05f);
  }
  EXPECT_EQ(state("startColor"), Json::parse(R"("#ff0000")")) << "colour reads back by name";
  // Brings the total to 0.6 s, past the lifetime of 0.5 s.
  w.Advance(0.5);
  EXPECT_EQ(state("playing"), false) << "a single burst ends when its particles die";
  EXPECT_EQ(state("liveCount"), 0);

  fx->looping = true;
  fx->Play();
  // More than two lifetimes, so live particles at this point show that looping keeps emitting.
  w.Advance(1.2);
  EXPECT_EQ(state("playing"), true);
  EXPECT_GT(fx->liveCount(), 0);
  fx->Stop();
  EXPECT_EQ(state("playing"), false);
  EXPECT_GT(fx->liveCount(), 0) << "stopping lets live particles play out";
  fx->Clear();
  EXPECT_EQ(fx->liveCount(), 0);
  // Played on activation when asked to.
  fx->playOnAwake = true;
  // Off first, so that the next call is a real activation. The effect was stopped and cleared
  // above, so playing afterwards can come only from playOnAwake.
  g->SetActive(false);
  g->SetActive(true);
  EXPECT_TRUE(fx->isPlaying());
}

}  // namespace
