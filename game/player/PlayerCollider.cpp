/*
 * Reacts to trigger zones by tag: ground zones set the ground flags in the shared data and can end
 * a swim, and leaving a node's volume lets that node grow again. The swim event sets _canTrigger,
 * which decides whether touching ground reports the swim's end.
 */
#include "game/player/PlayerCollider.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PlayerCollider);

void PlayerCollider::Start() {
  if (!_mainData)
    if (SOShare* so = SOShare::Find()) _mainData = so->mainDataSO;
}

void PlayerCollider::OnEnable() { subs_.Add<&PlayerCollider::PlayerSwimmAction>(EventManager::OnPlayerSwimmAction, this); }
void PlayerCollider::OnDisable() { subs_.Clear(); }

void PlayerCollider::PlayerSwimmAction(bool statue, Transform*) { _canTrigger = statue; }

void PlayerCollider::OnTriggerEnter(Collider& other) {
  const bool grass = other.CompareTag(Constants::Tags::GroundGrass);
  const bool sand = other.CompareTag(Constants::Tags::GroundSand);
  if (!grass && !sand) return;
  if (_mainData) {
    // Both flags are written together, so stepping onto one ground clears the other.
    _mainData->_isGrounGrass = grass;
    _mainData->_isGrounSand = sand;
  }
  if (_canTrigger) EventManager::PlayerSwimmAction(false, other.transform());
}

void PlayerCollider::OnTriggerExit(Collider& other) {
  if (!other.CompareTag(Constants::Tags::StoneCollider)) return;
  // The node that owns the volume: its outer collider comes back and it may grow again. The
  // node is reached through its field table, so this sensor needs nothing else of it.
  for (GameObject* g = other.gameObject(); g; g = g->parent()) {
    // The volume may sit anywhere below its node, so the walk goes up from the collider's own
    // object and stops at the first node found.
    Component* node = g->GetComponentByTypeName("StoneArea");
    if (!node) continue;
    Json out;
    // The collider reference reads as an object whose "object" entry names the collider's owner.
    // Any other shape leaves the collider alone, and _canSpawn is still written.
    if (ReadField(*node, "_outCollider", out) && out.is_object() && out.contains("object") &&
        out["object"].is_string())
      if (GameObject* o = world().Find(out["object"].get<std::string>()))
        if (auto* c = o->GetComponent<BoxCollider>()) c->SetEnabled(true);
    std::string error;
    if (!WriteField(*node, "_canSpawn", true, &error))
      log::warn("player: the node at {} takes no _canSpawn flag: {}", g->path(), error);
    return;
  }
}

void PlayerCollider::Reflect(Fields& f) { f("_canTrigger", _canTrigger)("_mainData", _mainData); }

}  // namespace tw::game
