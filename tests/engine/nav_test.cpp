#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"

using namespace tw;

namespace {

constexpr float kFrame = 1.0f / 120.0f;

struct NavScene {
  World world;
  NavMeshSystem* nav = world.AddSystem<NavMeshSystem>();

  // Ground whose top face lies at y = 0.
  GameObject* Ground(const char* name, Vec3 center, Vec3 size) {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition(center - Vec3(0, size.y * 0.5f, 0));
    g->AddComponent<NavSurface>()->size = size;
    return g;
  }
  GameObject* Wall(Vec3 center, Vec3 size) {
    GameObject* g = world.CreateObject("Wall");
    g->transform().SetPosition(center);
    g->AddComponent<NavObstacle>()->size = size;
    return g;
  }
  NavAgent* Agent(const char* name, Vec3 at) {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition(at);
    return g->AddComponent<NavAgent>();
  }
  // Runs frames until `done` holds or `seconds` pass; `each` sees every frame.
  template <class Done, class Each>
  bool RunUntil(float seconds, Done done, Each each) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      world.Frame(kFrame);
      each();
      if (done()) return true;
    }
    return false;
  }
  template <class Done> bool RunUntil(float seconds, Done done) {
    return RunUntil(seconds, done, [] {});
  }
};

Vec3 Pos(const NavAgent* a) { return a->gameObject()->transform().position(); }

float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// A wall from z = -5 to 5 across the straight line between the two ends.
struct WallScene : NavScene {
  Vec3 start{-6, 0, 0}, goal{6, 0, 0};
  Vec3 wallCenter{0, 1.5f, 0}, wallSize{1, 3, 10};
  WallScene() {
    Ground("Ground", Vec3(0), Vec3(30, 1, 30));
    Wall(wallCenter, wallSize);
  }
  bool InsideWall(const Vec3& p, float margin) const {
    Vec3 h = wallSize * 0.5f - Vec3(margin);
    return std::abs(p.x - wallCenter.x) < h.x && std::abs(p.z - wallCenter.z) < h.z;
  }
};

}  // namespace

TEST(NavAgent, WalksAroundAnObstacleToItsDestination) {
  WallScene s;
  NavAgent* a = s.Agent("Walker", s.start);
  ASSERT_TRUE(a->SetDestination(s.goal));
  EXPECT_TRUE(a->hasPath());
  EXPECT_FALSE(a->pathPending());

  // Known at once, and equal to the length of the bent shortest path.
  std::vector<Vec3> corners;
  ASSERT_TRUE(s.nav->CalculatePath(s.start, s.goal, corners));
  float pathLength = 0;
  for (size_t i = 1; i < corners.size(); ++i) pathLength += Distance(corners[i - 1], corners[i]);
  EXPECT_GT(pathLength, 14.0f) << "the path must go round the wall, not through it";
  EXPECT_NEAR(a->remainingDistance(), pathLength, 0.1f);

  float widest = 0, last = a->remainingDistance();
  bool rose = false, entered = false;
  int frame = 0;
  bool arrived = s.RunUntil(
      15, [&] { return Flat(Pos(a), s.goal) < 0.1f && glm::length(a->velocity()) < 1e-3f; },
      [&] {
        Vec3 p = Pos(a);
        widest = std::max(widest, std::abs(p.z));
        if (s.InsideWall(p, -0.2f)) entered = true;
        if (++frame % 30 == 0) {
          float r = a->remainingDistance();
          if (r > last + 0.05f) rose = true;
          last = r;
        }
      });
  EXPECT_TRUE(arrived) << "ended at " << Pos(a).x << "," << Pos(a).z;
  EXPECT_FALSE(entered);
  EXPECT_GT(widest, 5.0f) << "the walk must bend round the wall's end";
  EXPECT_FALSE(rose) << "the remaining distance must only fall";
  EXPECT_LT(a->remainingDistance(), 0.1f);
  EXPECT_TRUE(a->hasPath()) << "arriving keeps the path";
  // It faces the way it walked last (towards +x at the end of the bend).
  EXPECT_GT(a->gameObject()->transform().forward().x, 0.5f);
}

TEST(NavAgent, StoppingHoldsItInPlaceAndKeepsThePath) {
  WallScene s;
  NavAgent* a = s.Agent("Walker", s.start);
  ASSERT_TRUE(a->SetDestination(s.goal));
  s.world.Advance(1.0);
  a->SetStopped(true);
  Vec3 held = a->nextPosition();  // the transform shows the crowd a frame late
  float remaining = a->remainingDistance();
  s.world.Advance(1.0);
  EXPECT_LT(Distance(Pos(a), held), 1e-4f);
  EXPECT_EQ(glm::length(a->velocity()), 0.0f);
  EXPECT_TRUE(a->hasPath());
  EXPECT_NEAR(a->remainingDistance(), remaining, 1e-3f);

  // A new destination while stopped updates the path but does not resume.
  ASSERT_TRUE(a->SetDestination(Vec3(-6, 0, 8)));
  s.world.Advance(0.5);
  EXPECT_LT(Distance(Pos(a), held), 1e-4f);
  EXPECT_TRUE(a->isStopped());

  a->SetStopped(false);
  EXPECT_TRUE(s.RunUntil(10, [&] { return Flat(Pos(a), Vec3(-6, 0, 8)) < 0.1f; }));

  a->ResetPath();
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.0f);
}

