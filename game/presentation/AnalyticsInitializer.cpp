/*
 * Initialises analytics once at start, and does nothing when no ads system is current.
 */
#include "game/presentation/AnalyticsInitializer.h"

#include "engine/audio/Ads.h"
#include "engine/content/Registry.h"

namespace tw::game {

TW_REGISTER_COMPONENT(AnalyticsInitializer);

void AnalyticsInitializer::Start() {
  if (AdsSystem* s = AdsSystem::Current()) s->analytics().Initialize();
}

}  // namespace tw::game
