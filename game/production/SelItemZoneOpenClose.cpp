/*
 * Turns the player's entry into and exit from a trigger collider into open and close events for
 * the sell panel; other colliders are ignored.
 */
#include "game/production/SelItemZoneOpenClose.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/presentation/PanelUIManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SelItemZoneOpenClose);

void SelItemZoneOpenClose::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  EventManager::SellItemPanelOpenCloseAction(true);
  // The panel manager may be absent; the open event has then still gone out.
  if (PanelUIManager* panels = PanelUIManager::panelUIManager.get())
    panels->CheckPanels(PanelUIManager::PanelTypes::exchangePanel);
}

void SelItemZoneOpenClose::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag(Constants::Tags::Player)) return;
  EventManager::SellItemPanelOpenCloseAction(false);
}

}  // namespace tw::game
