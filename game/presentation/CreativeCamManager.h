#pragma once
// A developer's camera mode for recording footage: keyboard keys play staged shots (camera cuts,
// enemy waves, resource showers, tower stage-ups). The keys work only with the developer switch.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/ParticleEffect.h"
#include "game/frame/Enums.h"

namespace tw::game {

class TowerDataSO;
class StoneData;
class ArcherDataSO;

class CreativeCamManager : public Behaviour {
  TW_COMPONENT(CreativeCamManager)
 public:
  struct CreativeCamClass {
    CreativeType1 creativeType1 = CreativeType1::not_;
    CreativeType2 creativeType2 = CreativeType2::not_;
    ObjectRef<VirtualCamera> cam;
    ObjectRef<Transform> lookPosTransform;  // may be empty
    std::string camName;                    // the animator trigger of the shot
    int state = 0;                          // its place in the sequence (1, 2, ...)
    void Reflect(Fields& f) {
      f("creativeType1", creativeType1)("creativeType2", creativeType2)("cam", cam)("lookPosTransform", lookPosTransform);
      f("camName", camName)("state", state);
    }
  };

  int creativeID = 0;  // which sequence E plays: 1 or 2; anything else turns E off
  ObjectRef<Animator> _mainCamAnim;
  int stateID = 1;
  ObjectRef<GameObject> _playerMovement;
  TowerDataSO* _towerDataSO = nullptr;
  std::vector<ObjectRef<GameObject>> _npcs;
  std::vector<ObjectRef<GameObject>> _lastNPCSpawn;
  ObjectRef<StateDrivenCamera> _stateDrivenCamera;
  std::vector<ObjectRef<ParticleEffect>> _towerExpoParticle;
  ObjectRef<Transform> _towerBodyPart;
  std::vector<ObjectRef<GameObject>> _towerCloseobject;
  StoneData* _stoneDataSO = nullptr;
  ObjectRef<VirtualCamera> _playerFollowCam;
  ArcherDataSO* _lastTowerRangeSet = nullptr;
  std::vector<ObjectRef<GameObject>> woodAndStoneObj;
  ObjectRef<GameObject> _towerWood, _towerStone, _towerGold;
  bool _canStateDownForTower = false;
  std::vector<ObjectRef<GameObject>> _openEnvrmntObj;
  ObjectRef<GameObject> _towerCloseObj;
  ObjectRef<GameObject> _openTowerObj;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  std::vector<CreativeCamClass> creative1CamClassList;
  std::vector<CreativeCamClass> creative2CamClassList;

  void Awake() override;
  void Update() override;
  void Reflect(Fields& f) override;

  void TriggerCamAction1(CreativeCamClass shot);
  void TriggerCamAction2(CreativeCamClass shot);

 private:
  Sequence Shower(int count, StoneType type, GameObject* newModel, GameObject* oldModel, float zoneSize, float fov);
  Sequence RandomShower();
  Sequence WalkToTower();
  void DropPiece(StoneType type);
  void PlayExplosions();
  void ShowAll(const std::vector<ObjectRef<GameObject>>& list, bool on);
  void SetPlayerBool(const char* name, bool on);
  void AfterShot(const CreativeCamClass& shot);
  std::vector<Transform*> FireZones() const;
  bool diggingStopped_ = false;
};

}  // namespace tw::game
