#pragma once
// An enemy's health: arrows (by the enemy's id) and the player's blows take it down; at 0 the enemy
// dies, leaves its tower's list, drops a coin half of the time and lets the player go.
#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Canvas;
class Image;
class ParticleEffect;
}  // namespace tw

namespace tw::game {

class NPCData;

class NPCHealthManager : public Behaviour {
  TW_COMPONENT(NPCHealthManager)
 public:
  int _npcID = 0;
  NPCData* _npcData = nullptr;
  float _currentHelth = 0;
  bool _isDead = false;
  ObjectRef<Image> fillNPC;
  ObjectRef<Transform> _partlicleSpawnPos;
  ObjectRef<ParticleEffect> _arrowParticle;
  ObjectRef<Transform> target;  // the last player who hit it

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override;

  void TakeDamageNPCAction(int npcID, float value);
  void NPCTakeDamageFromPlayerAction(float value, Transform* player);
  // Immediate death: no player is told, the death sound plays.
  void Kill();

 private:
  void Subtract(float value);
  void DeathTest();
  void DieCommon();
  void RefreshBar();

  Subscriptions subs_;
  // The canvas above the bar, looked up again only when the bar or some hierarchy changed.
  Image* canvasOf_ = nullptr;
  uint64_t canvasAt_ = 0;
  Canvas* canvas_ = nullptr;
};

}  // namespace tw::game
