#pragma once
// One pad of a teleport pair. Standing still on it fills its timer; when full, the player is moved
// to the paired pad. The arrival pad then rests until the player has walked more than 3 away, and
// both pads refill their timers as a cool-down before they watch again.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw {
class Image;
}

namespace tw::game {

class AreaTeleportManager : public Behaviour {
  TW_COMPONENT(AreaTeleportManager)
 public:
  ObjectRef<AreaTeleportManager> _conectedTeleport;
  ObjectRef<Image> _timerFill;
  float _teleportDelay = 2;
  float _teleportRefreshDelay = 2;
  ObjectRef<Transform> _spawnTransform;
  bool _teleportStatue = true;
  bool _canCheckTheDistance = true;
  bool _isInside = false;
  float _distance = 0;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnDisable() override;
  void Update() override;

  void TeleportTransferAction();
  void StartRestartDelay();

  bool countdownRunning() const { return IsRunning(countdown_); }

 private:
  Sequence Countdown();
  Sequence RestLater();
  void StopTimer();
  void FillTo(float seconds, std::function<void()> done);
  Transform* Player();
  Transform* Centre() const { return _spawnTransform ? _spawnTransform.get() : transform(); }

  SequenceHandle countdown_{};
  ObjectRef<Transform> player_;
};

}  // namespace tw::game
