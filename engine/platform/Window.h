#pragma once
// The SDL2 window with its OpenGL 3.3 core context (no vertical sync), and the event pump that
// feeds Input and tells the world about focus, backgrounding and closing.
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace tw {

class World;

struct WindowOptions {
  std::string title = "Timberwatch";
  int width = 540;  // portrait phone proportions
  int height = 960;
  bool hidden = false;  // screenshots and tests: no window on screen
  bool resizable = true;
  std::string videoDriver;  // empty: SDL's choice (or $SDL_VIDEODRIVER); "offscreen" needs no display
};

class Window {
 public:
  // Opens the window and makes its context current. Null and a message saying why when there is
  // no display, no GL 3.3 core, or SDL cannot start.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles every waiting event. Returns false once the window was closed (quit requested).
  bool PumpEvents(World& world);
  void Swap();
  void ToggleFullscreen();

  // Window size in the units of pointer events (screen canvases use these).
  Vec2 size() const;
  // Pixels of the GL drawable (larger than size() on high-density screens).
  int drawableWidth() const;
  int drawableHeight() const;
  bool minimized() const { return minimized_; }
  // The video driver SDL picked ("x11", "wayland", "offscreen", ...).
  std::string driver() const;

  // Entry points of the context, for Renderer::Init.
  static void* GetProcAddress(const char* name);

 private:
  Window() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool minimized_ = false;
};

// Lower-case key names as Input expects them ("a", "up", "f11", "escape", "left shift").
std::string KeyNameFor(int sdlKeycode);

}  // namespace tw
