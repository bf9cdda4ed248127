#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/OcclusionFader.h"
#include "engine/render/components/OrbitMotion.h"

using namespace tw;

namespace {

// A camera at (-10, 5, 0) keeps a target at the origin in sight; things stand around the line.
class Occlusion : public ::testing::Test {
 protected:
  // The target's capsule is 2 high and raised by 1, so it stands on y = 0 with its middle at y =
  // 1. The line from the camera at y = 5 down to that middle drops 0.4 per unit of x, which is
  // what the placements in the tests rely on.
  void SetUp() override {
    GameObject* cam = world.CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transformPtr()->SetPosition({-10, 5, 0});
    target = world.CreateObject("Target");
    Shape(target, PrimitiveShape::capsule, {0.8f, 2, 0.8f})->offset = {0, 1, 0};
    fader = cam->AddComponent<OcclusionFader>();
    fader->target = target->transformPtr();
  }
  MeshRenderer* Shape(GameObject* g, PrimitiveShape s, Vec3 size) {
    auto* mr = g->AddComponent<MeshRenderer>();
    mr->shape = s;
    mr->size = size;
    return mr;
  }
  // The position is set in world space after parenting, so it means the same with or without a
  // parent.
  MeshRenderer* Thing(const std::string& name, Vec3 at, Vec3 size, GameObject* parent = nullptr,
                      PrimitiveShape s = PrimitiveShape::box) {
    GameObject* g = world.CreateObject(name, parent ? parent->transformPtr() : nullptr);
    g->transformPtr()->SetPosition(at);
    return Shape(g, s, size);
  }
  World world;
  GameObject* target = nullptr;
  OcclusionFader* fader = nullptr;
};

// At x = -5 the line is at y = 3. The wall reaches from -0.5 to 3.5 and blocks it; the roof starts
// at 4.75 and does not, but fades with the compact house it belongs to. The town's huts are about
// 30 apart, so there the blocking hut fades alone.
TEST_F(Occlusion, WhatStandsInTheLineOfSightFadesAsOneThingAndNothingElse) {
  GameObject* house = world.CreateObject("House");
  MeshRenderer* wall = Thing("Wall", {-5, 1.5f, 0}, {1, 4, 4}, house);
  MeshRenderer* roof = Thing("Roof", {-5, 5.5f, 0}, {3, 1.5f, 5}, house, PrimitiveShape::cone);
  GameObject* town = world.CreateObject("Town");
  MeshRenderer* hut = Thing("Hut", {-3, 1, 0.2f}, {1, 2, 1}, town);
  MeshRenderer* farHut = Thing("FarHut", {-3, 1, 30}, {1, 2, 1}, town);
  struct Case {
    const char* what;
    MeshRenderer* mr;
    bool fades;
  } cases[] = {
      {"the wall across the line", wall, true},
      {"the roof of the same house, off the line", roof, true},
      {"a hut on the line inside a spread-out group", hut, true},
      {"that group's far hut", farHut, false},
      {"a box beside the line", Thing("Aside", {-5, 1, 6}, {1, 2, 1}), false},
      {"a box behind the target", Thing("Behind", {3, 1, 0}, {1, 2, 1}), false},
      {"the ground under it all", Thing("Ground", {0, -1, 0}, {90, 2, 70}), false},
      {"a pebble flying through the line", Thing("Pebble", {-6, 3, 0}, {0.2f, 0.2f, 0.2f}), false},
      {"the target itself", target->GetComponent<MeshRenderer>(), false},
  };
  // Long enough for a fade to have begun but not finished, which tells a smooth change from a
  // jump.
  world.Advance(0.1);
  for (auto& c : cases) {
    if (c.fades) {
      EXPECT_LT(c.mr->fade, 0.9f) << c.what << ": starts fading at once";
      EXPECT_GT(c.mr->fade, 0.35f) << c.what << ": and does not jump";
    } else {
      // Compared exactly: a renderer that is not in the way must keep a fade of 1, not merely come
      // close.
      EXPECT_EQ(c.mr->fade, 1.0f) << c.what;
    }
  }
  world.Advance(0.5);
  for (auto& c : cases) EXPECT_NEAR(c.mr->fade, c.fades ? fader->fadedAlpha : 1.0f, 1e-4f) << c.what;

  // Out of the way again: back to solid, smoothly.
  house->transformPtr()->SetPosition({0, 0, 20});
  world.Advance(0.1);
  EXPECT_GT(wall->fade, 0.35f);
  EXPECT_LT(wall->fade, 1.0f);
  world.Advance(0.5);
  EXPECT_EQ(wall->fade, 1.0f);
  EXPECT_EQ(roof->fade, 1.0f);
  EXPECT_NEAR(hut->fade, fader->fadedAlpha, 1e-4f);
}

TEST_F(Occlusion, ABlockerDestroyedOrAFaderTurnedOffLeavesNothingHalfFaded) {
  MeshRenderer* wall = Thing("Wall", {-5, 1.5f, 0}, {1, 4, 4});
  // Stands in the line as well, at x = -2 where the line is at y = 1.8, so it is still faded after
  // the wall is gone.
  MeshRenderer* post = Thing("Post", {-2, 1, 0}, {0.6f, 2, 0.6f});
  world.Advance(0.5);
  ASSERT_LT(wall->fade, 1.0f);
  // The wall pointer must not be read after this; the post shows that the fader goes on working.
  world.Destroy(wall->gameObject());
  world.Advance(0.2);  // the fader forgets it without touching freed memory
  EXPECT_LT(post->fade, 1.0f);
  // Switching the fader off restores the fade within the call: no frame runs before the check, and
  // a disabled fader could not finish a gradual return.
  fader->SetEnabled(false);
  EXPECT_EQ(post->fade, 1.0f);
}

// A character moving every frame (a scaled root walking, a turning hip, a part set off below it):
// its part fades while it stands in the line of sight and comes back once it walked away.
TEST_F(Occlusion, AMovingCharacterFadesWhileItStandsInTheLine) {
  GameObject* walker = world.CreateObject("Walker");
  walker->transformPtr()->SetLocalScale({2, 2, 2});
  GameObject* hip = world.CreateObject("Hip", walker->transformPtr());
  hip->transformPtr()->SetLocalPosition({0, 1, 0});
  GameObject* chest = world.CreateObject("Chest", hip->transformPtr());
  chest->transformPtr()->SetLocalPosition({0, 0.5f, 0});
  // The root's scale of 2 applies to the whole chain: the hip is at y = 2, the chest at 3, the
  // offset adds 0.5, and the box is 2 high around 3.5.
  MeshRenderer* body = Shape(chest, PrimitiveShape::box, {0.5f, 1, 0.5f});
  body->offset = {0, 0.25f, 0};  // spans y 2.5 to 4.5 in the world: the line passes y 3 at x -5
  float t = 0;
  // Time t runs on across calls, so the hip's turn continues smoothly from one walk to the next.
  // The small swing in z makes the root move in each frame, even while the walker stays at one
  // place.
  auto walk = [&](float z, double seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 120); ++f) {
      t += 1 / 120.0f;
      walker->transformPtr()->SetPosition({-5, 0, z + 0.01f * std::sin(t * 7)});
      hip->transformPtr()->SetLocalRotation(glm::angleAxis(t, Vec3(0, 1, 0)));
      world.Frame(1 / 120.0f);
    }
  };
  walk(8, 0.2);
  EXPECT_EQ(body->fade, 1.0f) << "off the line";
  // The scaled box reaches at least 0.5 from its axis at any turn, so with the axis about 0.3 off
  // the line it blocks at each angle.
  walk(0.3f, 0.5);
  EXPECT_NEAR(body->fade, fader->fadedAlpha, 1e-4f) << "in the line";
  walk(8, 0.5);
  EXPECT_EQ(body->fade, 1.0f) << "walked away";
}