TEST(NavAgent, StopsAtItsStoppingDistance) {
  NavScene s;
  s.Ground("Ground", Vec3(0), Vec3(30, 1, 30));
  NavAgent* a = s.Agent("Walker", Vec3(-8, 0, 0));
  a->stoppingDistance = 3;
  ASSERT_TRUE(a->SetDestination(Vec3(8, 0, 0)));
  s.world.Advance(8.0);
  EXPECT_NEAR(a->remainingDistance(), 3.0f, 0.15f);
  EXPECT_NEAR(Pos(a).x, 5.0f, 0.15f);
  EXPECT_EQ(glm::length(a->velocity()), 0.0f);
  EXPECT_TRUE(a->hasPath());
}

TEST(NavAgent, WarpPlacesItOnTheMeshAndDropsThePath) {
  WallScene s;
  NavAgent* a = s.Agent("Walker", s.start);
  ASSERT_TRUE(a->SetDestination(s.goal));
  s.world.Advance(0.5);
  ASSERT_TRUE(a->Warp(Vec3(8, 4, 8)));
  EXPECT_LT(Distance(Pos(a), Vec3(8, 0, 8)), 0.3f) << "taken down onto the ground";
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.0f);
  s.world.Advance(1.0);
  EXPECT_LT(Distance(Pos(a), Vec3(8, 0, 8)), 0.3f);

  // Moving the transform from outside (a respawn) places the agent there too.
  a->gameObject()->transform().SetPosition(Vec3(-8, 0, -8));
  ASSERT_TRUE(a->SetDestination(Vec3(-8, 0, 8)));
  EXPECT_TRUE(s.RunUntil(8, [&] { return Flat(Pos(a), Vec3(-8, 0, 8)) < 0.1f; }));
}

TEST(NavAgent, DeactivatedAgentStandsStillAndComesBackCleanly) {
  WallScene s;
  NavAgent* a = s.Agent("A", s.start);
  ASSERT_TRUE(a->SetDestination(s.goal));
  s.world.Advance(0.5);
  a->gameObject()->SetActive(false);
  Vec3 parked = Pos(a);
  EXPECT_FALSE(a->SetDestination(Vec3(0, 0, 10))) << "an inactive agent takes no orders";

  // Another agent arrives while A is out and may take its crowd slot.
  NavAgent* b = s.Agent("B", Vec3(-8, 0, -8));
  ASSERT_TRUE(b->SetDestination(Vec3(8, 0, -8)));
  s.world.Advance(1.0);
  EXPECT_LT(Distance(Pos(a), parked), 1e-5f);
  EXPECT_GT(Pos(b).x, -6.0f);

  a->gameObject()->SetActive(true);
  EXPECT_TRUE(a->hasPath());
  bool both = s.RunUntil(15, [&] { return Flat(Pos(a), s.goal) < 0.15f && Flat(Pos(b), Vec3(8, 0, -8)) < 0.15f; });
  EXPECT_TRUE(both) << "A at " << Pos(a).x << "," << Pos(a).z << "  B at " << Pos(b).x << "," << Pos(b).z;

  // Agents destroyed mid-walk and a scene unload leave nothing behind.
  ASSERT_TRUE(b->SetDestination(s.start));
  s.world.Destroy(b->gameObject());
  s.world.Advance(0.2);
  EXPECT_EQ(s.nav->crowdAgentCount(), 1);
  s.world.NewScene("next");
  EXPECT_EQ(s.nav->crowdAgentCount(), 0);
  s.Ground("Ground", Vec3(0), Vec3(10, 1, 10));
  NavAgent* c = s.Agent("C", Vec3(-3, 0, 0));
  EXPECT_TRUE(c->SetDestination(Vec3(3, 0, 0)));
  EXPECT_TRUE(s.RunUntil(5, [&] { return Flat(Pos(c), Vec3(3, 0, 0)) < 0.1f; }));
}

TEST(NavAgent, DisabledAgentDoesNotMove) {
  WallScene s;
  NavAgent* a = s.Agent("A", s.start);
  ASSERT_TRUE(a->SetDestination(s.goal));
  s.world.Advance(0.3);
  a->SetEnabled(false);
  Vec3 parked = Pos(a);
  s.world.Advance(1.0);
  EXPECT_LT(Distance(Pos(a), parked), 1e-5f);
  EXPECT_EQ(glm::length(a->velocity()), 0.0f);
  a->SetEnabled(true);
  EXPECT_TRUE(s.RunUntil(15, [&] { return Flat(Pos(a), s.goal) < 0.15f; }));
}

