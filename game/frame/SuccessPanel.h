#pragma once
// A menu panel: Hide hides its object, Seek shows it.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/IPanel.h"

namespace tw::game {

class SuccessPanel : public Behaviour, public IPanel {
  TW_COMPONENT(SuccessPanel)
 public:
  void Reflect(Fields& f) override;
  void Hide() override;
  void Seek() override;
};

}  // namespace tw::game
