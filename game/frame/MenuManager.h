#pragma once
// The menu scene's panels: both start hidden.
#include "engine/content/Fields.h"
#include "game/frame/Singleton.h"

namespace tw::game {

class TutorialPanel;
class SuccessPanel;

class MenuManager : public Singleton<MenuManager> {
  TW_COMPONENT(MenuManager)
 public:
  ObjectRef<TutorialPanel> tutorialPanel;
  ObjectRef<SuccessPanel> successPanel;

  void Reflect(Fields& f) override;
  void Awake() override;
};

}  // namespace tw::game
