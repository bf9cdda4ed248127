#pragma once
// Keeps one full-screen panel open at a time: opening one hides the others.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"

namespace tw::game {

class PanelUIManager : public Behaviour {
  TW_COMPONENT(PanelUIManager)
 public:
  using PanelTypes = PanelUIManagerTypes::PanelTypes;
  struct UIPanelClass {
    PanelTypes panelType = PanelTypes::not_;
    ObjectRef<GameObject> ui_panel;
    void Reflect(Fields& f) { f("panelType", panelType)("ui_panel", ui_panel); }
  };

  // The latest instance to wake; reads as empty once it is destroyed.
  static inline ObjectRef<PanelUIManager> panelUIManager;
  std::vector<UIPanelClass> UIPanelDataList;

  void Awake() override;
  void Reflect(Fields& f) override;

  // Hides every listed panel of another type; the requested one is left to its owner.
  void CheckPanels(PanelTypes requestPanelType);
};

}  // namespace tw::game