// A character walking under a still parent (a spawner) keeps going further from it, then turns
// into the line of sight: its arm fades there, and after it walked away.
TEST_F(Occlusion, ACharacterWalkingUnderAStillParentFadesInTheLine) {
  GameObject* spawner = world.CreateObject("Spawner");
  spawner->transformPtr()->SetPosition({0, 0, 10});
  GameObject* walker = world.CreateObject("Walker", spawner->transformPtr());
  GameObject* arm = world.CreateObject("Arm", walker->transformPtr());
  arm->transformPtr()->SetLocalPosition({0, 2.5f, 0});
  MeshRenderer* sleeve = Shape(arm, PrimitiveShape::box, {0.5f, 1, 0.5f});
  auto walkTo = [&](Vec3 goal, double seconds) {
    Vec3 from = walker->transformPtr()->position();
    int frames = static_cast<int>(seconds * 120);
    for (int f = 1; f <= frames; ++f) {
      walker->transformPtr()->SetPosition(glm::mix(from, goal, float(f) / frames));
      arm->transformPtr()->SetLocalRotation(glm::angleAxis(0.01f * f, Vec3(1, 0, 0)));
      world.Frame(1 / 120.0f);
    }
  };
  walkTo({-5, 0, 40}, 0.5);
  EXPECT_EQ(sleeve->fade, 1.0f) << "far off the line";
  walkTo({-5, 0, 0}, 0.3);
  world.Advance(0.4);
  EXPECT_NEAR(sleeve->fade, fader->fadedAlpha, 1e-4f) << "in the line";
  walkTo({-5, 0, 12}, 0.1);
  world.Advance(0.5);
  EXPECT_EQ(sleeve->fade, 1.0f) << "walked away";
}

