/*
 * Exercises easing curves and tweens by stepping simulated time and comparing transforms, captured
 * values and callback counts with results worked out by hand. A Tweens call starts an animation
 * and returns a handle; the TweenSystem added to the World then moves it along as Frame or Advance
 * steps time. Options such as SetEase, SetRelative and SetDelay are chained straight after
 * creation, before time moves. Many setters and callbacks capture locals by reference, so those
 * tweens must be finished or killed before the locals go out of scope. Where a test checks a value
 * partway through, it often sets a linear ease so that elapsed time maps straight to distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

using namespace tw;

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-3f, const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Same orientation (q and -q are the same rotation).
void ExpectRot(const Quat& got, const Quat& want, float tol = 1e-3f, const std::string& what = "") {
  EXPECT_NEAR(std::fabs(glm::dot(got, want)), 1.0f, tol) << what;
}

// Turns the local +Z axis by the rotation and measures its angle in the XZ plane. The result lies
// between -180 and 180, so a turn of 270 reads as -90 and full turns vanish; callers that count
// turns have to unwrap it.
float Yaw(const Transform* t) {
  Vec3 f = t->localRotation() * Vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}

class TweenTest : public ::testing::Test {
 protected:
  // Tweens are moved by this system, so it has to be in the World before a test starts one.
  TweenTest() { w.AddSystem<TweenSystem>(); }
  Transform* Make(const std::string& name, Transform* parent = nullptr) {
    return w.CreateObject(name, parent)->transformPtr();
  }
  // The fixed seed makes random draws repeat from run to run.
  World w{7};
};

}  // namespace

// ---------------------------------------------------------------- easing

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndIsContinuousThere) {
  // Walking the enum's own name table means a newly listed curve is tested without touching this
  // loop.
  for (auto& e : EnumNames<Ease>::entries()) {
    SCOPED_TRACE(e.name);
    // The ends are compared exactly, not within a tolerance, because a finished tween must land on
    // its end value. Inputs outside 0 to 1 must give the same results as the nearest end.
    EXPECT_EQ(Evaluate(e.value, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(e.value, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(e.value, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(e.value, 2.0f), 1.0f);
    // Just inside the ends the curve must already be close to the end value, which catches a
    // formula that jumps there. The tolerance has to be this wide for steep curves: OutCirc at
    // 1e-5 is sqrt(1 - (1 - 1e-5)^2), about 0.0045.
    EXPECT_NEAR(Evaluate(e.value, 1e-5f), 0.0f, 0.01f);
    EXPECT_NEAR(Evaluate(e.value, 1 - 1e-5f), 1.0f, 0.01f);
    Ease back;
    ASSERT_TRUE(EaseFromName(e.name, back));
    EXPECT_EQ(back, e.value);
    EXPECT_STREQ(EaseName(e.value), e.name);
  }
  Ease unused;
  // A name missing its last letter must be refused, so a prefix match is not enough.
  EXPECT_FALSE(EaseFromName("OutBounc", unused));
}

TEST(Ease, KnownValuesInBetween) {
  struct Case {
    Ease e;
    float t, want;
  };
  // In and Out curves mirror each other, so their values at 0.5 add up to 1: InBounce 0.234375 and
  // OutBounce 0.765625. The Back and Elastic rows leave the 0 to 1 range on purpose, so Evaluate
  // may clamp its input but not its result. Flash is sampled at sevenths because it peaks at 1/7
  // and is back at 0 at 2/7.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},     {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},    {Ease::InSine, 0.5f, 0.292893f},
      {Ease::OutSine, 0.5f, 0.707107f},    {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},     {Ease::InCirc, 0.5f, 0.133975f},
      {Ease::OutCirc, 0.5f, 0.866025f},    {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::OutElastic, 0.5f, 1.015625f}, {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::OutBounce, 0.5f, 0.765625f},  {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutCubic, 0.75f, 0.9375f},  {Ease::Flash, 1 / 7.0f, 1.0f},
      {Ease::Flash, 2 / 7.0f, 0.0f},       {Ease::InFlash, 2 / 7.0f, 2 / 3.0f},
      {Ease::OutFlash, 2 / 7.0f, 0.0f},    {Ease::OutFlash, 6 / 7.0f, 2 / 3.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.e, c.t), c.want, 1e-4f) << EaseName(c.e) << " at " << c.t;
  // The symmetric in-out curves pass the middle at one half.
  for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
                 Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce})
    EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-5f) << EaseName(e);
}

// ---------------------------------------------------------------- kinds

TEST_F(TweenTest, EachKindLandsOnItsEndValue) {
  // Stands in for values that live outside a Transform. The Color and Float rows capture it by
  // reference, so it is declared before the table and outlives the tweens.
  struct Values {
    tw::Color color{0, 0, 0, 1};
    float fill = 0;
  } v;
  struct Case {
    const char* name;
    std::function<void(Transform*)> start;
    std::function<void(Transform*)> check;
    bool restsAtEnd = false;  // paths stay alive to be played back
  };
  const Case cases[] = {
      {"Move", [](Transform* t) { Tweens::Move(t, {1, 2, 3}, 0.5f); },
       [](Transform* t) { ExpectVec(t->position(), {1, 2, 3}); }},
      {"LocalMove", [](Transform* t) { Tweens::LocalMove(t, {1, 2, 3}, 0.5f); },
       [](Transform* t) { ExpectVec(t->localPosition(), {1, 2, 3}); }},
      {"MoveY keeps x and z", [](Transform* t) { Tweens::MoveY(t, 9, 0.5f); },
       [](Transform* t) { ExpectVec(t->position(), {11, 9, 3}); }},
      {"LocalMoveX", [](Transform* t) { Tweens::LocalMoveX(t, -4, 0.5f); },
       [](Transform* t) { ExpectVec(t->localPosition(), {-4, 2, 3}); }},
      {"LocalMoveZ", [](Transform* t) { Tweens::LocalMoveZ(t, 7, 0.5f); },
       [](Transform* t) { ExpectVec(t->localPosition(), {1, 2, 7}); }},
      {"Jump", [](Transform* t) { Tweens::Jump(t, {5, 0, 5}, 3, 2, 0.5f); },
       [](Transform* t) { ExpectVec(t->position(), {5, 0, 5}); }},
      {"LocalJump", [](Transform* t) { Tweens::LocalJump(t, {5, 1, 5}, 3, 1, 0.5f); },
       [](Transform* t) { ExpectVec(t->localPosition(), {5, 1, 5}); }},
      {"Scale", [](Transform* t) { Tweens::Scale(t, 2.5f, 0.5f); },
       [](Transform* t) { ExpectVec(t->localScale(), Vec3(2.5f)); }},
      {"Rotate (world)", [](Transform* t) { Tweens::Rotate(t, {0, 90, 0}, 0.5f); },
       [](Transform* t) { ExpectRot(t->rotation(), EulerDegrees({0, 90, 0})); }},
      {"LocalRotate", [](Transform* t) { Tweens::LocalRotate(t, {30, 0, 0}, 0.5f); },
       [](Transform* t) { ExpectRot(t->localRotation(), EulerDegrees({30, 0, 0})); }},
      {"Path", [](Transform* t) { Tweens::Path(t, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, 0.5f); },
       [](Transform* t) { ExpectVec(t->position(), {4, 0, 4}); }, true},
      {"CatmullRom path", [](Transform* t) { Tweens::Path(t, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, 0.5f, PathType::CatmullRom); },
       [](Transform* t) { ExpectVec(t->position(), {4, 0, 4}); }, true},
      {"Color",
       [&v](Transform* t) {
         // The getter supplies the start colour and the setter receives the blended ones. The
         // transform is passed just as the tween's target, which is what lets IsTweening(t) find
         // it.
         Tweens::Color(t, [&v] { return v.color; }, [&v](const tw::Color& c) { v.color = c; }, {1, 0.5f, 0, 0}, 0.5f);
       },
       [&v](Transform*) {
         EXPECT_NEAR(v.color.r, 1, 1e-4f);
         EXPECT_NEAR(v.color.g, 0.5f, 1e-4f);
         EXPECT_NEAR(v.color.a, 0, 1e-4f);
       }},
      {"Float",
       [&v](Transform* t) { Tweens::Float(t, [&v] { return v.fill; }, [&v](float f) { v.fill = f; }, 1, 0.5f); },
       [&v](Transform*) { EXPECT_FLOAT_EQ(v.fill, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A moved, turned parent tells world values from local ones.
    Transform* parent = Make(std::string("parent ") + c.name);
    // With this parent, local (1, 2, 3) is about (12.83, 2, 1.41) in world space, so a tween that
    // mixes up the two spaces misses its expected value.
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(EulerDegrees({0, 45, 0}));
    Transform* t = Make(c.name, parent);
    t->SetLocalPosition({1, 2, 3});
    // MoveY must leave world x and z alone, so this row starts from a round world position. Its
    // check can then expect exactly 11 and 3 beside the new height of 9.
    if (std::string(c.name) == "MoveY keeps x and z") t->SetPosition({11, 2, 3});
    c.start(t);
    EXPECT_TRUE(Tweens::IsTweening(t));
    // This is half of the 0.5 s duration; the 0.3 s step below goes past the end, to 0.55 s, so
    // landing must not overshoot.
    w.Advance(0.25);
    EXPECT_TRUE(Tweens::IsTweening(t));
    w.Advance(0.3);
    c.check(t);
    EXPECT_EQ(Tweens::IsTweening(t), c.restsAtEnd);
  }
}

TEST_F(TweenTest, JumpRisesByItsPowerOncePerHop) {
  Transform* t = Make("piece");
  // The linear ease makes the hops equally long. At 0.2 s a sixth of the 1.2 s has passed, so x is
  // 6 / 6 = 1 while y is at the full power of 2.
  Tweens::Jump(t, {6, 0, 0}, 2, 3, 1.2f).SetEase(Ease::Linear);
  // Each hop lasts 0.4 s and peaks halfway.
  w.Advance(0.2);
  ExpectVec(t->position(), {1, 2, 0}, 0.05f, "first peak");
  w.Advance(0.2);
  ExpectVec(t->position(), {2, 0, 0}, 0.05f, "first landing");
  w.Advance(0.4);
  ExpectVec(t->position(), {4, 0, 0}, 0.05f, "second landing");
}

// ---------------------------------------------------------------- timing options

TEST_F(TweenTest, LoopsRestartYoyoIncremental) {
  struct Case {
    LoopType type;
    int loops;
    Ease ease;
    double at;
    float wantX;
    bool wantActive;
  };
  // A loop lasts one second and covers 10 units. At 1.5 s Restart is halfway through its second
  // pass, at 5, while Incremental adds that half to the finished first loop, giving 15. An even
  // count of Yoyo loops ends back at 0 and an odd one at 10. With -1 loops, 4.25 s is four full
  // legs plus a quarter of a forward one, hence 2.5.
  const Case cases[] = {
      {LoopType::Restart, 2, Ease::Linear, 1.5, 5, true},
      {LoopType::Restart, 2, Ease::Linear, 2.0, 10, false},
      {LoopType::Yoyo, 2, Ease::Linear, 1.5, 5, true},
      {LoopType::Yoyo, 2, Ease::Linear, 2.0, 0, false},
      {LoopType::Yoyo, 3, Ease::Linear, 3.0, 10, false},
      {LoopType::Yoyo, -1, Ease::Linear, 4.25, 2.5, true},
      // Going back replays the curve in reverse: InQuad at 0.25 of the way back.
      {LoopType::Yoyo, 2, Ease::InQuad, 1.25, 5.625f, true},
      {LoopType::Restart, 2, Ease::InQuad, 1.25, 0.625f, true},
      {LoopType::Incremental, 2, Ease::Linear, 1.5, 15, true},
      {LoopType::Incremental, 2, Ease::Linear, 2.0, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "loop type " << static_cast<int>(c.type) << " x" << c.loops << " at "
                                      << c.at << " ease " << EaseName(c.ease));
    Transform* t = Make("mover");
    int completions = 0;
    // OnComplete belongs to the whole run, not to a single loop, so the count stays 0 until the
    // last loop ends and is then 1.
    TweenHandle h = Tweens::LocalMoveX(t, 10, 1).SetEase(c.ease).SetLoops(c.loops, c.type).OnComplete([&] {
      ++completions;
    });
    w.Advance(c.at);
    EXPECT_NEAR(t->localPosition().x, c.wantX, 2e-3f);
    EXPECT_EQ(h.IsActive(), c.wantActive);
    EXPECT_EQ(completions, c.wantActive ? 0 : 1);
    // Rows that are still active hold a reference to this iteration's completions counter, and the
    // next row's Advance would move them on. Killing the tween here ends it without running that
    // callback.
    h.Kill();
  }
}

TEST_F(TweenTest, RelativeEndsAreOffsetsFromTheStart) {
  Transform* t = Make("r");
  t->SetLocalPosition({2, 3, 4});
  t->SetLocalScale(Vec3(2));
  float value = 5;
  Tweens::LocalMove(t, {1, 0, -1}, 0.5f).SetRelative();
  Tweens::Scale(t, 0.5f, 0.5f).SetRelative();
  Tweens::LocalRotate(t, {0, 90, 0}, 0.5f).SetRelative();
  // A Float tween needs no target: the getter and setter do the work. Its relative end is 5 - 2 =
  // 3, and the scale above likewise ends at 2 + 0.5 = 2.5.
  Tweens::Float(nullptr, [&] { return value; }, [&](float f) { value = f; }, -2, 0.5f).SetRelative();
  w.Advance(0.6);
  ExpectVec(t->localPosition(), {3, 3, 3});
  ExpectVec(t->localScale(), Vec3(2.5f));
  ExpectRot(t->localRotation(), EulerDegrees({0, 90, 0}));
  EXPECT_FLOAT_EQ(value, 3);
}

TEST_F(TweenTest, DelayWaitsAndTakesTheStartValueWhenItStarts) {
  Transform* t = Make("d");
  Tweens::LocalMoveX(t, 10, 1).SetRelative().SetDelay(0.5f).SetEase(Ease::Linear);
  w.Advance(0.25);
  EXPECT_FLOAT_EQ(t->localPosition().x, 0);
  t->SetLocalPosition({100, 0, 0});  // moved by something else during the delay
  // One second has now passed: 0.5 s of delay and half of the move. Starting from 100, the offset
  // of 10 gives 105; a start value read at creation would have given 5 instead.
  w.Advance(0.75);
  EXPECT_NEAR(t->localPosition().x, 105, 1e-2f);
  w.Advance(0.6);
  EXPECT_NEAR(t->localPosition().x, 110, 1e-3f);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTheGameIsPaused) {
  Transform* game = Make("game");
  Transform* ui = Make("ui");
  Tweens::LocalMoveX(game, 1, 0.5f);
  Tweens::LocalMoveX(ui, 1, 0.5f).SetUpdateUnscaled();
  // The time scale is shared beyond this World, so it is put back to 1 at the end. The checks in
  // between use EXPECT, which carries on after a failure, so the reset is still reached.
  Time::timeScale = 0;
  w.Advance(0.6);
  EXPECT_EQ(game->localPosition().x, 0);
  EXPECT_FLOAT_EQ(ui->localPosition().x, 1);
  Time::timeScale = 1;
}

// ---------------------------------------------------------------- punch and shake

TEST_F(TweenTest, PunchSwingsAroundTheStartAndEndsExactlyThere) {
  struct Case {
    const char* name;
    std::function<TweenHandle(Transform*, float elasticity)> punch;
    // Each row subtracts its own resting value: scale rests at 1, y is set to 1 below, and yaw
    // rests at 0. A positive result is therefore on the side of the punch and a negative one is
    // the swing back.
    std::function<float(Transform*)> offset;  // signed deviation along the punch
  };
  const Case cases[] = {
      {"scale", [](Transform* t, float el) { return Tweens::PunchScale(t, Vec3(0.5f), 0.5f, 10, el); },
       [](Transform* t) { return t->localScale().x - 1; }},
      {"position", [](Transform* t, float el) { return Tweens::PunchPosition(t, {0, 2, 0}, 0.5f, 10, el); },
       [](Transform* t) { return t->localPosition().y - 1; }},
      {"rotation", [](Transform* t, float el) { return Tweens::PunchRotation(t, {0, 40, 0}, 0.5f, 10, el); },
       [](Transform* t) { return Yaw(t); }},
  };
  for (const Case& c : cases)
    for (float elasticity : {1.0f, 0.0f}) {
      SCOPED_TRACE(::testing::Message() << c.name << " elasticity " << elasticity);
      Transform* t = Make(c.name);
      t->SetLocalPosition({0, 1, 0});
      bool done = false;
      c.punch(t, elasticity).SetEase(Ease::Linear).OnComplete([&] { done = true; });
      float hi = 0, lo = 0;
      // 59 frames of 1/120 s make about 0.492 s, just short of the 0.5 s duration, so the extremes
      // are gathered while the punch is still running and done must be false.
      for (int i = 0; i < 59; ++i) {
        w.Frame(1 / 120.0f);
        hi = std::max(hi, c.offset(t));
        lo = std::min(lo, c.offset(t));
      }
      EXPECT_FALSE(done);
      EXPECT_GT(hi, 0.0f);
      // With elasticity 1 the value must swing past the start to the other side. With 0 it must
      // stay on the punch side, apart from a small rounding allowance.
      if (elasticity > 0)
        EXPECT_LT(lo, 0.0f);
      else
        EXPECT_GE(lo, -1e-4f);
      w.Advance(0.1);
      EXPECT_TRUE(done);
      // Checking scale, position and rotation in turn also shows that a punch on one of them
      // leaves the other two untouched.
      ExpectVec(t->localScale(), Vec3(1), 1e-5f);
      ExpectVec(t->localPosition(), {0, 1, 0}, 1e-5f);
      ExpectRot(t->localRotation(), Quat(1, 0, 0, 0), 1e-5f);
    }
}

namespace {
// Builds a fresh World for the seed so that no earlier random draws leak into the recording. The
// 70 frames last about 0.58 s, longer than the 0.5 s shake, so the last samples show the resting
// position.
std::vector<Vec3> RecordShake(uint64_t seed) {
  World w(seed);
  w.AddSystem<TweenSystem>();
  Transform* t = w.CreateObject("s")->transformPtr();
  t->SetLocalPosition({3, 3, 3});
  Tweens::ShakePosition(t, 0.5f, 0.4f, 10, 90, true).SetEase(Ease::Linear);
  std::vector<Vec3> out;
  for (int i = 0; i < 70; ++i) {
    w.Frame(1 / 120.0f);
    out.push_back(t->localPosition());
  }
  return out;
}
}  // namespace

TEST(TweenShake, StaysWithinStrengthEndsAtStartAndRepeatsForASeed) {
  std::vector<Vec3> a = RecordShake(11);
  float most = 0;
  for (const Vec3& p : a) most = std::max(most, glm::length(p - Vec3(3)));
  // Rules out a shake that hardly moves, which would pass the upper bound below without proving
  // anything.
  EXPECT_GT(most, 0.05f);
  // The strength limits each axis separately, so the longest possible offset is the diagonal, 0.4
  // * sqrt(3), or about 0.69.
  EXPECT_LE(most, 0.4f * std::sqrt(3.0f) + 1e-4f);
  ExpectVec(a.back(), Vec3(3), 1e-6f, "back at the start");
  // The recordings are compared float for float, so the same seed must give identical positions on
  // each frame, not merely similar ones.
  EXPECT_EQ(RecordShake(11), a);
  EXPECT_NE(RecordShake(12), a);
}

TEST_F(TweenTest, RotationAndScaleShakesEndAtTheStart) {
  Transform* t = Make("tower");
  t->SetLocalRotation(EulerDegrees({0, 30, 0}));
  t->SetLocalScale(Vec3(2));
  bool done = false;
  Tweens::ShakeRotation(t, 0.3f, 20, 6, 90, true);
  Tweens::ShakeScale(t, 0.3f, 0.5f, 6, 90, true).OnComplete([&] { done = true; });
  // Halfway through both 0.3 s shakes the scale must differ from its start; without this check a
  // shake that did nothing would pass the ones at the end.
  w.Advance(0.15);
  EXPECT_GT(glm::length(t->localScale() - Vec3(2)), 1e-3f);
  w.Advance(0.2);
  EXPECT_TRUE(done);
  ExpectRot(t->localRotation(), EulerDegrees({0, 30, 0}), 1e-5f);
  ExpectVec(t->localScale(), Vec3(2), 1e-5f);
}

// ---------------------------------------------------------------- rotation modes

TEST_F(TweenTest, RotationModesSweepTheRightAngle) {
  struct Case {
    const char* name;
    Vec3 euler;
    RotateMode mode;
    bool relative;
    float startYaw, sweep;  // total signed yaw swept
  };
  // Fast looks at the final orientation alone, so 270 becomes a turn of -90 and 720 no turn at
  // all. The other modes keep the full signed angle, however many turns it holds. Start yaws other
  // than 0 show that relative and axis-add sweeps are measured from the current rotation.
  const Case cases[] = {
      {"beyond 360 spins twice", {0, 720, 0}, RotateMode::FastBeyond360, false, 0, 720},
      {"beyond 360 relative", {0, 360, 0}, RotateMode::FastBeyond360, true, 30, 360},
      {"beyond 360 backwards", {0, -450, 0}, RotateMode::FastBeyond360, false, 0, -450},
      {"local axis add", {0, 540, 0}, RotateMode::LocalAxisAdd, false, 10, 540},
      {"world axis add", {0, -360, 0}, RotateMode::WorldAxisAdd, false, 0, -360},
      {"fast takes the short way", {0, 270, 0}, RotateMode::Fast, false, 0, -90},
      {"fast 720 does not turn", {0, 720, 0}, RotateMode::Fast, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform* t = Make(c.name);
    t->SetLocalRotation(EulerDegrees({0, c.startYaw, 0}));
    TweenHandle h = Tweens::LocalRotate(t, c.euler, 1, c.mode).SetEase(Ease::Linear).SetRelative(c.relative);
    float swept = 0, last = Yaw(t);
    // The frame cap turns a tween that does not end into a failed check instead of a hang. A
    // one-second tween needs about 120 of these frames.
    for (int frames = 0; h.IsActive() && frames < 1000; ++frames) {
      w.Frame(1 / 120.0f);
      // The raw difference jumps where Yaw wraps: from 179 to -175 it is -354, which the remainder
      // turns into the true step of 6. The fastest row turns 720 / 120 = 6 degrees a frame, far
      // from the 180 at which this would become ambiguous.
      float d = Yaw(t) - last;
      d = std::remainder(d, 360.0f);  // unwrap: one frame turns far less than 180
      swept += d;
      last = Yaw(t);
    }
    EXPECT_NEAR(swept, c.sweep, 0.05f);
    // The sweep alone would not show a wrong resting angle. Both sides are compared modulo 360,
    // since 30 + 360 has to match a yaw of 30.
    EXPECT_NEAR(std::remainder(Yaw(t) - (c.startYaw + c.sweep), 360.0f), 0, 0.05f);
  }
}

TEST_F(TweenTest, LoopingYoyoSpinAboutTheVerticalAxis) {
  // The coin spin: relative 360 in beyond-360 mode, back and forth forever.
  Transform* t = Make("coin");
  Tweens::LocalRotate(t, {0, 360, 0}, 2, RotateMode::FastBeyond360)
      .SetRelative()
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Yoyo);
  w.Advance(0.5);
  EXPECT_NEAR(Yaw(t), 90, 0.1f);
  w.Advance(2.0);  // 0.5 s into the way back
  // A quarter of the way back from 360 is 270, which Yaw reports as -90; the remainder makes the
  // two equal.
  EXPECT_NEAR(std::remainder(Yaw(t) - 270, 360.0f), 0, 0.1f);
}

// ---------------------------------------------------------------- kill, targets, callbacks

TEST_F(TweenTest, KillStopsWithoutCallbackUnlessAskedToComplete) {
  struct Case {
    const char* name;
    bool complete;
    std::function<void(Transform*, TweenHandle)> kill;
    float wantX;
    bool wantCallback;
  };
  // The kill comes at 0.5 s, halfway to 10. A plain kill freezes x at 5 and stays silent, while
  // completing jumps to 10 and runs the callback. The rows that kill by target expect a count of
  // 2, because two tweens share the transform.
  const Case cases[] = {
      {"handle", false, [](Transform*, TweenHandle h) { h.Kill(); }, 5, false},
      {"handle, complete", true, [](Transform*, TweenHandle h) { h.Kill(true); }, 10, true},
      {"by transform", false, [](Transform* t, TweenHandle) { EXPECT_EQ(Tweens::Kill(t), 2); }, 5, false},
      {"by transform, complete", true, [](Transform* t, TweenHandle) { EXPECT_EQ(Tweens::Kill(t, true), 2); }, 10, true},
      {"by object", false, [](Transform* t, TweenHandle) { EXPECT_EQ(Tweens::Kill(t->gameObject()), 2); }, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform* t = Make(c.name);
    int calls = 0;
    TweenHandle h = Tweens::LocalMoveX(t, 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++calls; });
    float fill = 0;
    // A second tween of another kind on the same target, so that killing by transform or object
    // has to find more than the move.
    TweenHandle other = Tweens::Float(t, [&] { return fill; }, [&](float f) { fill = f; }, 1, 1);
    EXPECT_EQ(h.target(), t);
    w.Advance(0.5);
    c.kill(t, h);
    EXPECT_FALSE(h.IsActive());
    EXPECT_NEAR(t->localPosition().x, c.wantX, 2e-3f);
    // Another second would carry a surviving move to its end, so an unchanged x and call count
    // show that the kill was final.
    w.Advance(1);
    EXPECT_NEAR(t->localPosition().x, c.wantX, 2e-3f);
    EXPECT_EQ(calls, c.wantCallback ? 1 : 0);
    other.Kill();
  }
}

TEST_F(TweenTest, KillingOneTargetLeavesOthersRunning) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  Tweens::LocalMoveX(a, 1, 1);
  TweenHandle hb = Tweens::LocalMoveX(b, 1, 1);
  // No frame has run yet, so a must still be at exactly 0 at the end of the test.
  EXPECT_EQ(Tweens::Kill(a), 1);
  EXPECT_TRUE(hb.IsActive());
  w.Advance(1.1);
  EXPECT_EQ(a->localPosition().x, 0);
  EXPECT_FLOAT_EQ(b->localPosition().x, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
  struct Case {
    const char* name;
    bool immediate;
  };
  for (const Case& c : {Case{"deferred destroy", false}, Case{"immediate destroy", true}}) {
    SCOPED_TRACE(c.name);
    GameObject* go = w.CreateObject("piece");
    Transform* t = go->transformPtr();
    GameObject* bar = w.CreateObject("bar");
    // The setter writes through a raw pointer: running it after the destroy would be a
    // use-after-free that the sanitizer reports.
    auto* barT = bar->transformPtr();
    bool moved = false, filled = false;
    TweenHandle jump = Tweens::Jump(t, {3, 0, 0}, 1, 1, 0.5f).OnComplete([&] { moved = true; });
    TweenHandle fill = Tweens::Float(
                           barT, [barT] { return barT->localScale().x; },
                           [barT](float f) { barT->SetLocalScale(Vec3(f)); }, 3, 0.5f)
                           .OnComplete([&] { filled = true; });
    // The destroy comes 0.2 s into tweens of 0.5 s, so both have already started and still have
    // setter calls ahead of them.
    w.Advance(0.2);
    if (c.immediate) {
      w.DestroyImmediate(go);
      w.DestroyImmediate(bar);
    } else {
      w.Destroy(go);
      w.Destroy(bar);
    }
    // After an immediate destroy the tween no longer counts as a match, so asking Kill to complete
    // it must return 0 and leave moved false.
    if (c.immediate) {
      EXPECT_EQ(Tweens::Kill(t, true), 0) << "a dead target has nothing to complete";
    }
    // This goes well past the 0.5 s end, so a tween that had outlived its target would have run
    // its callback by now.
    w.Advance(0.5);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(filled);
    EXPECT_FALSE(jump.IsActive());
    EXPECT_FALSE(fill.IsActive());
  }
}

TEST_F(TweenTest, LinkedOwnerDeathEndsTheTween) {
  Transform* t = Make("t");
  GameObject* owner = w.CreateObject("owner");
  bool called = false;
  // The link ties the tween to an object that is not its target. The transform stays alive, so the
  // owner's death alone has to end it.
  TweenHandle h = Tweens::LocalMoveX(t, 1, 0.5f).SetLink(owner).OnComplete([&] { called = true; });
  w.Destroy(owner);
  w.Advance(0.6);
  EXPECT_FALSE(called);
  EXPECT_FALSE(h.IsActive());
  // The small margin allows for a little movement before the death is noticed; a full run would
  // have reached 1.
  EXPECT_LT(t->localPosition().x, 0.1f);
}

TEST_F(TweenTest, TweensStartedInsideCallbacksRun) {
  // The pop: up to 1.3, then back to 1 from the first tween's completion; and a chain started
  // from a completion forced by Kill.
  Transform* t = Make("text");
  bool back = false;
  // The callback starts a new tween on the same transform while the system is handling the
  // finished one, so adding a tween at that point must not upset the pass in progress.
  Tweens::Scale(t, 1.3f, 0.15f).OnComplete([&] {
    EXPECT_FALSE(Tweens::IsTweening(t)) << "the finished tween is gone before its callback";
    Tweens::Scale(t, 1, 0.15f).SetEase(Ease::Linear).OnComplete([&] { back = true; });
  });
  w.Advance(0.15);
  EXPECT_FLOAT_EQ(t->localScale().x, 1.3f);
  // Half of the 0.15 s return has passed, so the scale is midway between 1.3 and 1, at 1.15.
  w.Advance(0.075);
  EXPECT_NEAR(t->localScale().x, 1.15f, 0.02f);
  w.Advance(0.1);
  EXPECT_TRUE(back);
  ExpectVec(t->localScale(), Vec3(1));

  Transform* u = Make("panel");
  Tweens::LocalMoveY(u, 5, 1).OnComplete([u] { Tweens::LocalMoveY(u, 0, 0.2f); });
  // Completing sets y to 5 and runs the callback inside the Kill call. The tween started there
  // belongs to the same target but must survive that Kill, so that it can bring y back to 0.
  Tweens::Kill(u, true);
  EXPECT_FLOAT_EQ(u->localPosition().y, 5);
  EXPECT_TRUE(Tweens::IsTweening(u));
  w.Advance(0.3);
  EXPECT_FLOAT_EQ(u->localPosition().y, 0);
}

// ---------------------------------------------------------------- paths

TEST_F(TweenTest, PathPlaysForwardThenBackwardsToTheFirstPoint) {
  Transform* train = Make("train");
  int arrivedFar = 0, arrivedHome = 0;
  TweenHandle h = Tweens::Path(train, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 2)
                      .SetOrientToPath()
                      .OnComplete([&] { ++arrivedFar; })
                      .OnRewind([&] { ++arrivedHome; });
  // Pausing before any step keeps the elapsed time at 0, so the later PlayForward begins at the
  // first point rather than 0.5 s along.
  h.Pause();
  w.Advance(0.5);
  EXPECT_EQ(h.Elapsed(), 0);
  h.PlayForward();
  w.Advance(1.0);  // even speed: half the length is the corner
  ExpectVec(train->position(), {10, 0, 0}, 0.02f);
  w.Advance(1.1);
  ExpectVec(train->position(), {10, 0, 10});
  // The last leg runs along +Z, so an oriented train must still face that way after it has
  // stopped.
  ExpectVec(train->forward(), {0, 0, 1});
  EXPECT_EQ(arrivedFar, 1);
  EXPECT_TRUE(h.IsActive()) << "a path stays to be played back";
  EXPECT_FALSE(h.IsPlaying());

  h.SetTimeScale(2);
  h.PlayBackwards();
  // At double speed 0.25 s counts as 0.5 s of the 2 s path, a quarter of its length of 20. Going
  // back 5 units from the far end gives z = 5.
  w.Advance(0.25);
  ExpectVec(train->position(), {10, 0, 5}, 0.02f);
  // 1.5 s of path time is left and 0.8 s at double speed covers 1.6, so the train gets home and
  // must stop exactly at the first point.
  w.Advance(0.8);
  ExpectVec(train->position(), {0, 0, 0});
  EXPECT_EQ(arrivedHome, 1);
  EXPECT_EQ(arrivedFar, 1);
  h.PlayBackwards();  // already home: nothing happens
  w.Advance(0.2);
  EXPECT_EQ(arrivedHome, 1);
  h.PlayForward();
  // The doubled speed still applies, so the full path takes one second. OnComplete counts each
  // arrival at the far end, not just the first.
  w.Advance(1.1);
  EXPECT_EQ(arrivedFar, 2);
}

TEST_F(TweenTest, BadInputNeverBreaksTheSystem) {
  Transform* t = Make("t");
  float v = 0;
  // A Move with no transform yields an inactive handle, unlike a Float, which may run without a
  // target.
  EXPECT_FALSE(Tweens::Move(nullptr, {1, 1, 1}, 1).IsActive());
  Tweens::LocalMoveX(t, 4, -1);                                   // no duration: lands at once
  Tweens::Scale(t, 2, std::nanf("")).SetLoops(-1);                // forever of nothing
  Tweens::ShakePosition(t, 1, 1, 1 << 30);                         // absurd vibrato
  Tweens::Path(t, {}, 1);                                          // empty path
  Tweens::Float(nullptr, nullptr, [&](float f) { v = f; }, 2, 0.1f);  // no getter: starts at 0
  TweenHandle().SetEase(Ease::InBack).Kill(true);                  // empty handle
  // 1.2 s outlasts the one-second shake on the same transform, so x has to settle back on the 4
  // that the move left behind.
  w.Advance(1.2);
  EXPECT_FLOAT_EQ(t->localPosition().x, 4);
  ExpectVec(t->localScale(), Vec3(2));
  EXPECT_FLOAT_EQ(v, 2);
}
