/*
 * Opens an SDL window with an OpenGL 3.3 core context and turns SDL events into calls on Input and
 * World. Open starts the process-wide video subsystem and GL library when they are not up, then
 * makes the window and its context; a failure after video has started stops video again, so the
 * next call begins afresh. PumpEvents merges mouse and touch into one pointer, remembers which of
 * them holds it, and uses minimized_ to pair each pause with one resume.
 */
#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace tw {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool fullscreen = false;
  SDL_FingerID finger = 0;
  bool fingerDown = false;
  bool mouseDown = false;
  std::vector<SDL_GameController*> pads;
  // The context goes before the window it was made for, and both need SDL video to be still
  // running.
  ~Impl() {
    for (auto* p : pads) SDL_GameControllerClose(p);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
};

// SDL video and the GL library start once and stay up for the life of the process: GL drivers
// do not all survive being unloaded and loaded again, and keeping them lets leak checkers name
// the driver's own allocations. They are stopped only to retry on another video driver.
static bool g_videoUp = false;
static bool g_glLoaded = false;

// SDL counts the starts of a subsystem, so video is quit until no start is left. The GL library is
// unloaded first because that needs the video driver.
static void StopVideo() {
  if (g_glLoaded) SDL_GL_UnloadLibrary();
  g_glLoaded = false;
  while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_videoUp = false;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as fingers
  // The driver is fixed when video starts, so naming a different one means a full restart. An
  // empty name accepts whatever is running.
  if (g_videoUp && !o.videoDriver.empty()) {
    const char* cur = SDL_GetCurrentVideoDriver();
    if (!cur || o.videoDriver != cur) StopVideo();
  }
  if (!g_videoUp) {
    // Override priority lets the option win over the SDL_VIDEODRIVER environment variable.
    if (!o.videoDriver.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, o.videoDriver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start SDL video (") + SDL_GetError() + ")";
      return nullptr;
    }
    g_videoUp = true;
    // The controller subsystem is optional: a missing joystick layer must not stop the game.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      log::warn("no gamepad support: {}", SDL_GetError());
  }
  if (!g_glLoaded) {
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
      error = std::string("cannot load OpenGL (") + SDL_GetError() + ")";
      StopVideo();
      return nullptr;
    }
    g_glLoaded = true;
  }
  // The constructor is private, which rules out make_unique here.
  std::unique_ptr<Window> w(new Window());
  w->impl_ = std::make_unique<Impl>();
  // SDL reads these attributes when the window and context are created, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // all drawing goes to the renderer's own target
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  w->impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(o.width, 1), std::max(o.height, 1), flags);
  if (!w->impl_->window) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    // Destroys the half-built window while video is still up; StopVideo must come after it.
    w.reset();
    StopVideo();
    return nullptr;
  }
  w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->context) {
    error = std::string("cannot create an OpenGL 3.3 core context (") + SDL_GetError() + ")";
    w.reset();
    StopVideo();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
  // The game paces itself at its target frame rate; vertical sync stays off.
  if (SDL_GL_SetSwapInterval(0) != 0) log::debug("cannot turn vertical sync off: {}", SDL_GetError());
  // Gives Input a size to start from; later changes arrive through SIZE_CHANGED in PumpEvents.
  Input::SetScreenSize(w->size());
  log::info("window {}x{} on the '{}' video driver", o.width, o.height, w->driver());
  return w;
}

// Defined here because destroying impl_ needs the complete Impl type.
Window::~Window() = default;

void* Window::GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

std::string Window::driver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

Vec2 Window::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void Window::Swap() { SDL_GL_SwapWindow(impl_->window); }

// The flag is flipped before the call and flipped back on failure, so it keeps matching what the
// window really does.
void Window::ToggleFullscreen() {
  impl_->fullscreen = !impl_->fullscreen;
  if (SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::warn("cannot switch full screen: {}", SDL_GetError());
    impl_->fullscreen = !impl_->fullscreen;
    return;
  }
  log::info("full screen {}", impl_->fullscreen ? "on" : "off");
}

