#pragma once
// A panel of the menu scene; buttons call Seek to show it and Hide to put it away.
#include "engine/core/Component.h"
#include "game/presentation/IPanel.h"

namespace tw::game {

class TutorialPanel : public Behaviour, public IPanel {
  TW_COMPONENT(TutorialPanel)
 public:
  void Hide() override;
  void Seek() override;
  void Reflect(Fields& f) override;
};

}  // namespace tw::game
