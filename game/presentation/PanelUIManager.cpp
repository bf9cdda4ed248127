/*
 * Closes the listed panels of other types by deactivating them and setting their scale to zero, so
 * whoever reopens one has to restore both the active flag and the scale.
 */
#include "game/presentation/PanelUIManager.h"

#include "engine/content/Registry.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PanelUIManager);

void PanelUIManager::Awake() { panelUIManager.reset(this); }

void PanelUIManager::CheckPanels(PanelTypes requestPanelType) {
  for (UIPanelClass& p : UIPanelDataList) {
    if (p.panelType == requestPanelType) continue;
    if (GameObject* g = p.ui_panel.get()) {
      g->SetActive(false);
      g->transform().SetLocalScale(Vec3(0));
    }
  }
}

void PanelUIManager::Reflect(Fields& f) {
  f("UIPanelDataList", UIPanelDataList);
  f.Method("CheckPanels", this, &PanelUIManager::CheckPanels);
}

}  // namespace tw::game