std::string KeyNameFor(int keycode) {
  std::string n = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
  // The cast to unsigned char matters: tolower is undefined for negative values, which the bytes
  // of non-ASCII key names can be.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// Maps a raw stick value to -1..1 with a dead zone, rescaled so that movement starts from 0 at the
// zone's edge instead of jumping to 0.15. For example 16384 is about 0.5 and gives (0.5 - 0.15) /
// 0.85, about 0.41; 3000 is about 0.09 and gives 0. The clamp catches -32768, which would fall
// just below -1.
static float Axis(Sint16 v) {
  float f = std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
  const float dead = 0.15f;
  if (std::fabs(f) < dead) return 0;
  return std::copysign((std::fabs(f) - dead) / (1 - dead), f);
}

// A close request does not end the loop: the remaining events are still handled, and the quit is
// passed to the world once at the end.
bool Window::PumpEvents(World& world) {
  Impl& m = *impl_;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: open = false; break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys released while another window has the focus send no key-up here, so the input
            // state is reset now.
            Input::Reset();
            world.Focus(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: world.Focus(true); break;
          case SDL_WINDOWEVENT_MINIMIZED:
            // Minimising and going to the background can both be reported for one change; testing
            // minimized_ first keeps it to one Pause(true), matched by one Pause(false).
            if (!minimized_) world.Pause(true);
            minimized_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimized_) world.Pause(false);
            minimized_ = false;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: Input::SetScreenSize(size()); break;
          default: break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        if (!minimized_) world.Pause(true);
        minimized_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (minimized_) world.Pause(false);
        minimized_ = false;
        break;
      case SDL_APP_TERMINATING: open = false; break;
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
        Input::KeyDown(KeyNameFor(e.key.keysym.sym));
        break;
      case SDL_KEYUP: Input::KeyUp(KeyNameFor(e.key.keysym.sym)); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && !m.fingerDown) {
          m.mouseDown = true;
          Input::PointerDown({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // Tests mouseDown rather than the finger state, so a release is passed on exactly when its
        // press was.
        if (e.button.button == SDL_BUTTON_LEFT && m.mouseDown) {
          m.mouseDown = false;
          Input::PointerUp({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        // Moves are passed on without a button held too, but not while a finger owns the pointer.
        if (e.motion.which != SDL_TOUCH_MOUSEID && !m.fingerDown)
          Input::PointerMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      // Finger positions run from 0 to 1 across the window, so they are scaled to the units of
      // mouse events: (0.5, 0.25) in a 540x960 window is (270, 240).
      case SDL_FINGERUP: {
        // The first finger down is the pointer; others are ignored until it lifts.
        Vec2 p = Vec2(e.tfinger.x, e.tfinger.y) * size();
        if (e.type == SDL_FINGERDOWN && !m.fingerDown && !m.mouseDown) {
          m.fingerDown = true;
          m.finger = e.tfinger.fingerId;
          Input::PointerDown(p);
        } else if (m.fingerDown && e.tfinger.fingerId == m.finger) {
          if (e.type == SDL_FINGERMOTION) {
            Input::PointerMove(p);
          } else if (e.type == SDL_FINGERUP) {
            m.fingerDown = false;
            Input::PointerUp(p);
          }
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index; in the removal and axis events it is an instance id,
        // hence the different lookups.
        if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) m.pads.push_back(p);
        break;
      case SDL_CONTROLLERDEVICEREMOVED: {
        SDL_GameController* p = SDL_GameControllerFromInstanceID(e.cdevice.which);
        auto it = std::find(m.pads.begin(), m.pads.end(), p);
        if (it != m.pads.end()) {
          SDL_GameControllerClose(*it);
          m.pads.erase(it);
          // A removed pad sends no more axis events, so its last deflection would otherwise stay
          // in force.
          Input::SetGamepadStick({0, 0});
        }
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          // The event carries one axis, so both are read from the pad to pass on a complete stick
          // position.
          SDL_GameController* p = SDL_GameControllerFromInstanceID(e.caxis.which);
          if (!p) break;
          // SDL's y grows downwards; the stick's up is +1.
          Input::SetGamepadStick({Axis(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX)),
                                  -Axis(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY))});
        }
        break;
      default: break;
    }
  }
  if (!open) world.RequestQuit();
  return open;
}

}  // namespace tw

// SDL keeps its D-Bus connection until SDL_Quit, which the game never calls (see StopVideo):
// tell the leak checker of sanitizer builds that this one is on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
