/*
 * Each frame an armed pad measures how far the player is from its centre and starts or cancels a
 * countdown as they step on or off. The finished countdown silences both pads and raises a
 * level-restart event carrying the other pad's centre. Two flags hold the state:
 * _canCheckTheDistance lets a countdown start, and _teleportStatue turned false means a player has
 * arrived and must first walk off. The arrival pad notices that and starts the cool-down on both
 * pads, which sets the flags back.
 */
#include "game/defence/AreaTeleportManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(AreaTeleportManager);

namespace {
constexpr float kOnPad = 2;
constexpr float kWalkedAway = 3;
constexpr int kTeleportRestart = 987;
}  // namespace

void AreaTeleportManager::Reflect(Fields& f) {
  f("_conectedTeleport", _conectedTeleport)("_timerFill", _timerFill)("_teleportDelay", _teleportDelay);
  f("_teleportRefreshDelay", _teleportRefreshDelay)("_spawnTransform", _spawnTransform);
  f("_teleportStatue", _teleportStatue)("_canCheckTheDistance", _canCheckTheDistance)("_isInside", _isInside);
  f("_distance", _distance);
}

void AreaTeleportManager::Validate(ContentIssues& issues) const {
  if (!_conectedTeleport) issues.Error("_conectedTeleport", "a pad needs its paired pad");
  if (_teleportDelay < 0) issues.Error("_teleportDelay", "expected seconds of 0 or more");
  if (_teleportRefreshDelay < 0) issues.Error("_teleportRefreshDelay", "expected seconds of 0 or more");
}

void AreaTeleportManager::Awake() {
  if (Image* i = _timerFill.get()) i->fillAmount = 0;
}

void AreaTeleportManager::OnDisable() {
  // Stopped with the object: it watches afresh when shown again.
  _isInside = false;
  // A teleport or cool-down under way would otherwise leave a flag false, with nothing still
  // running to set it back.
  if (!_teleportStatue || !_canCheckTheDistance) {
    _teleportStatue = true;
    _canCheckTheDistance = true;
  }
  StopTimer();
}

Transform* AreaTeleportManager::Player() {
  // The player is looked up by tag once and kept, and looked up again whenever the reference is
  // empty.
  if (!player_)
    if (GameObject* p = world().FindWithTag(Constants::Tags::Player)) player_.reset(p->transformPtr());
  return player_.get();
}

void AreaTeleportManager::StopTimer() {
  if (Image* i = _timerFill.get()) {
    Tweens::Kill(i);
    i->fillAmount = 0;
  }
}

void AreaTeleportManager::FillTo(float seconds, std::function<void()> done) {
  Image* i = _timerFill.get();
  if (!i) {
    if (done) {
      // Without a timer image the wait still takes its time.
      Tweens::Float(this, [] { return 0.0f; }, [](float) {}, 1, seconds).SetLink(this).OnComplete(std::move(done));
    }
    return;
  }
  // The image is the tween's key, so a new fill replaces the one under way instead of both writing
  // fillAmount.
  Tweens::Kill(i);
  // The tween's callbacks hold a reference rather than the raw pointer, because the image may be
  // destroyed before the fill ends.
  ObjectRef<Image> ref(i);
  Tweens::Float(i, [ref] { return ref ? ref->fillAmount : 0.0f; }, [ref](float v) {
    if (Image* im = ref.get()) im->fillAmount = v;
  }, 1, seconds).SetEase(Ease::Linear).SetLink(this).OnComplete(std::move(done));
}

void AreaTeleportManager::Update() {
  Transform* p = Player();
  if (!p) return;
  _distance = glm::distance(Centre()->position(), p->position());
  if (!_teleportStatue) {
    // Disarmed after an arrival: wait for the player to walk off.
    if (_distance > kWalkedAway) {
      // Set before the cool-down so this branch runs once per arrival. _canCheckTheDistance is
      // still false here, which keeps both pads from counting down until their refills end.
      _teleportStatue = true;
      if (AreaTeleportManager* other = _conectedTeleport.get()) other->StartRestartDelay();
      StartRestartDelay();
    }
    return;
  }
  if (!_canCheckTheDistance) return;
  if (_distance >= kOnPad) {
    _isInside = false;
    if (IsRunning(countdown_)) StopSequence(countdown_);
    StopTimer();
  } else if (!_isInside) {
    // Marks the countdown as started, so standing on the pad does not begin a new one each frame.
    // It clears when the player reaches a distance of 2 or more.
    _isInside = true;
    if (IsRunning(countdown_)) StopSequence(countdown_);
    countdown_ = StartSequence(Countdown());
  }
}

Sequence AreaTeleportManager::Countdown() {
  ObjectRef<Image> fill = _timerFill;
  // The fill is only the picture of the wait. The teleport itself hangs on the Wait below, which
  // runs beside it for the same number of seconds.
  FillTo(_teleportDelay, [fill] {
    if (Image* i = fill.get()) i->fillAmount = 0;
  });
  co_await Wait(_teleportDelay);
  AreaTeleportManager* other = _conectedTeleport.get();
  if (!other) co_return;
  // The arrival pad is silenced before the restart event goes out, or it could begin its own
  // countdown as soon as the player stood on it.
  other->TeleportTransferAction();
  _canCheckTheDistance = false;
  _isInside = false;
  EventManager::SoundPlayAction(SoundType::portalClose);
  EventManager::LevelRestartAction(kTeleportRestart, other->Centre());
}

void AreaTeleportManager::TeleportTransferAction() {
  _canCheckTheDistance = false;
  if (IsRunning(countdown_)) StopSequence(countdown_);
  StopTimer();
  StartSequence(RestLater());
}

Sequence AreaTeleportManager::RestLater() {
  // The second gives the move time to happen. Were the flag cleared at once, a player still
  // standing at the departure pad would measure as more than 3 away and count as having walked
  // off.
  co_await Wait(1.0);
  _teleportStatue = false;
}

void AreaTeleportManager::StartRestartDelay() {
  FillTo(_teleportRefreshDelay, [this] {
    StopTimer();
    _teleportStatue = true;
    _canCheckTheDistance = true;
    _isInside = false;
  });
}

}  // namespace tw::game
