#pragma once
// Player input: pointer (mouse or touch), keys, a gamepad stick and the floating virtual joystick.
// The platform feeds device events through the same calls that scenarios and tests use to inject.
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace tw {

// The on-screen joystick: appears where the pointer goes down; arrow keys and a gamepad stick
// feed it too. Values are in -1..1; `direction` has length <= 1.
struct VirtualJoystick {
  bool visible = false;      // a drag is in progress (the knob is drawn)
  Vec2 center{0, 0};         // screen pixels, where the pointer went down
  Vec2 knob{0, 0};           // screen pixels, clamped to the joystick radius
  float radiusPixels = 120;  // how far the knob travels
  Vec2 direction{0, 0};      // x right, y up (screen up = +1)
  bool active = false;       // something steers it: a drag, arrow keys, the stick or a script
  float Horizontal() const { return direction.x; }
  float Vertical() const { return direction.y; }
};

class Input {
 public:
  // ----- feed (platform) and injection (scenarios, tests)
  static void PointerDown(Vec2 screenPos);
  static void PointerMove(Vec2 screenPos);
  static void PointerUp(Vec2 screenPos);
  // Key names are lower case: "a", "t", "up", "down", "left", "right", "space", "escape", "f11", ...
  static void KeyDown(std::string_view name);
  static void KeyUp(std::string_view name);
  static void SetGamepadStick(Vec2 v);  // x right, y up, -1..1
  static void SetScreenSize(Vec2 pixels);
  // Forces the joystick to a direction (scenario `joystick` steps); zero releases it.
  static void HoldJoystick(Vec2 direction);
  // The press now held belongs to the UI (it began on a button or a panel): it does not steer
  // the joystick, which is not drawn, until the pointer is released.
  static void ClaimPointer();
  static bool PointerClaimed();
  // Clears every pressed state (focus loss, scene change, test set-up).
  static void Reset();

  // ----- queries (game code)
  static bool PointerHeld();
  static bool PointerPressedThisFrame();
  static bool PointerReleasedThisFrame();
  static Vec2 PointerPosition();
  static bool Key(std::string_view name);             // held
  static bool KeyPressedThisFrame(std::string_view name);
  static bool KeyReleasedThisFrame(std::string_view name);
  static Vec2 GamepadStick();
  static Vec2 ScreenSize();
  static const VirtualJoystick& Joystick();
  // The joystick is being steered: the pointer is down (and not held by the UI), or keys, the
  // stick or a script move it.
  // Game code that asks "is the screen held" for steering asks this, so every source walks.
  static bool JoystickHeld();
  // Knob travel in pixels for a screen size: a fixed share of the shorter side.
  static float JoystickRadiusFor(Vec2 screenPixels);

  // Called once per frame by the input system, before any behaviour runs: turns this frame's
  // events into the pressed/released flags and updates the joystick.
  static void BeginFrame();
};

}  // namespace tw
