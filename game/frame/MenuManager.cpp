/*
 * Hides the menu's two panels when the scene's one active manager wakes.
 */
#include "game/frame/MenuManager.h"

#include "engine/content/Registry.h"
#include "game/presentation/SuccessPanel.h"
#include "game/presentation/TutorialPanel.h"

namespace tw::game {

TW_REGISTER_COMPONENT(MenuManager);

void MenuManager::Reflect(Fields& f) { f("tutorialPanel", tutorialPanel)("successPanel", successPanel); }

void MenuManager::Awake() {
  Singleton<MenuManager>::Awake();
  // A manager that is not the instance leaves the panels alone; unset panels are skipped.
  if (!isInstance()) return;
  if (TutorialPanel* t = tutorialPanel.get()) t->Hide();
  if (SuccessPanel* s = successPanel.get()) s->Hide();
}

}  // namespace tw::game
