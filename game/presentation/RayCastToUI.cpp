/*
 * Casts each new pointer press through the UI and turns hits on the two button layers into method
 * calls by name on the ExchangeManager above the button.
 */
#include "game/presentation/RayCastToUI.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"

namespace tw::game {

TW_REGISTER_COMPONENT(RayCastToUI);

namespace {
// Calls a method of the machine that owns a button, found among the button's parents.
void CallMachine(GameObject* button, const char* method) {
  // The search starts at the button itself and ends at the nearest machine, even when that machine
  // lacks the method.
  for (GameObject* g = button; g; g = g->parent())
    if (Component* machine = g->GetComponentByTypeName("ExchangeManager")) {
      if (MethodCall call = FindMethod(*machine, method))
        call(Json::array());
      else
        log::warn("ui: the machine at {} has no {}", g->path(), method);
      return;
    }
}
}  // namespace

void RayCastToUI::Update() {
  if (Input::PointerPressedThisFrame()) PressAt(Input::PointerPosition());
}

void RayCastToUI::PressAt(Vec2 screenPos) {
  Canvas* own = GetComponentInParent<Canvas>();
  for (const UIHit& hit : UI::RaycastAll(screenPos)) {
    // Without a parent canvas, hits on any canvas count. The loop goes on after a match, so
    // overlapping buttons each trigger their call.
    if (!hit.gameObject || (own && hit.canvas != own)) continue;
    if (hit.layer == kEfforButtonLayer) CallMachine(hit.gameObject, "EfforButtonTrigger");
    else if (hit.layer == kEfforButtonCovertAllLayer) CallMachine(hit.gameObject, "AllConvertButtonTrigger");
  }
}

void RayCastToUI::Reflect(Fields& f) { f("layer", layer)("_weaponAreaOrExchangeArea", _weaponAreaOrExchangeArea); }

}  // namespace tw::game
