/*
 * Expands the four event lists into the static event objects and raise methods their classes
 * declare, one definition per list entry.
 */
#include "game/frame/EventManager.h"

namespace tw::game {

#define TW_HUB(...) TW_EVENT_DEFINE(EventManager, __VA_ARGS__)
TW_HUB_EVENTS(TW_HUB)
#define TW_INTERACTION(...) TW_EVENT_DEFINE(InteractionEvent, __VA_ARGS__)
TW_INTERACTION_EVENTS(TW_INTERACTION)
#define TW_TASK(...) TW_EVENT_DEFINE(TaskActions, __VA_ARGS__)
TW_TASK_EVENTS(TW_TASK)
#define TW_CUSTOME_VIEW(...) TW_EVENT_DEFINE(CustomeViewActions, __VA_ARGS__)
TW_CUSTOME_VIEW_EVENTS(TW_CUSTOME_VIEW)

}  // namespace tw::game
