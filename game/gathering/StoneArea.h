#pragma once
// A diggable resource node (tree, rock, ore vein). It grows a model into a slot, takes hits
// reported by DestroyStoneAction, throws out pieces on every hit, breaks on the last one and
// regrows after a wait. It keeps nothing across runs.
//
// The node's own object carries its digging trigger zone (the first collider) and the mesh that
// shows the empty node. A node that broke while the player stood in its `_collisionCollider`
// volume grows again only after the player has left it (PlayerLeftStoneCollider).
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class MeshRenderer;
class ParticleEffect;
class Text;
class Image;
}  // namespace tw

namespace tw::game {

class StoneAreaDataSO;
class StoneData;
class CollectData;
class WeaponDataSO;
class MainDataSO;
class DiggingAreaListSO;
struct DiggingObjectsList;
class SOShare;

class StoneArea : public Behaviour {
  TW_COMPONENT(StoneArea)
 public:
  ObjectRef<BoxCollider> _collisionCollider;
  ObjectRef<BoxCollider> _farmerCollider;
  int _stoneID = 0;
  StoneAreaDataSO* _stoneAreaData = nullptr;
  StoneData* _stoneDataSO = nullptr;
  CollectData* _collectData = nullptr;
  WeaponDataSO* _weaponDataSO = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  std::vector<TemplateRef> stoneObject;
  StoneType stoneType = StoneType::not_;
  std::vector<ObjectRef<Transform>> stoneLocations;
  float plantCapacity = 1;
  int _hittodestroyCount = 0;
  ObjectRef<Collider> _mainCol;
  ObjectRef<MeshRenderer> _mainMesh;
  ObjectRef<ParticleEffect> _expoParticle;
  std::vector<ObjectRef<Text>> _diggingTextScore;
  std::vector<ObjectRef<GameObject>> stoneList;
  std::vector<ObjectRef<GameObject>> _stonePieceList;
  ObjectRef<BoxCollider> _outCollider;
  DiggingAreaListSO* _diggingAreaListSO = nullptr;
  bool playerInside = false;
  bool _canCollect = false;
  bool _enable = false;
  ObjectRef<ParticleEffect> objectParticle;
  Vec3 objectScale{1, 1, 1};
  bool _firstStart = true;
  bool isDigging = true;
  ObjectRef<SOShare> soSharer;
  bool _oldTree = false;
  DiggingObjectsList* _myTypeDiggingObjectsList = nullptr;
  ObjectRef<Transform> _particlePos;
  ObjectRef<Image> _timerSlider;
  ObjectRef<Image> _timerSliderBG;
  bool _canSpawn = true;
  bool _botDigging = false;
  ObjectRef<Transform> _botTransform;
  float duration = 0.2f;
  float strength = 0.1f;
  int vibration = 1;
  float randomness = 0.25f;
  bool _vibFlag = true;
  ObjectRef<Transform> _player;
  bool flag = true;
  int _currentDiggingCount = 0;
  bool _canDigging = false;
  bool _moreRandom = false;
  ObjectRef<Text> closeText;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // Event handlers.
  void DestroyStoneAction(int stoneID, int damage, ControllerType controllerType);
  void WeaponDataReturnAction(int ID, int value, WeaponType weaponType, Transform* player);
  void ResetStatueAction();

  // The player's body left this node's "StoneCollider" volume: the outer collider comes back and
  // a new model may grow; an empty node whose regrow wait already ended starts growing again.
  void PlayerLeftStoneCollider();

  // Pieces one hit throws out with the current hit count.
  int PiecesPerHit() const;
  // A growth wait or growth tween is under way.
  bool growthPending() const { return growthPending_; }
  // The regrow wait ended while growth was blocked; waiting for the player to leave.
  bool growthBlocked() const { return growthBlocked_; }

 private:
  Sequence GrowthRoutine();
  Sequence ShakeSequence();
  Sequence NormalHitSequence();
  Sequence LastHitSequence();
  void StartGrowth();
  void GrowOne();
  void GrowthDone(GameObject* model);
  void StartTimerRing();
  Text* PickScoreText();
  void ShowScoreText(Text* t, int pieces);
  void SpawnPieces(int count);
  void HidePart(int index);
  void SetRegistryStatue(bool statue);
  void PlayerInZone(Collider& other);
  bool PlayerInsideCollisionVolume() const;

  bool growthPending_ = false;
  bool growthBlocked_ = false;
  Subscriptions subs_;
};

}  // namespace tw::game
