/*
 * Simulates bursts of particles in two parallel arrays: one holds what is drawn, the other the
 * velocity, age and emitted colour at the same index. Play() emits a burst at once; Update() then
 * moves, ages and fades the particles and decides whether to burst again or finish. Anything added
 * to or removed from one array must be matched in the other, since Update() reads both by one
 * index.
 */
#include "engine/render/components/ParticleEffect.h"

#include <algorithm>

#include "engine/content/Asset.h"
#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace tw {

ParticleEffect::ParticleEffect() { InstanceList<ParticleEffect>::Add(this, listSlot_); }
ParticleEffect::~ParticleEffect() { InstanceList<ParticleEffect>::Remove(listSlot_); }

TW_REGISTER_COMPONENT(ParticleEffect);

namespace {
constexpr int kMaxBurst = 10000;
constexpr float kMinInterval = 0.05f;  // a looping burst never fires more often than this
}  // namespace

void ParticleEffect::Reflect(Fields& f) {
  f("startColor", startColor)("count", count)("lifetime", lifetime)("speed", speed)("size", size);
  f("looping", looping)("playOnAwake", playOnAwake)("gravity", gravity);
  if (f.mode() == Fields::Mode::Find) {
    // Read-only state; writes to these copies are dropped.
    bool playing = playing_;
    int live = liveCount();
    f("playing", playing)("liveCount", live);
  }
  f.Method("Play", this, &ParticleEffect::Play);
  f.Method("Stop", this, &ParticleEffect::Stop);
  f.Method("Clear", this, &ParticleEffect::Clear);
}

void ParticleEffect::Validate(ContentIssues& issues) const {
  if (count < 0 || count > kMaxBurst)
    issues.Error("ParticleEffect.count", "expected 0 to " + std::to_string(kMaxBurst) + ", got " + std::to_string(count));
  // Negated so that NaN is reported too.
  if (!(lifetime > 0)) issues.Error("ParticleEffect.lifetime", "expected a positive number of seconds");
}

void ParticleEffect::OnEnable() {
  if (playOnAwake) Play();
}

void ParticleEffect::OnDisable() {
  playing_ = false;
  Clear();
}

void ParticleEffect::Play() {
  playing_ = true;
  sinceBurst_ = 0;
  Emit();
}

void ParticleEffect::Stop() { playing_ = false; }

void ParticleEffect::Clear() {
  particles_.clear();
  motion_.clear();
}

void ParticleEffect::Emit() {
  GameObject* g = gameObject();
  if (!g) return;
  Vec3 origin = g->transform().position();
  // Validate() only reports a bad count, so it is clamped again here.
  int n = std::clamp(count, 0, kMaxBurst);
  Random& rng = Random::Global();
  for (int i = 0; i < n; ++i) {
    particles_.push_back({origin, size, startColor});
    motion_.push_back({rng.OnUnitSphere() * speed, 0.0f, startColor});
  }
}

void ParticleEffect::Update() {
  float dt = Time::deltaTime;
  // Most effects sit idle (one on every enemy): they skip the gravity look-up.
  Vec3 g = particles_.empty() ? Vec3(0) : Physics::gravity() * gravity;
  float life = std::max(lifetime, 0.0f);
  // Compacts in place: `out` never passes `i`, so survivors keep their order and overwrite only
  // slots already read.
  size_t out = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Motion m = motion_[i];
    m.age += dt;
    // With a lifetime of 0 every particle leaves here, so the division by `life` below never sees
    // zero.
    if (m.age >= life) continue;
    Particle p = particles_[i];
    m.velocity += g * dt;
    p.position += m.velocity * dt;
    p.color = m.color;
    // Worked from the emitted alpha, so the fade does not compound: 0.8 at age 0.5 of 2 gives 0.6.
    p.color.a = m.color.a * (1.0f - m.age / life);
    particles_[out] = p;
    motion_[out] = m;
    ++out;
  }
  particles_.resize(out);
  motion_.resize(out);
  // Comes after the simulation, so particles still play out once stopped.
  if (!playing_) return;
  if (looping) {
    sinceBurst_ += dt;
    float interval = std::max(lifetime, kMinInterval);
    if (sinceBurst_ >= interval) {
      // Keeps the remainder, so bursts hold their average pace: 1.02 s against an interval of 1
      // carries 0.02 over.
      sinceBurst_ -= interval;
      Emit();
    }
  } else if (particles_.empty()) {
    playing_ = false;  // the burst has played out
  }
}

}  // namespace tw
