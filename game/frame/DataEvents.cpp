/*
 * Registers the event types and carries out a response: the target, component and method are
 * looked up again on each Invoke, and a call that cannot be resolved is skipped.
 */
#include "game/frame/DataEvents.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tw::game {

TW_REGISTER_ASSET(VoidEvent);
TW_REGISTER_COMPONENT(VoidEventListener);

void VoidResponse::Invoke(Void) const {
  for (const ResponseCall& c : calls) {
    GameObject* g = c.target.get();
    if (!g) continue;
    Component* comp = g->GetComponentByTypeName(c.component);
    MethodCall call = comp ? FindMethod(*comp, c.method) : MethodCall{};
    if (!call) {
      log::debug("response: no method {}.{} on {}", c.component, c.method, g->path());
      continue;
    }
    try {
      call(Json::array());
    } catch (const ContentError& e) {
      // A ContentError costs just this call; other exceptions leave Invoke and drop the remaining
      // calls.
      log::warn("response {}.{} on {}: {}", c.component, c.method, g->path(), e.what());
    }
  }
}

}  // namespace tw::game
