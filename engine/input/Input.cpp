/*
 * Gathers pointer, key and stick events into one process-wide state and derives the virtual
 * joystick from them. Held state and the joystick change as soon as an event arrives, while press
 * and release edges wait in separate fields until BeginFrame publishes them for one frame. Event
 * calls that change something finish with Recompute, so queries between frames see a current
 * joystick. The state outlives any single world, which is why InputSystem resets it on
 * construction and again when focus is lost.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "engine/input/InputSystem.h"

namespace tw {

namespace {

// Share of the shorter screen side that the knob may travel, and a floor for tiny windows.
constexpr float kRadiusShare = 0.15f;
constexpr float kMinRadius = 24.0f;
// Stick values below this are drift, not intent.
constexpr float kStickDeadZone = 0.15f;

// Edges exist twice: the SinceFrame fields collect events as they come in, and the pressed and
// released fields hold what game code reads for the current frame.
struct State {
  Vec2 screen{540, 960};  // the default window: headless taps and screenshots agree
  // pointer
  bool held = false;
  Vec2 pos{0, 0};
  bool downSinceFrame = false, upSinceFrame = false;
  bool pressed = false, released = false;
  bool dragging = false;
  bool claimed = false;  // the held press belongs to the UI
  // keys
  std::set<std::string, std::less<>> keys;
  std::set<std::string, std::less<>> downSinceFrameKeys, upSinceFrameKeys;
  std::set<std::string, std::less<>> pressedKeys, releasedKeys;
  // other joystick sources
  Vec2 stick{0, 0};
  Vec2 scripted{0, 0};
  VirtualJoystick joy;
};

State& S() {
  static State s;
  return s;
}

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Shortens v to maxLen and keeps its direction: (3, 4) with a limit of 1 has length 5 and becomes
// (0.6, 0.8). Shorter vectors pass unchanged, so a zero vector never reaches the division.
Vec2 ClampLength(Vec2 v, float maxLen) {
  float len = glm::length(v);
  if (!(len > maxLen)) return v;  // also leaves NaN-free zero alone
  return v * (maxLen / len);
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Derives the joystick from its sources; a drag wins, then a script, then keys, then the stick.
void Recompute() {
  State& s = S();
  VirtualJoystick& j = s.joy;
  j.radiusPixels = Input::JoystickRadiusFor(s.screen);
  j.visible = s.dragging;
  // A drag shuts out the other sources even with the knob at its centre, where the direction is
  // zero but active is still true. With a radius of 81, dragging 162 pixels right clamps the
  // offset to 81 and gives direction (1, 0).
  if (s.dragging) {
    Vec2 offset = ClampLength(s.pos - j.center, j.radiusPixels);
    j.knob = j.center + offset;
    j.direction = Vec2(offset.x, -offset.y) / j.radiusPixels;  // screen y grows downwards
    j.active = true;
    return;
  }
  j.knob = j.center;
  Vec2 d{0, 0};
  if (s.scripted != Vec2(0, 0)) {
    d = s.scripted;
  } else {
    // Opposite keys cancel to zero, which lets the stick through. Up and right together normalize
    // to about (0.71, 0.71), so diagonals are no faster than straight moves.
    auto k = [&](const char* n) { return s.keys.count(n) ? 1.0f : 0.0f; };
    Vec2 keys{k("right") - k("left"), k("up") - k("down")};
    if (keys != Vec2(0, 0))
      d = glm::normalize(keys);
    else if (glm::length(s.stick) > kStickDeadZone)
      d = s.stick;
  }
  j.direction = ClampLength(d, 1.0f);
  j.active = j.direction != Vec2(0, 0);
}

}  // namespace

// A 540 by 960 screen gives 540 * 0.15 = 81 pixels. The floor takes over once the shorter side
// drops below 160.
float Input::JoystickRadiusFor(Vec2 px) {
  float shorter = std::min(px.x, px.y);
  if (!std::isfinite(shorter)) shorter = 0;
  return std::max(kMinRadius, shorter * kRadiusShare);
}

void Input::PointerDown(Vec2 p) {
  if (!Finite(p)) return;
  State& s = S();
  s.held = true;
  s.pos = p;
  s.downSinceFrame = true;
  // A fresh touch always re-centres the joystick, even if an earlier release went missing.
  s.dragging = true;
  s.claimed = false;
  s.joy.center = p;
  Recompute();
}

// The position follows the pointer without a press too; the knob moves only during a drag.
void Input::PointerMove(Vec2 p) {
  if (!Finite(p)) return;
  S().pos = p;
  Recompute();
}

void Input::PointerUp(Vec2 p) {
  State& s = S();
  if (Finite(p)) s.pos = p;
  // A release with no press held, such as one arriving after Reset, leaves no released edge.
  if (s.held) s.upSinceFrame = true;
  s.held = false;
  s.dragging = false;
  s.claimed = false;
  Recompute();
}

// Ends the drag but leaves the press held, so PointerHeld stays true while the joystick falls back
// to its other sources.
void Input::ClaimPointer() {
  State& s = S();
  if (!s.held) return;
  s.claimed = true;
  s.dragging = false;
  Recompute();
}

bool Input::PointerClaimed() { return S().claimed; }

void Input::KeyDown(std::string_view name) {
  State& s = S();
  std::string k = Lower(name);
  if (k.empty() || s.keys.count(k)) return;  // auto-repeat is not a new press
  s.keys.insert(k);
  s.downSinceFrameKeys.insert(k);
  Recompute();
}

void Input::KeyUp(std::string_view name) {
  State& s = S();
  std::string k = Lower(name);
  // Erase returns 0 for a key that was not down, so a stray key-up produces no edge.
  if (!s.keys.erase(k)) return;
  s.upSinceFrameKeys.insert(k);
  Recompute();
}

void Input::SetGamepadStick(Vec2 v) {
  S().stick = Finite(v) ? ClampLength(v, 1.0f) : Vec2(0, 0);
  Recompute();
}

void Input::SetScreenSize(Vec2 px) {
  if (!Finite(px) || px.x <= 0 || px.y <= 0) return;
  S().screen = px;
  Recompute();
}

// The scripted direction persists across frames until it is replaced or Reset clears it.
void Input::HoldJoystick(Vec2 d) {
  S().scripted = Finite(d) ? ClampLength(d, 1.0f) : Vec2(0, 0);
  Recompute();
}

// The screen size survives because the window has not changed. Edges not yet published are
// dropped, so a held key or press vanishes without a released flag.
void Input::Reset() {
  Vec2 screen = S().screen;
  S() = State{};
  S().screen = screen;
  Recompute();
}

bool Input::PointerHeld() { return S().held; }
bool Input::PointerPressedThisFrame() { return S().pressed; }
bool Input::PointerReleasedThisFrame() { return S().released; }
Vec2 Input::PointerPosition() { return S().pos; }
bool Input::Key(std::string_view name) { return S().keys.count(Lower(name)) > 0; }
bool Input::KeyPressedThisFrame(std::string_view name) { return S().pressedKeys.count(Lower(name)) > 0; }
bool Input::KeyReleasedThisFrame(std::string_view name) { return S().releasedKeys.count(Lower(name)) > 0; }
Vec2 Input::GamepadStick() { return S().stick; }
Vec2 Input::ScreenSize() { return S().screen; }
// Refers to the live joystick, so its values change with later events; copy it to keep a snapshot.
const VirtualJoystick& Input::Joystick() { return S().joy; }
bool Input::JoystickHeld() { return (S().held && !S().claimed) || S().joy.active; }

// A key tapped down and up between two calls shows as both pressed and released in the next frame,
// although Key already reports false.
void Input::BeginFrame() {
  State& s = S();
  s.pressed = s.downSinceFrame;
  s.released = s.upSinceFrame;
  s.downSinceFrame = s.upSinceFrame = false;
  s.pressedKeys = std::move(s.downSinceFrameKeys);
  s.releasedKeys = std::move(s.upSinceFrameKeys);
  // A moved-from set has unspecified contents, so it is cleared before collecting again.
  s.downSinceFrameKeys.clear();
  s.upSinceFrameKeys.clear();
  Recompute();
}

InputSystem::InputSystem() { Input::Reset(); }
void InputSystem::BeginFrame(World&) { Input::BeginFrame(); }
// Key-ups may go to another window while this one is unfocused, which would otherwise leave keys
// stuck down.
void InputSystem::Focused(World&, bool focused) {
  if (!focused) Input::Reset();
}

}  // namespace tw
