// The camera rig runs headless: which virtual camera is live, how the brain blends, and that the
// default follow framing matches the joystick (up walks +x, right walks -z).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"

namespace tw {
namespace {

constexpr float kDt = 1.0f / 120.0f;

struct Rig {
  World world;
  GameObject* target = world.CreateObject("Target");
  GameObject* main = world.CreateObject("Main Camera");
  Camera* cam = main->AddComponent<Camera>();
  CameraBrain* brain = main->AddComponent<CameraBrain>();

  VirtualCamera* AddVcam(const char* name, int priority, Vec3 at) {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition(at);
    auto* v = g->AddComponent<VirtualCamera>();
    v->priority = priority;
    return v;
  }
  Vec3 CamPos() const { return main->transform().position(); }
};

TEST(CameraRig, HighestPriorityActiveCameraIsLiveTiesGoToTheLastEnabled) {
  Rig r;
  auto* a = r.AddVcam("A", 10, {0, 0, 0});
  auto* b = r.AddVcam("B", 20, {5, 0, 0});
  r.brain->defaultBlend = 0;
  r.world.Advance(0.05);
  EXPECT_EQ(r.brain->ActiveCamera(), b);
  EXPECT_EQ(r.CamPos(), Vec3(5, 0, 0));

  b->gameObject()->SetActive(false);  // falls back to the next one
  r.world.Advance(0.05);
  EXPECT_EQ(r.brain->ActiveCamera(), a);
  EXPECT_EQ(r.CamPos(), Vec3(0, 0, 0));

  auto* c = r.AddVcam("C", 10, {0, 7, 0});  // same priority as A, enabled later
  r.world.Advance(0.05);
  EXPECT_EQ(r.brain->ActiveCamera(), c);
  a->SetEnabled(false);
  a->SetEnabled(true);  // re-enabling makes A the newest of the tie
  r.world.Advance(0.05);
  EXPECT_EQ(r.brain->ActiveCamera(), a);
}

TEST(CameraRig, FirstFrameCutsThenChangesBlendOverTheBlendTime) {
  Rig r;
  auto* a = r.AddVcam("A", 10, {0, 0, 0});
  a->fieldOfView = 40;
  r.world.Frame(kDt);
  EXPECT_EQ(r.CamPos(), Vec3(0, 0, 0));  // no blend from nowhere
  EXPECT_FLOAT_EQ(r.cam->fieldOfView, 40);

  auto* b = r.AddVcam("B", 20, {10, 0, 0});
  b->fieldOfView = 80;
  r.brain->defaultBlend = 0.5f;
  r.world.Advance(0.25);
  EXPECT_TRUE(r.brain->IsBlending());
  EXPECT_EQ(r.brain->ActiveCamera(), b);
  // Ease in and out: half way in time is half way in space.
  EXPECT_NEAR(r.CamPos().x, 5, 0.3);
  EXPECT_NEAR(r.cam->fieldOfView, 60, 2);
  r.world.Advance(0.3);
  EXPECT_FALSE(r.brain->IsBlending());
  EXPECT_EQ(r.CamPos(), Vec3(10, 0, 0));
  EXPECT_FLOAT_EQ(r.cam->fieldOfView, 80);

  // A blend interrupted by a switch back starts from where the view is, with no jump.
  b->priority = 0;
  r.world.Advance(0.2);
  float mid = r.CamPos().x;
  EXPECT_GT(mid, 0.5f);
  EXPECT_LT(mid, 9.5f);
  b->priority = 20;
  r.world.Frame(kDt);
  EXPECT_NEAR(r.CamPos().x, mid, 0.5f);
}

TEST(CameraRig, DefaultFollowFramingMatchesTheJoystick) {
  Rig r;
  auto* v = r.AddVcam("Follow", 10, {0, 0, 0});
  v->follow = &r.target->transform();
  v->lookAt = &r.target->transform();
  v->damping = 0;
  r.world.Frame(kDt);
  Vec2 screen(540, 960);
  Vec3 p = r.target->transform().position();
  Vec3 here = r.cam->WorldToScreenPoint(p, screen);
  ASSERT_GT(here.z, 0) << "the target is in front of the camera";
  Vec3 cam = r.CamPos();
  EXPECT_LT(cam.x, p.x) << "the camera stands behind the player on -x";
  EXPECT_GT(cam.y, p.y + 3) << "and raised";
  // Joystick up walks +x: up the screen. Joystick right walks -z: to the right.
  Vec3 up = r.cam->WorldToScreenPoint(p + Vec3(2, 0, 0), screen);
  Vec3 right = r.cam->WorldToScreenPoint(p + Vec3(0, 0, -2), screen);
  EXPECT_LT(up.y, here.y - 10);
  EXPECT_NEAR(up.x, here.x, 1);
  EXPECT_GT(right.x, here.x + 10);

  // A screen point's ray comes back through the same world point.
  Vec3 o, d;
  r.cam->ScreenPointToRay(Vec2(right.x, right.y), screen, o, d);
  Vec3 hit = o + d * glm::dot((p + Vec3(0, 0, -2)) - o, d);
  EXPECT_NEAR(glm::distance(hit, p + Vec3(0, 0, -2)), 0, 0.05);
}

TEST(CameraRig, DampingEasesTowardsAMovedTargetAndSnapJumps) {
  Rig r;
  auto* v = r.AddVcam("Follow", 10, {0, 0, 0});
  v->follow = &r.target->transform();
  v->followOffset = Vec3(-8, 12, 0);
  v->damping = 0.2f;
  r.world.Frame(kDt);
  EXPECT_EQ(r.CamPos(), Vec3(-8, 12, 0));
  r.target->transform().SetPosition({10, 0, 0});
  r.world.Frame(kDt);
  float after1 = r.CamPos().x;
  EXPECT_GT(after1, -8.0f);
  EXPECT_LT(after1, 0.0f) << "one frame covers only part of the way";
  r.world.Advance(2.0);
  EXPECT_NEAR(r.CamPos().x, 2, 0.01);

  r.target->transform().SetPosition({50, 0, 0});  // a teleport
  v->Snap();
  r.world.Frame(kDt);
  EXPECT_EQ(r.CamPos(), Vec3(42, 12, 0));
}

// A state-driven camera hands its blend time to the brain a search of the scene finds first (an
// active one), however the brains come and go.
TEST(CameraRig, StateDrivenBlendGoesToTheFirstActiveBrain) {
  Rig r;
  auto* sdc = r.world.CreateObject("Rig")->AddComponent<StateDrivenCamera>();
  sdc->defaultBlend = 0.7f;
  r.world.Frame(kDt);
  EXPECT_FLOAT_EQ(r.brain->defaultBlend, 0.7f);
  CameraBrain* other = nullptr;
  struct Case {
    const char* change;
    std::function<void()> act;
    std::function<CameraBrain*()> expected;  // the brain that takes the next blend, if any
  };
  const std::vector<Case> cases = {
      {"the brain's camera hidden", [&] { r.main->SetActive(false); }, [] { return nullptr; }},
      {"shown again", [&] { r.main->SetActive(true); }, [&] { return r.brain; }},
      {"a second brain after it", [&] {
         other = r.world.CreateObject("Second Camera")->AddComponent<CameraBrain>();
       }, [&] { return r.brain; }},
      {"the first one destroyed", [&] {
         r.world.DestroyImmediate(r.main);
         r.main = nullptr;
         r.brain = nullptr;
       }, [&] { return other; }},
      {"the second one hidden", [&] { other->gameObject()->SetActive(false); }, [] { return nullptr; }},
  };
  float blend = 0.7f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    k.act();
    blend += 0.1f;
    sdc->defaultBlend = blend;
    for (CameraBrain* b : {r.brain, other})
      if (b) b->defaultBlend = 0;
    r.world.Frame(kDt);
    CameraBrain* want = k.expected();
    for (CameraBrain* b : {r.brain, other}) {
      if (!b) continue;
      EXPECT_FLOAT_EQ(b->defaultBlend, b == want ? blend : 0.0f) << (b == r.brain ? "first" : "second");
    }
  }
}

TEST(RenderContent, PrimitivesReadFromContentAndBadValuesAreNamed) {
  ContentDB db;
  db.AddScene("Ok", Json::parse(R"({"objects": [{"name": "Log", "components": [
      {"type": "MeshRenderer", "shape": "capsule", "radius": 0.5, "height": 3, "color": "#ff0000",
       "castShadows": false}]}]})"));
  World w;
  db.LoadScene(w, "Ok");
  auto* mr = w.Find("Log")->GetComponent<MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(mr->shape, PrimitiveShape::capsule);
  EXPECT_EQ(mr->Extents(), Vec3(1, 3, 1));
  EXPECT_EQ(mr->color, Color(1, 0, 0, 1));
  EXPECT_FALSE(mr->castShadows);

  struct Case {
    const char* fields;
    const char* expected;
  } cases[] = {
      {R"("shape": "pyramid")", "one of box, cylinder, cone, sphere, capsule, plane, ring"},
      {R"("size": [1, -2, 1])", "sizes of 0 or more"},
      {R"("innerRadius": 1.5)", "fraction of the outer radius"},
      {R"("colour": "#ffffff")", "colour"},
  };
  for (auto& c : cases) {
    ContentDB bad;
    bad.AddScene("Bad", Json::parse(std::string(R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer", )") +
                                    c.fields + "}]}]}"));
    World bw;
    try {
      bad.LoadScene(bw, "Bad");
      ADD_FAILURE() << c.fields << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tw
