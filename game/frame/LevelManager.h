#pragma once
// Which tower level is being played: shows that level's scene objects, hands the player the
// level's start point, and moves play on to the next level on a tower transition. When the
// current level's tower stands at its last state and a next level exists, the level-end build
// spot is revealed (at start too, when the saved state is already the last); paying it raises
// the tower's transition.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class MainDataSO;
class TowerDataSO;
class PlayerMovement;

class LevelManager : public Behaviour {
  TW_COMPONENT(LevelManager)
 public:
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<PlayerMovement> _playerMovement;
  std::vector<TowerDataSO*> _towerDataSOList;
  TowerDataSO* _currentTowerData = nullptr;
  std::vector<ObjectRef<GameObject>> _levelList;
  int levelID = 0;
  // The build id of the level-end spot revealed beside a finished tower.
  int levelEndBuildID = 0;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void TowerTransitionAction(int towerID);
  void BotLevelStatsSetAction(int towerID);
  void BuildSomthingAction(ObjectOpenCloseType type, int buildID);

  // The level's start point: its level object's "StartPoint" child, else its tower's reset point.
  Transform* StartPointFor(int level) const;

 private:
  void SetUpFightZone();
  void SetLevel(int level);
  void RevealLevelEndIfDone();
  int levelCount() const { return static_cast<int>(_towerDataSOList.size()); }

  Subscriptions subs_;
};

}  // namespace tw::game
