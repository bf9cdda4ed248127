/*
 * Moves a guide hand to a target, lets it tap twice and brings it back, for as long as the current
 * task asks for it. Update starts a cycle when _animationStaute is up, and the cycle raises that
 * flag again at its end, which makes it repeat. Task events stop the cycle and hide the hand, and
 * some of them schedule its return through SpawnLater.
 */
#include "game/progression/HandManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/progression/TaskManagerNew.h"

namespace tw::game {

TW_REGISTER_COMPONENT(HandManager);

void HandManager::Reflect(Fields& f) {
  f("_handDestination", _handDestination)("_taskUIImage", _taskUIImage)("_taskManager", _taskManager);
  f("_count", _count)("_taskUIImageScale", _taskUIImageScale)("_handStartPos", _handStartPos);
  f("_animationStaute", _animationStaute)("_flag", _flag)("_canHandSpawn", _canHandSpawn);
  f.Method("CloseHandTutorial", this, &HandManager::CloseHandTutorial);
  f.Method("CloseHandAndSpawnDelayStart", this, &HandManager::CloseHandAndSpawnDelayStart);
}

void HandManager::Awake() {
  // The mere presence of this key retires the hand, whatever its value. removed_ makes OnEnable,
  // Start and Update do nothing if they are still called on the object.
  if (Prefs::HasKey(SaveKeys::HandStartStatue())) {
    removed_ = true;
    Destroy(gameObject());
    return;
  }
  // Kept so that CloseHandTutorial can undo a punch that was cut off halfway.
  if (Transform* img = _taskUIImage.get()) _taskUIImageScale = img->localScale();
  _handStartPos = transform()->localPosition();
  _flag = true;
  _animationStaute = true;
  _count = Prefs::GetInt(SaveKeys::HandTaskValue(), 0);
}

void HandManager::OnEnable() {
  if (removed_) return;
  subs_.Add<&HandManager::NextTaskSpawnAction>(TaskActions::OnNextTaskSpawnAction, this);
  subs_.Add<&HandManager::TaskCameraAction>(EventManager::OnTaskCameraAction, this);
  subs_.Add<&HandManager::TaskAction>(EventManager::OnTaskAction, this);
}

void HandManager::OnDisable() { subs_.Clear(); }

void HandManager::Start() {
  if (removed_) return;
  StartSequence(StartLater());
}

Sequence HandManager::StartLater() {
  // The task manager chooses its current task in its own Start, so this short wait lets that
  // happen first, whichever Start runs earlier.
  co_await Wait(0.01);
  _animationStaute = CurrentUsesHand();
  Show(_animationStaute);
}

// Null means either that there is no task manager or that the chain is finished; callers treat
// both as no hand.
const TaskDataNew* HandManager::Current() const {
  TaskManagerNew* m = _taskManager.get();
  if (!m) m = TaskManagerNew::instance.get();
  return m ? m->currentTaskDataNew : nullptr;
}

bool HandManager::CurrentUsesHand() const {
  const TaskDataNew* t = Current();
  return t && t->tutorialStats.tutorialStatue;
}

bool HandManager::shown() const {
  Image* i = GetComponent<Image>();
  return i && i->enabled();
}

void HandManager::Show(bool on) {
  if (Image* i = GetComponent<Image>()) i->SetEnabled(on);
}

void HandManager::Update() {
  if (removed_) return;
  if (CurrentUsesHand() && _animationStaute) {
    _animationStaute = false;
    StopSequence(_handAnimCO);
    _handAnimCO = StartSequence(Animation());
  }
}

Sequence HandManager::Animation() {
  // A hidden hand ends the cycle with the flag down, so Update does not restart it every frame.
  // SpawnLater raises the flag again.
  if (!shown()) {
    _animationStaute = false;
    co_return;
  }
  Transform* hand = transform();
  if (Transform* dest = _handDestination.get()) Tweens::LocalMove(hand, dest->localPosition(), 0.6f);
  co_await Wait(0.6);
  // Each tap lasts 0.15 s, and the hand shrinks back during the following 0.05 s. A whole cycle
  // takes 0.6 + 2 × 0.15 + 0.65 = 1.55 s.
  for (int tap = 0; tap < 2; ++tap) {
    // A one-swing shake with next to no randomness is a punch; the punch draws no random numbers,
    // so the guide hand never shifts where the island's random things land.
    if (Transform* img = _taskUIImage.get())
      Tweens::PunchScale(img, Vec3(0.1f), 0.15f, 1, 1).SetEase(Ease::InOutExpo).OnComplete([img] { Tweens::Kill(img); });
    Tweens::Scale(hand, 1.1f, 0.15f).OnComplete([hand] { Tweens::Scale(hand, 1.0f, 0.05f); });
    co_await Wait(0.15);
  }
  Tweens::LocalMove(hand, _handStartPos, 0.6f);
  // Slightly longer than the 0.6 s glide, so the hand is back at rest before the next cycle
  // starts.
  co_await Wait(0.65);
  _animationStaute = true;
}

void HandManager::CloseHandTutorial() {
  Show(false);
  Tweens::Kill(transform());
  if (Transform* img = _taskUIImage.get()) {
    Tweens::Kill(img);
    // Killing the punch leaves the image at whatever size it had reached, so its remembered scale
    // is put back.
    img->SetLocalScale(_taskUIImageScale);
  }
  _animationStaute = false;
  _flag = true;
}

void HandManager::CloseHandAndSpawnDelayStart(float delay) {
  CloseHandTutorial();
  StopSequence(_handAnimCO);
  // A spawn still waiting is dropped, so the latest delay counts and an older one cannot show the
  // hand early.
  StopSequence(_handSpawnCO);
  _canHandSpawn = true;
  _handSpawnCO = StartSequence(SpawnLater(delay));
}

// The per-frame rule starts the cycle once the flag is up, so only one cycle ever runs.
Sequence HandManager::SpawnLater(float delay) {
  co_await Wait(delay);
  // Shown before the flag goes up, because Animation gives up at once on a hidden hand.
  Show(true);
  _animationStaute = true;
}

void HandManager::TaskCameraAction(Transform*) {
  if (const TaskDataNew* t = Current(); t && t->tutorialStats.tutorialStatue)
    CloseHandAndSpawnDelayStart(t->tutorialStats.tutorialSpawnDelay);
}

// Reacts to a report of any task, not just the current one, and schedules no return.
void HandManager::TaskAction(TaskType) {
  StopSequence(_handAnimCO);
  CloseHandTutorial();
  StopSequence(_handSpawnCO);
}

void HandManager::NextTaskSpawnAction(const TaskDataNew& task) {
  _count += 1;
  Prefs::SetInt(SaveKeys::HandTaskValue(), _count);
  // The manager moves to the next task before raising this event, so null here means that the last
  // task was claimed. The argument is then that finished task, whose own hand setting must not
  // bring the hand back.
  if (!Current()) {
    // The chain is finished: the hand has nothing left to point at.
    StopSequence(_handAnimCO);
    StopSequence(_handSpawnCO);
    CloseHandTutorial();
    return;
  }
  if (task.tutorialStats.tutorialStatue) CloseHandAndSpawnDelayStart(1.0f);
}

}  // namespace tw::game
