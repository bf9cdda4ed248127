// Stand-ins for the input feed, used only when no input implementation is linked in: the
// strong definitions in engine/input win at link time. Delete once engine/input/Input.cpp lands.
#include "engine/input/Input.h"

namespace tw {

#define TW_WEAK __attribute__((weak))
TW_WEAK void Input::PointerDown(Vec2) {}
TW_WEAK void Input::PointerMove(Vec2) {}
TW_WEAK void Input::PointerUp(Vec2) {}
TW_WEAK void Input::KeyDown(std::string_view) {}
TW_WEAK void Input::KeyUp(std::string_view) {}
TW_WEAK void Input::SetGamepadStick(Vec2) {}
TW_WEAK void Input::SetScreenSize(Vec2) {}
TW_WEAK void Input::Reset() {}
#undef TW_WEAK

}  // namespace tw
