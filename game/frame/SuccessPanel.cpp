/*
 * Shows or hides the panel by switching its whole object on or off, and exposes both actions by
 * name through Reflect.
 */
#include "game/frame/SuccessPanel.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SuccessPanel);

void SuccessPanel::Reflect(Fields& f) {
  f.Method("Hide", this, &SuccessPanel::Hide);
  f.Method("Seek", this, &SuccessPanel::Seek);
}
void SuccessPanel::Hide() { gameObject()->SetActive(false); }
void SuccessPanel::Seek() { gameObject()->SetActive(true); }

}  // namespace tw::game
