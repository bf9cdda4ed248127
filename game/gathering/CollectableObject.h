#pragma once
// One resource piece lying in the world. It cannot be taken in its first second; then the player
// takes it on touch while the backpack has room (gold always fits), and a piece dug by a farmer
// bot flies to that bot instead.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "game/frame/Enums.h"

namespace tw::game {

class BackPackDataSO;

class CollectableObject : public Behaviour {
  TW_COMPONENT(CollectableObject)
 public:
  StoneType _stoneType = StoneType::not_;
  int _addValue = 1;
  bool _farmerCoin = false;
  ObjectRef<Transform> _farmerTransform;
  ObjectRef<Collider> _mainCol;
  bool _inAction = false;
  int coinID = 0;
  BackPackDataSO* _backPackDataSO = nullptr;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  // Whether the player's backpack takes this piece now.
  bool FitsInPack() const;
  // The player touched it: flies into him if it fits.
  void TakeByPlayer(Transform* player);
  // A farmer bot touched it (or its timer fired): flies to the bot if the bot carries this kind and has room.
  void TakeByBot(Transform* bot);

  // Where a piece thrown from `from` (standing on the ground) towards `at` comes down: `at` when
  // the player can walk there, else the first such spot on the way back to `from`; never on a
  // roof, inside a building or out in the sea. The height stays that of `at`.
  static Vec3 Landing(World& w, const Vec3& from, const Vec3& at);

 private:
  Sequence Life();
};

}  // namespace tw::game