TEST(NavMesh, ABridgeShownLaterJoinsTwoShores) {
  NavScene s;
  s.Ground("West", Vec3(-6, 0, 0), Vec3(8, 1, 8));
  s.Ground("East", Vec3(6, 0, 0), Vec3(8, 1, 8));
  GameObject* bridge = s.Ground("Bridge", Vec3(0, 0, 0), Vec3(6, 1, 3));
  bridge->SetActive(false);
  NavAgent* a = s.Agent("Walker", Vec3(-6, 0, 0));
  ASSERT_TRUE(a->SetDestination(Vec3(6, 0, 0))) << "an unreachable goal still gives the nearest reachable place";
  s.world.Advance(4.0);
  EXPECT_LT(Pos(a).x, -1.5f) << "no way across without the bridge";

  bridge->SetActive(true);
  EXPECT_TRUE(s.RunUntil(10, [&] { return Flat(Pos(a), Vec3(6, 0, 0)) < 0.15f; }))
      << "ended at " << Pos(a).x << "," << Pos(a).z;
}

TEST(NavMesh, IsCachedByGeometryAndObstacleTopsAreNotWalkable) {
  NavMeshSystem::ClearCache();
  NavScene s;
  s.Ground("Ground", Vec3(0), Vec3(20, 1, 20));
  GameObject* rock = s.Wall(Vec3(0, 1, 0), Vec3(6, 2, 6));
  ASSERT_TRUE(s.nav->Rebuild());
  EXPECT_FALSE(s.nav->lastBuildFromCache());
  EXPECT_GT(s.nav->polygonCount(), 0);
  uint64_t first = s.nav->geometryHash();
  ASSERT_TRUE(s.nav->Rebuild());
  EXPECT_TRUE(s.nav->lastBuildFromCache());
  EXPECT_EQ(s.nav->geometryHash(), first);

  Vec3 hit;
  EXPECT_FALSE(s.nav->SamplePosition(Vec3(0, 2, 0), 0.5f, hit)) << "the rock's top is not ground";
  EXPECT_TRUE(s.nav->SamplePosition(Vec3(8, 0.2f, 8), 0.5f, hit));

  // An agent sent onto the rock stops at its foot.
  NavAgent* a = s.Agent("Walker", Vec3(-8, 0, 0));
  ASSERT_TRUE(a->SetDestination(Vec3(0, 2, 0)));
  s.world.Advance(6.0);
  EXPECT_LT(Pos(a).y, 0.3f);
  EXPECT_GT(std::max(std::abs(Pos(a).x), std::abs(Pos(a).z)), 3.0f);

  // Moving the rock changes the geometry: a fresh build, taken once the rock is still.
  rock->transform().SetPosition(Vec3(5, 1, 5));
  s.world.Advance(0.5);
  EXPECT_NE(s.nav->geometryHash(), first);
  EXPECT_FALSE(s.nav->lastBuildFromCache());
  EXPECT_TRUE(s.nav->SamplePosition(Vec3(0, 0.2f, 0), 0.5f, hit));
}

TEST(NavMesh, NoGroundMeansAgentsStandStill) {
  NavScene s;
  NavAgent* a = s.Agent("Walker", Vec3(1, 0, 1));
  EXPECT_FALSE(a->SetDestination(Vec3(5, 0, 5)));
  s.world.Advance(0.5);
  EXPECT_EQ(Pos(a), Vec3(1, 0, 1));
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->Warp(Vec3(3, 0, 3)));
}

// A crowd stepped on the worker takes exactly the inline crowd's steps, each shown one frame later,
// and two runs of it are the same to the last bit: headless runs still repeat.
TEST(NavMesh, CrowdOnTheWorkerRepeatsTheInlineStepsExactly) {
  auto run = [](bool onWorker) {
    WallScene s;
    s.nav->crowdOnWorker = onWorker;
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 24; ++i) {
      float z = -6.0f + static_cast<float>(i % 12);
      NavAgent* a = s.Agent("Walker", Vec3(i < 12 ? -8.0f : 8.0f, 0, z));
      a->SetDestination(Vec3(i < 12 ? 8.0f : -8.0f, 0, -z));  // paths cross around the wall
      agents.push_back(a);
    }
    std::vector<std::vector<Vec3>> frames;
    for (int f = 0; f < 240; ++f) {
      s.world.Frame(kFrame);
      if (f == 120) agents[3]->SetDestination(Vec3(0, 0, 9));  // a change of plan mid-run
      std::vector<Vec3> at;
      for (NavAgent* a : agents) at.push_back(Pos(a));
      frames.push_back(at);
    }
    return frames;
  };
  auto inlined = run(false), worker = run(true), again = run(true);
  EXPECT_TRUE(worker == again) << "two runs with the crowd on the worker differ";
  ASSERT_EQ(worker.size(), inlined.size());
  // The re-plan above happens after frame 120's step in both runs, so up to there the worker
  // shows the inline positions a frame late.
  for (size_t f = 1; f <= 120; ++f) EXPECT_TRUE(worker[f] == inlined[f - 1]) << "frame " << f;
  EXPECT_GT(Flat(worker.back()[0], worker.front()[0]), 5.0f) << "the agents did not walk";
}
