/*
 * Makes the panel appear and disappear by activating or deactivating the object it sits on;
 * Reflect offers both methods under their names.
 */
#include "game/frame/TutorialPanel.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TutorialPanel);

void TutorialPanel::Reflect(Fields& f) {
  f.Method("Hide", this, &TutorialPanel::Hide);
  f.Method("Seek", this, &TutorialPanel::Seek);
}
void TutorialPanel::Hide() { gameObject()->SetActive(false); }
void TutorialPanel::Seek() { gameObject()->SetActive(true); }

}  // namespace tw::game
