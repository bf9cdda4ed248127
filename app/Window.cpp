// The play loop with a window, and screenshots (from the window or an offscreen context).
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/App.h"
#include "app/Session.h"
#include "engine/core/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/platform/SdlAudio.h"
#include "engine/platform/SdlRumble.h"
#include "engine/platform/Window.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"

namespace tw::app {

namespace {

struct Display {
  std::unique_ptr<Window> window;
  Renderer renderer;
};

// The display of the running window loop; screenshots taken during play draw with it.
Display* g_display = nullptr;

std::unique_ptr<Display> OpenDisplay(bool hidden, bool allowOffscreen, std::string& error) {
  auto d = std::make_unique<Display>();
  WindowOptions wo;
  wo.hidden = hidden;
  d->window = Window::Open(wo, error);
  if (!d->window && allowOffscreen) {
    // No display (a server, CI): Mesa renders without one.
    std::string first = error;
    wo.videoDriver = "offscreen";
    d->window = Window::Open(wo, error);
    if (!d->window) error = first + "; offscreen: " + error;
  }
  if (!d->window) return nullptr;
  if (!d->renderer.Init(&Window::GetProcAddress, error)) return nullptr;
  return d;
}

bool Capture(Display& d, World& world, const std::string& path) {
  // Headless runs lay the UI out for the input's screen size: lay it out for this picture.
  if (auto* ui = world.GetSystem<UISystem>(); ui && ui->screenSize() != d.window->size()) {
    Input::SetScreenSize(d.window->size());
    ui->SetScreenSize(d.window->size());
    ui->Layout();
    ui->BuildDrawLists(UIFrame::Current().canvases);
  }
  d.renderer.Render(world, d.window->drawableWidth(), d.window->drawableHeight(), d.window->size());
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string error;
  if (!d.renderer.ReadPixels(rgba, w, h) || !WritePng(path, w, h, rgba, error)) {
    std::cerr << "timberwatch: screenshot failed: " << (error.empty() ? "cannot read the frame back" : error) << "\n";
    return false;
  }
  std::cout << "screenshot written to " << path << " (" << w << "x" << h << ")\n";
  return true;
}

}  // namespace

bool WriteScreenshot(World& world, const std::string& path) {
  if (g_display) return Capture(*g_display, world, path);
  std::string error;
  auto d = OpenDisplay(/*hidden=*/true, /*allowOffscreen=*/true, error);
  if (!d) {
    std::cerr << "timberwatch: cannot take a screenshot: " << error << "\n";
    return false;
  }
  return Capture(*d, world, path);
}

bool RunWindow(const Options& o, int& exitCode) {
  std::string error;
  auto display = OpenDisplay(/*hidden=*/false, /*allowOffscreen=*/!o.screenshot.empty(), error);
  if (!display) {
    std::cerr << "timberwatch: cannot open a window: " << error << "\n";
    return false;
  }
  // With no display SDL may fall back to an invisible window; playing in it helps nobody.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (o.screenshot.empty() && display->window->driver() == "offscreen" && !(asked && std::string(asked) == "offscreen")) {
    std::cerr << "timberwatch: cannot open a window: there is no display (set DISPLAY or WAYLAND_DISPLAY)\n";
    return false;
  }
  Session s(o);
  try {
    // Play opens on the title screen; its Play button loads the island.
    s.Start(o.scene.empty() ? "Starter" : o.scene);
  } catch (const UnknownSceneError& e) {
    std::cerr << "timberwatch: " << e.what() << "\n";
    exitCode = 2;
    return true;
  } catch (const ContentError& e) {
    std::cerr << "timberwatch: the game's content has errors:\n" << e.what() << "\n";
    exitCode = 1;
    return true;
  }
  if (auto* audio = s.world().GetSystem<AudioSystem>(); audio && InstallSdlAudio(*audio)) audio->PlayMusic("music", 0.35f);
  if (auto* haptics = s.world().GetSystem<HapticsSystem>()) InstallSdlRumble(*haptics);
  g_display = display.get();
  Window& win = *display->window;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  auto next = start;
  exitCode = 0;
  int64_t frames = 0;
  while (win.PumpEvents(s.world()) && !s.world().quitRequested()) {
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    // The UI lays out for the window as it is now, whatever size events were missed (full screen
    // and back).
    if (Input::ScreenSize() != win.size()) Input::SetScreenSize(win.size());
    // A stall (debugger, dragging the window) must not turn into one huge step.
    s.world().Frame(std::min(std::max(dt, 0.0f), 0.1f));
    ++frames;
    if (s.world().quitRequested()) break;
    bool done = o.seconds >= 0 && std::chrono::duration<double>(now - start).count() >= o.seconds;
    if (done && !o.screenshot.empty()) {
      if (!Capture(*display, s.world(), o.screenshot)) exitCode = 1;
      break;
    }
    if (!win.minimized()) {
      display->renderer.Render(s.world(), win.drawableWidth(), win.drawableHeight(), win.size());
      display->renderer.Present(win.drawableWidth(), win.drawableHeight());
      win.Swap();
    }
    if (done) break;
    // Frame limiter: no vertical sync, so sleep until the next frame is due.
    int fps = Time::targetFrameRate;
    if (fps > 0) {
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      auto after = Clock::now();
      if (next < after - std::chrono::milliseconds(50)) next = after;  // fell behind: do not sprint
      std::this_thread::sleep_until(next);
    } else {
      next = Clock::now();
    }
  }
  double played = std::chrono::duration<double>(Clock::now() - start).count();
  log::info("window: {} frames in {:.2f} s ({:.0f} per second)", frames, played, played > 0 ? frames / played : 0.0);
  s.Shutdown();
  g_display = nullptr;
  return true;
}

}  // namespace tw::app
