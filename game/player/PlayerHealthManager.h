#pragma once
// The player's health: a small bar over the character while it is being hit, regeneration a
// while after the last hit, and a restart when health runs out. The maximum follows the level of
// the player's tower.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace tw {
class Image;
}

namespace tw::game {

class NPCController;
class TowerDataSO;

class PlayerHealthManager : public Behaviour {
  TW_COMPONENT(PlayerHealthManager)
 public:
  float _currentHealth = 0;
  float upValue = 2;  // health per second while regenerating; whole part only
  ObjectRef<Image> _fillImage;
  TowerDataSO* _mainTOwerDataSO = nullptr;
  bool _canHealh = false;
  SequenceHandle _healthIUCloseCO;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Reflect(Fields& f) override;

  void TakeDamage(NPCController* hitTarget, float hitValue);
  // npcMaxHealthValue x 1.5 at the tower's current level (the player's own maximum without a tower).
  float MaxHealth() const;
  // The object shown above the character (the first canvas below the player).
  GameObject* bar() const { return bar_.get(); }

 private:
  void ReachFull();
  void ShowBar();
  void HideBar();
  Sequence BarSequence();
  Sequence Refill();
  Sequence Regeneration();
  Sequence FillAtStart();

  ObjectRef<GameObject> bar_;
};

}  // namespace tw::game
