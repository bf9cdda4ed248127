#pragma once
// The guide hand: for tasks authored to use it, it glides from its rest place to the task
// panel's camera button, taps it twice and glides back, over and over.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class TaskManagerNew;
struct TaskDataNew;

class HandManager : public Behaviour {
  TW_COMPONENT(HandManager)
 public:
  ObjectRef<Transform> _handDestination;  // its local position is where the hand goes
  ObjectRef<Transform> _taskUIImage;      // the button image that is tapped
  ObjectRef<TaskManagerNew> _taskManager;
  int _count = 0;  // next-task events seen (saved)
  Vec3 _taskUIImageScale{1, 1, 1};
  Vec3 _handStartPos{0, 0, 0};
  SequenceHandle _handSpawnCO;
  SequenceHandle _handAnimCO;
  bool _animationStaute = false;
  bool _flag = false;
  bool _canHandSpawn = false;

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void CloseHandTutorial();
  void CloseHandAndSpawnDelayStart(float delay);
  bool shown() const;

  void TaskCameraAction(Transform* cameraPos);
  void TaskAction(TaskType comeTaskType);
  void NextTaskSpawnAction(const TaskDataNew& task);

 private:
  const TaskDataNew* Current() const;
  bool CurrentUsesHand() const;
  void Show(bool on);
  Sequence Animation();
  Sequence StartLater();
  Sequence SpawnLater(float delay);
  Subscriptions subs_;
  bool removed_ = false;
};

}  // namespace tw::game
