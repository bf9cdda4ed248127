#pragma once
// Short vibrations by name (light, success, ...), played as gamepad rumble where one is
// plugged in. One global switch: while it is off nothing plays.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/World.h"

namespace tw {

enum class HapticType { none, selection, success, warning, failure, light, medium, heavy, rigid, soft };

template <> struct EnumNames<HapticType> {
  static std::span<const EnumEntry<HapticType>> entries();
};

// One buzz: starts `delay` seconds into the pattern; motor strengths 0..1.
struct HapticPulse {
  float delay = 0, duration = 0.02f;
  float lowMotor = 0, highMotor = 0;
};

struct HapticPattern {
  HapticType type = HapticType::none;
  std::vector<HapticPulse> pulses;
};

const HapticPattern& PatternFor(HapticType t);
// Accepts the names of HapticType, any case, also with an "Impact" suffix ("LightImpact").
bool HapticFromName(std::string_view name, HapticType& out);

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void Play(const HapticPattern& p) = 0;
  virtual void Update(double /*now*/) {}  // sends due pulses of multi-pulse patterns
  virtual void Stop() {}
};

// Headless: records which patterns would have played, on the frame clock.
class SilentHaptics : public HapticsBackend {
 public:
  struct Record {
    HapticType type;
    double time;
  };
  void Play(const HapticPattern& p) override;
  const std::vector<Record>& played() const { return played_; }
  void Clear() { played_.clear(); }

 private:
  std::vector<Record> played_;
};

class HapticsSystem : public WorldSystem {
 public:
  HapticsSystem();
  static HapticsSystem* Current();

  void Play(HapticType t);
  // An unknown name is logged once and plays nothing.
  void Play(std::string_view name);
  void SetEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  void SetBackend(std::unique_ptr<HapticsBackend> b);
  HapticsBackend& backend() { return *backend_; }
  SilentHaptics* silent() { return dynamic_cast<SilentHaptics*>(backend_.get()); }

  void Update(World&, float) override;
  void Paused(World&, bool paused) override;
  void Quitting(World&) override;

 private:
  std::unique_ptr<HapticsBackend> backend_;
  bool enabled_ = true;
};

}  // namespace tw
