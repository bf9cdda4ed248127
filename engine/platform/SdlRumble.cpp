/*
 * Plays haptic patterns as gamepad rumble through SDL. Play gives each pulse an absolute due time
 * on the clock that Update passes in, and Update sends the pulses whose time has come to the pad.
 * One pad is held at a time; when it detaches, waiting pulses are dropped and a new pad is looked
 * for about once a second.
 */
#include "engine/platform/SdlRumble.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace tw {

namespace {

class SdlRumbleBackend : public HapticsBackend {
 public:
  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      log::warn("haptics: no game controller support ({})", SDL_GetError());
      return false;
    }
    subsystem_ = true;
    FindPad();
    return true;
  }

  ~SdlRumbleBackend() override {
    if (pad_) SDL_GameControllerClose(pad_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void Play(const HapticPattern& p) override {
    if (!pad_) return;  // nothing to buzz; a pad plugged in later gets later patterns
    for (auto& pulse : p.pulses) queue_.push_back({now_ + pulse.delay, pulse});
    // Pulses without a delay start at once instead of waiting for the next frame's Update.
    Update(now_);
  }

  void Update(double now) override {
    now_ = now;
    if (pad_ && !SDL_GameControllerGetAttached(pad_)) {
      SDL_GameControllerClose(pad_);
      pad_ = nullptr;
    }
    if (!pad_ && now >= nextScan_) {
      nextScan_ = now + 1.0;  // looking for a pad is cheap, but not every frame
      FindPad();
    }
    if (!pad_) {
      queue_.clear();
      return;
    }
    for (size_t i = 0; i < queue_.size();) {
      if (queue_[i].due > now) {
        ++i;
        continue;
      }
      // Refers into queue_, so the pulse must be sent before the erase below. After the erase the
      // next entry sits at i, which is why i does not advance.
      const HapticPulse& h = queue_[i].pulse;
      // Scales 0..1 to SDL's 16-bit motor range: 0.5 gives 32767.5, rounded to 32768.
      auto motor = [](float v) { return static_cast<Uint16>(std::lround(std::clamp(v, 0.0f, 1.0f) * 0xFFFF)); };
      Uint32 ms = static_cast<Uint32>(std::max(1L, std::lround(h.duration * 1000)));
      SDL_GameControllerRumble(pad_, motor(h.lowMotor), motor(h.highMotor), ms);
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  void Stop() override {
    queue_.clear();
    if (pad_) SDL_GameControllerRumble(pad_, 0, 0, 0);
  }

 private:
  void FindPad() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      if ((pad_ = SDL_GameControllerOpen(i))) {
        log::info("haptics: rumble on '{}'", SDL_GameControllerName(pad_) ? SDL_GameControllerName(pad_) : "pad");
        return;
      }
    }
  }

  struct Due {
    double due;
    HapticPulse pulse;
  };
  std::vector<Due> queue_;
  SDL_GameController* pad_ = nullptr;
  double now_ = 0, nextScan_ = 0;
  bool subsystem_ = false;
};

}  // namespace

bool InstallSdlRumble(HapticsSystem& haptics) {
  auto backend = std::make_unique<SdlRumbleBackend>();
  if (!backend->Open()) return false;
  haptics.SetBackend(std::move(backend));
  return true;
}

}  // namespace tw
