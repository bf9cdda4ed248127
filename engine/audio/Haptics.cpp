/*
 * Turns a haptic type or name into a fixed list of motor pulses and hands it to the current
 * backend. A name is normalised and matched to a type, then takes the same path as a typed
 * request, which is dropped while haptics are off. The backend pointer is never null, as a silent
 * recorder stands in when none is given. Each update passes the unscaled clock to the backend, and
 * pausing, quitting or swapping backends stops it first.
 */
#include "engine/audio/Haptics.h"

#include <cctype>
#include <set>

#include "engine/core/Log.h"
#include "engine/time/Time.h"

namespace tw {

static const EnumEntry<HapticType> kHapticNames[] = {
    {HapticType::none, "none"},       {HapticType::selection, "selection"}, {HapticType::success, "success"},
    {HapticType::warning, "warning"}, {HapticType::failure, "failure"},     {HapticType::light, "light"},
    {HapticType::medium, "medium"},   {HapticType::heavy, "heavy"},         {HapticType::rigid, "rigid"},
    {HapticType::soft, "soft"},
};

std::span<const EnumEntry<HapticType>> EnumNames<HapticType>::entries() { return kHapticNames; }

const HapticPattern& PatternFor(HapticType t) {
  // Taps are a few tens of milliseconds; notifications are two or three taps in a row.
  static const HapticPattern kPatterns[] = {
      {HapticType::none, {}},
      {HapticType::selection, {{0, 0.012f, 0.0f, 0.35f}}},
      {HapticType::success, {{0, 0.03f, 0.2f, 0.6f}, {0.09f, 0.06f, 0.5f, 0.9f}}},
      {HapticType::warning, {{0, 0.06f, 0.6f, 0.5f}, {0.16f, 0.04f, 0.3f, 0.4f}}},
      {HapticType::failure, {{0, 0.05f, 0.7f, 0.6f}, {0.1f, 0.05f, 0.7f, 0.6f}, {0.2f, 0.09f, 1.0f, 0.8f}}},
      {HapticType::light, {{0, 0.02f, 0.15f, 0.5f}}},
      {HapticType::medium, {{0, 0.035f, 0.45f, 0.7f}}},
      {HapticType::heavy, {{0, 0.06f, 1.0f, 0.9f}}},
      {HapticType::rigid, {{0, 0.015f, 0.2f, 1.0f}}},
      {HapticType::soft, {{0, 0.08f, 0.5f, 0.1f}}},
  };
  for (auto& p : kPatterns)
    if (p.type == t) return p;
  // A type missing from the table gets the empty pattern, so the first row must stay `none`.
  return kPatterns[0];
}

bool HapticFromName(std::string_view name, HapticType& out) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "LightImpact" arrives here as "lightimpact", 11 characters, and is cut to "light". The size
  // test keeps a bare "impact" from becoming an empty name.
  if (n.size() > 6 && n.ends_with("impact")) n.resize(n.size() - 6);
  return EnumFromString(n, out);
}

void SilentHaptics::Play(const HapticPattern& p) {
  // Dropping 2048 at once, which leaves 2049 after the push, spares shifting the whole vector on
  // every play.
  if (played_.size() >= 4096) played_.erase(played_.begin(), played_.begin() + 2048);  // keep the latest
  played_.push_back({p.type, Time::unscaledTime});
}

HapticsSystem::HapticsSystem() : backend_(std::make_unique<SilentHaptics>()) {}

HapticsSystem* HapticsSystem::Current() {
  World* w = World::Current();
  return w ? w->GetSystem<HapticsSystem>() : nullptr;
}

void HapticsSystem::Play(HapticType t) {
  if (!enabled_ || t == HapticType::none) return;
  backend_->Play(PatternFor(t));
}

void HapticsSystem::Play(std::string_view name) {
  HapticType t;
  if (!HapticFromName(name, t)) {
    // The set is static, so a name is warned about once per run, whichever system asked and even
    // while haptics are off.
    static std::set<std::string, std::less<>> warned;
    if (warned.insert(std::string(name)).second) log::warn("haptics: no pattern named '{}'", name);
    return;
  }
  Play(t);
}

void HapticsSystem::SetBackend(std::unique_ptr<HapticsBackend> b) {
  backend_->Stop();
  backend_ = b ? std::move(b) : std::make_unique<SilentHaptics>();
}

void HapticsSystem::Update(World&, float) { backend_->Update(Time::unscaledTime); }
void HapticsSystem::Paused(World&, bool paused) {
  if (paused) backend_->Stop();
}
void HapticsSystem::Quitting(World&) { backend_->Stop(); }

}  // namespace tw
