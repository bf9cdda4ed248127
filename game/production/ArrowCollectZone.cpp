/*
 * Turns the player's entry and exit into the start and stop of arrow collecting on the workshop
 * found among its parents. The taking itself runs in ArrowCreatorArea.
 */
#include "game/production/ArrowCollectZone.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/Constants.h"
#include "game/frame/SaveKeys.h"
#include "game/production/ArrowCreatorArea.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ArrowCollectZone);

void ArrowCollectZone::Awake() { _myArrowCreator = GetComponentInParent<ArrowCreatorArea>(); }

void ArrowCollectZone::OnTriggerEnter(Collider& other) {
  // Comes before the tag test, so it isn't limited to the player. An existing key is left alone,
  // whatever its value.
  if (!Prefs::HasKey(SaveKeys::FirstNpcSpawnStatue())) Prefs::SetInt(SaveKeys::FirstNpcSpawnStatue(), 1);
  if (other.gameObject()->CompareTag(Constants::Tags::Player))
    if (ArrowCreatorArea* w = _myArrowCreator.get()) w->CollectTriggerAction(other.gameObject()->transformPtr());
}

void ArrowCollectZone::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag(Constants::Tags::Player))
    if (ArrowCreatorArea* w = _myArrowCreator.get()) w->ExiTheCollectZoneAction();
}

}  // namespace tw::game
