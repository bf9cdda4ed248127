#pragma once
// A burst particle effect simulated on the CPU: Play() emits `count` particles from the object's
// position in random directions at `speed`; each lives `lifetime` seconds, fading out, pulled
// by world gravity times `gravity`. A looping effect bursts again every `lifetime` while
// playing. The renderer draws particles(); headless, the state reads through the fields
// "playing" and "liveCount".
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/components/InstanceList.h"
#include "engine/core/Math.h"

namespace tw {

class ParticleEffect : public Behaviour {
  TW_COMPONENT(ParticleEffect)
 public:
  struct Particle {
    Vec3 position;
    float size;
    Color color;
  };

  Color startColor = Color::White();
  int count = 10;         // particles per burst
  float lifetime = 1.0f;  // seconds; also the burst interval when looping
  float speed = 2.0f;
  float size = 0.2f;
  bool looping = false;
  bool playOnAwake = true;
  float gravity = 0.0f;   // multiple of the world gravity

  void Play();
  // Stops emitting; live particles play out.
  void Stop();
  // Removes every live particle at once.
  void Clear();
  bool isPlaying() const { return playing_; }
  int liveCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  ParticleEffect();
  ~ParticleEffect() override;
  // Every live effect, for the renderer.
  static std::vector<ParticleEffect*>& All() { return InstanceList<ParticleEffect>::All(); }

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  friend class InstanceList<ParticleEffect>;
  size_t listSlot_ = static_cast<size_t>(-1);
  void Emit();

  struct Motion {
    Vec3 velocity;
    float age;
    Color color;  // as emitted: a later startColor tints only new particles
  };
  std::vector<Particle> particles_;
  std::vector<Motion> motion_;
  bool playing_ = false;
  float sinceBurst_ = 0;
};

}  // namespace tw
