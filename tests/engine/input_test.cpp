/*
 * Feeds raw pointer, key and stick events into the static input state and checks what a game would
 * read from it. Events gather between calls to BeginFrame, which turns them into pressed and
 * released edges lasting one frame; held states continue until released. The joystick direction
 * comes from a drag, or from keys, stick or a scripted hold when no drag steers. Pointer positions
 * have y down while directions have y up. The state is shared by the whole process, so the fixture
 * resets it around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

using tw::Input;
using tw::Vec2;

namespace {

struct InputTest : ::testing::Test {
  void SetUp() override {
    Input::Reset();
    // Later pixel distances rely on this radius: 60 px of drag is half deflection and 120 px is
    // full.
    Input::SetScreenSize({800, 1000});  // radius = 0.15 * 800 = 120 px
    Input::BeginFrame();
  }
  void TearDown() override { Input::Reset(); }
};

constexpr float kEps = 1e-4f;

}  // namespace

// The direction is the offset from the touch-down point divided by the radius, with y flipped,
// then limited to length 1. For (30, -40) that is 30/120 = 0.25 and 40/120 = 1/3 upwards. For
// (300, -400) the length of 500 is past the radius, so only the heading is left: (0.6, 0.8).
TEST_F(InputTest, DragGivesDirectionWithScreenUpPositive) {
  const float r = Input::Joystick().radiusPixels;
  ASSERT_FLOAT_EQ(r, 120);
  struct Case {
    const char* what;
    Vec2 move;  // pixels from the touch-down point, screen y down
    Vec2 dir;
  };
  const Case cases[] = {
      {"right half way", {60, 0}, {0.5f, 0}},
      {"up half way", {0, -60}, {0, 0.5f}},
      {"right and up", {30, -40}, {0.25f, 1.0f / 3}},
      {"down-left", {-60, 60}, {-0.5f, -0.5f}},
      {"far right is clamped", {600, 0}, {1, 0}},
      {"far up-right is clamped onto the circle", {300, -400}, {0.6f, 0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec2 down{400, 700};
    // The press gets a frame of its own so that the centre and the zero direction can be checked
    // before any movement.
    Input::PointerDown(down);
    Input::BeginFrame();
    EXPECT_TRUE(Input::Joystick().visible);
    EXPECT_EQ(Input::Joystick().center, down);
    EXPECT_EQ(Input::Joystick().direction, Vec2(0, 0));  // appears where the finger went down

    Input::PointerMove(down + c.move);
    Input::BeginFrame();
    const auto& j = Input::Joystick();
    EXPECT_NEAR(j.Horizontal(), c.dir.x, kEps);
    EXPECT_NEAR(j.Vertical(), c.dir.y, kEps);
    EXPECT_LE(glm::length(j.direction), 1 + kEps);
    // The drawn knob is limited in pixels as well, so it stays within the ring even when the
    // finger is 600 px away.
    EXPECT_LE(glm::length(j.knob - j.center), r + kEps);
    EXPECT_TRUE(Input::JoystickHeld());

    // Ends the drag, so the next case starts with a fresh press and a new centre.
    Input::PointerUp(down + c.move);
    Input::BeginFrame();
    EXPECT_EQ(Input::Joystick().direction, Vec2(0, 0));
    EXPECT_FALSE(Input::Joystick().visible);
    EXPECT_FALSE(Input::JoystickHeld());
  }
}

TEST_F(InputTest, RadiusScalesWithTheShorterSide) {
  // 0.15 * 1080 = 162 whichever way the screen is turned.
  EXPECT_FLOAT_EQ(Input::JoystickRadiusFor({1080, 1920}), 162);
  EXPECT_FLOAT_EQ(Input::JoystickRadiusFor({1920, 1080}), 162);
  // The share alone would give 0.15 * 10 = 1.5 px, so a lower limit must take over.
  EXPECT_GT(Input::JoystickRadiusFor({10, 10}), 10);  // never vanishes on a tiny window
  // Same physical gesture share on a bigger screen gives the same value.
  Input::SetScreenSize({1600, 2000});
  // The radius is now 0.15 * 1600 = 240, so 120 px is 0.5. The direction is read straight after
  // the move, without a new frame.
  Input::PointerDown({800, 1000});
  Input::PointerMove({920, 1000});
  EXPECT_NEAR(Input::Joystick().Horizontal(), 0.5f, kEps);
}

TEST_F(InputTest, PressedAndReleasedLastOneFrame) {
  Input::PointerDown({10, 20});
  // Key names ignore case: pressed as "T", read as "t".
  Input::KeyDown("T");
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerPressedThisFrame());
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_EQ(Input::PointerPosition(), Vec2(10, 20));
  EXPECT_TRUE(Input::KeyPressedThisFrame("t"));
  EXPECT_TRUE(Input::Key("t"));

  Input::KeyDown("t");  // auto-repeat: no second press
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerPressedThisFrame());
  EXPECT_FALSE(Input::KeyPressedThisFrame("t"));
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_TRUE(Input::Key("t"));

  Input::PointerUp({12, 22});
  Input::KeyUp("t");
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerReleasedThisFrame());
  EXPECT_TRUE(Input::KeyReleasedThisFrame("t"));
  EXPECT_FALSE(Input::PointerHeld());
  EXPECT_FALSE(Input::Key("t"));

  // A frame without new events is enough to end the released edges.
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerReleasedThisFrame());
  EXPECT_FALSE(Input::KeyReleasedThisFrame("t"));
}

// The edges are recorded from the events and not from comparing held states between frames; such a
// comparison would see no change here and lose the tap.
TEST_F(InputTest, TapWithinOneFrameReportsBothEdges) {
  Input::PointerDown({5, 5});
  Input::PointerUp({5, 5});
  Input::KeyDown("space");
  Input::KeyUp("space");
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerPressedThisFrame());
  EXPECT_TRUE(Input::PointerReleasedThisFrame());
  EXPECT_FALSE(Input::PointerHeld());
  EXPECT_TRUE(Input::KeyPressedThisFrame("space"));
  EXPECT_TRUE(Input::KeyReleasedThisFrame("space"));
  EXPECT_FALSE(Input::Key("space"));
}

// Unlike pointer positions, stick values already have y up and pass through unchanged, so (0.3,
// -0.4) stays as it is. Drift of (0.05, 0.05), about 0.07 long, falls in the dead zone.
TEST_F(InputTest, KeysStickAndScriptFeedTheJoystickWhenNoDrag) {
  const float d = std::sqrt(0.5f);
  struct Case {
    const char* what;
    std::vector<const char*> keys;
    Vec2 stick;
    Vec2 dir;
  };
  const Case cases[] = {
      {"up arrow", {"up"}, {0, 0}, {0, 1}},
      {"left arrow", {"left"}, {0, 0}, {-1, 0}},
      {"up and right are normalised", {"up", "right"}, {0, 0}, {d, d}},
      {"opposite arrows cancel", {"left", "right"}, {0, 0}, {0, 0}},
      {"'a' is a developer key, not a direction", {"a", "w", "s", "d"}, {0, 0}, {0, 0}},
      {"stick", {}, {0.3f, -0.4f}, {0.3f, -0.4f}},
      {"stick drift is ignored", {}, {0.05f, 0.05f}, {0, 0}},
      {"keys win over the stick", {"down"}, {0.9f, 0}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys of one case are not released, so they would carry over into the next without this.
    Input::Reset();
    for (auto* k : c.keys) Input::KeyDown(k);
    Input::SetGamepadStick(c.stick);
    Input::BeginFrame();
    EXPECT_NEAR(Input::Joystick().Horizontal(), c.dir.x, kEps);
    EXPECT_NEAR(Input::Joystick().Vertical(), c.dir.y, kEps);
    // Held means that something steers, not that a key is down: opposite arrows cancel to zero and
    // count as not held.
    EXPECT_EQ(Input::JoystickHeld(), c.dir != Vec2(0, 0));
    EXPECT_FALSE(Input::Joystick().visible);  // no knob drawn without a drag
  }

  // A drag overrides the keys while it lasts; releasing gives the keys back.
  Input::Reset();
  // Up stays down throughout, so the direction changes from the drag's (0.5, 0) back to (0, 1) in
  // the frame of the release, with no new key event.
  Input::KeyDown("up");
  Input::PointerDown({100, 100});
  Input::PointerMove({160, 100});
  Input::BeginFrame();
  EXPECT_NEAR(Input::Joystick().Horizontal(), 0.5f, kEps);
  EXPECT_NEAR(Input::Joystick().Vertical(), 0, kEps);
  Input::PointerUp({160, 100});
  Input::BeginFrame();
  EXPECT_NEAR(Input::Joystick().Vertical(), 1, kEps);
}

TEST_F(InputTest, HoldJoystickSteersUntilZero) {
  // Set once and kept until replaced; a zero vector is the way to let go.
  Input::HoldJoystick({0, 2});  // over-long is clamped
  Input::BeginFrame();
  EXPECT_NEAR(Input::Joystick().Vertical(), 1, kEps);
  EXPECT_TRUE(Input::JoystickHeld());
  Input::HoldJoystick({0, 0});
  Input::BeginFrame();
  EXPECT_EQ(Input::Joystick().direction, Vec2(0, 0));
  EXPECT_FALSE(Input::JoystickHeld());
}

// A bad value is dropped whole and the earlier state stays: the NaN press does not count as held,
// infinity is not clamped to full deflection, and the impossible size leaves 800 by 1000 in place.
// Releasing a key that was not down makes no released edge.
TEST_F(InputTest, BadValuesAreIgnored) {
  const float nan = std::nanf("");
  Input::PointerDown({nan, 3});
  Input::SetGamepadStick({nan, 0});
  Input::HoldJoystick({INFINITY, 0});
  Input::SetScreenSize({0, -5});
  Input::KeyUp("never-down");
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerHeld());
  EXPECT_EQ(Input::Joystick().direction, Vec2(0, 0));
  EXPECT_EQ(Input::ScreenSize(), Vec2(800, 1000));
  EXPECT_FALSE(Input::KeyReleasedThisFrame("never-down"));
}

// The test does not call BeginFrame itself after setup: the system does so as part of each world
// frame. Losing focus clears the held state at once, without waiting for a frame.
TEST_F(InputTest, WorldSystemRunsTheFrameStepAndFocusLossClears) {
  tw::World w;
  w.AddSystem<tw::InputSystem>();
  Input::PointerDown({1, 1});
  w.Frame(1.0f / 120);
  EXPECT_TRUE(Input::PointerPressedThisFrame());
  w.Frame(1.0f / 120);
  EXPECT_FALSE(Input::PointerPressedThisFrame());
  EXPECT_TRUE(Input::PointerHeld());
  w.Focus(false);
  EXPECT_FALSE(Input::PointerHeld());
  EXPECT_FALSE(Input::JoystickHeld());
}

TEST_F(InputTest, APressClaimedByTheUIDoesNotSteerUntilReleased) {
  Input::PointerDown({400, 500});
  Input::BeginFrame();
  // The claim lasts for the current press. The 200 px move that follows would otherwise be full
  // deflection upwards, yet the pointer still reads as held.
  Input::ClaimPointer();
  Input::PointerMove({400, 300});
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_FALSE(Input::JoystickHeld());
  EXPECT_FALSE(Input::Joystick().visible);  // no ring over the panel
  EXPECT_EQ(Input::Joystick().direction, Vec2(0, 0));
  Input::KeyDown("up");  // other sources still steer
  EXPECT_TRUE(Input::JoystickHeld());
  Input::KeyUp("up");
  Input::PointerUp({400, 300});
  Input::BeginFrame();
  // The next press is the joystick's again.
  Input::PointerDown({400, 500});
  // 120 px up equals the radius, so the direction is exactly full.
  Input::PointerMove({400, 380});
  Input::BeginFrame();
  EXPECT_TRUE(Input::JoystickHeld());
  EXPECT_TRUE(Input::Joystick().visible);
  EXPECT_NEAR(Input::Joystick().direction.y, 1, kEps);
}