// Things the fader has already seen standing aside, idle for a while, then brought into the line:
// each one fades the frame it gets there, however it got there.
TEST_F(Occlusion, WhatComesIntoTheLineAfterStandingIdleFades) {
  GameObject* cart = world.CreateObject("Cart");
  cart->transformPtr()->SetPosition({-5, 0, 30});
  MeshRenderer* load = Thing("Load", {-5, 2.5f, 30}, {1, 1, 1}, cart);
  MeshRenderer* strider = Thing("Strider", {-5, 2.5f, -25}, {1, 1, 1});
  MeshRenderer* post = Thing("Post", {-5, 0, 0}, {0.6f, 1, 0.6f});  // under the line, too short to reach it
  MeshRenderer* far = Thing("Far", {200, 2.5f, 200}, {1, 1, 1});
  GameObject* shelf = world.CreateObject("Shelf");
  GameObject* ledge = world.CreateObject("Ledge", shelf->transformPtr());
  MeshRenderer* pot = Thing("Pot", {-5, 2.5f, -30}, {1, 1, 1}, ledge);
  world.Advance(2.0);  // long enough to count as standing still
  for (MeshRenderer* m : {load, strider, post, far, pot}) ASSERT_EQ(m->fade, 1.0f) << m->gameObject()->name;
  struct Case {
    const char* what;
    MeshRenderer* mr;
    std::function<void()> bring;
  } cases[] = {
      {"carried by its parent", load, [&] { cart->transformPtr()->SetPosition({-5, 0, 0}); }},
      {"walked there itself", strider, [&] { strider->transform()->SetPosition({-4, 2.8f, 0}); }},
      {"grown by name until it reaches the line",
       post, [&] { EXPECT_TRUE(WriteField(*post, "size", Json::array({0.6f, 8, 0.6f}))); }},
      {"from far outside everything else", far, [&] { far->transform()->SetPosition({-6, 3.3f, 0}); }},
      {"two parents up, set off by its own position below them", pot, [&] {
         shelf->transformPtr()->SetPosition({0, 0, 30});
         pot->transform()->SetLocalPosition({-7, 3.5f, -30});
       }},
  };
  for (auto& c : cases) {
    c.bring();
    world.Advance(1 / 60.0);
    EXPECT_LT(c.mr->fade, 1.0f) << c.what;
  }
}

// What is still, moving or just moved when it is destroyed, or gains a shape later, leaves the
// fader nothing dangling (the sanitizers watch) and the rest keeps fading as it should.
TEST_F(Occlusion, ThingsDestroyedOrAddedWhateverTheirStateLeaveTheRestFading) {
  MeshRenderer* wall = Thing("Wall", {-5, 1.5f, 0}, {1, 4, 4});
  MeshRenderer* still = Thing("Still", {-5, 1, 20}, {1, 2, 1});
  MeshRenderer* nudged = Thing("Nudged", {-5, 1, 22}, {1, 2, 1});
  MeshRenderer* walker = Thing("Walker", {-5, 1, 24}, {1, 2, 1});
  GameObject* crate = world.CreateObject("Crate");
  crate->transformPtr()->SetPosition({-3, 1, 0});
  world.Advance(2.0);
  ASSERT_NEAR(wall->fade, fader->fadedAlpha, 1e-4f);
  for (int f = 0; f < 20; ++f) {
    walker->transform()->SetPosition({-5, 1, 24.0f + 0.1f * f});
    world.Frame(1 / 120.0f);
  }
  nudged->transform()->SetPosition({-5, 1, 23});
  world.DestroyImmediate(nudged->gameObject());
  world.Destroy(still->gameObject());
  world.Destroy(walker->gameObject());
  MeshRenderer* late = Shape(crate, PrimitiveShape::box, {1, 2, 1});
  world.Advance(0.5);
  EXPECT_NEAR(wall->fade, fader->fadedAlpha, 1e-4f);
  EXPECT_NEAR(late->fade, fader->fadedAlpha, 1e-4f) << "a shape added to an object standing in the line";
}

TEST(Orbit, CirclesTheCentreAtItsRadiusAndHeightLookingAtIt) {
  World world;
  GameObject* g = world.CreateObject("Cam");
  auto* orbit = g->AddComponent<OrbitMotion>();
  orbit->centre = {5, 0, -3};
  orbit->radius = 20;
  orbit->height = 10;
  orbit->degreesPerSecond = 90;
  orbit->startAngle = 0;
  // Puts the camera at its start angle at once, so the starting position can be read before a
  // frame has run.
  orbit->Place();
  Vec3 start = g->transformPtr()->position();
  world.Advance(1.0);
  Vec3 p = g->transformPtr()->position();
  EXPECT_NEAR(glm::length(Vec2(p.x - 5, p.z + 3)), 20, 1e-3f);
  EXPECT_NEAR(p.y, 10, 1e-4f);
  // After 1 s at 90 degrees per second the flat radii are perpendicular and their dot product is
  // 0. With both 20 long, the tolerance of 0.5 out of 400 allows less than a tenth of a degree.
  EXPECT_NEAR(glm::dot(Vec2(p.x - 5, p.z + 3), Vec2(start.x - 5, start.z + 3)), 0, 0.5f) << "a quarter turn";
  Vec3 towards = glm::normalize(Vec3(5, 0, -3) - p);
  // Both vectors have length 1, so a dot product of 1 means the camera faces the centre, including
  // the downward tilt from its height of 10.
  EXPECT_NEAR(glm::dot(g->transformPtr()->forward(), towards), 1, 1e-4f);
}

}  // namespace
