// Stand-ins for the pointer queries the UI reads, for builds that do not link the input module
// yet: no pointer, no window size. The input module's definitions replace these at link time.
#include "engine/input/Input.h"

namespace tw {

[[gnu::weak]] bool Input::PointerHeld() { return false; }
[[gnu::weak]] bool Input::PointerPressedThisFrame() { return false; }
[[gnu::weak]] bool Input::PointerReleasedThisFrame() { return false; }
[[gnu::weak]] Vec2 Input::PointerPosition() { return {0, 0}; }
[[gnu::weak]] Vec2 Input::ScreenSize() { return {0, 0}; }

}  // namespace tw
