/*
 * Ties the Prefs calls to a store it owns, and flushes that store before unhooking it.
 */
#include "engine/prefs/PrefsSystem.h"

#include "engine/prefs/Prefs.h"

namespace tw {

PrefsSystem::PrefsSystem(const std::string& saveDir)
    : store_(saveDir.empty() ? std::make_unique<PrefStore>() : std::make_unique<PrefStore>(saveDir)) {
  Prefs::SetStore(store_.get());
}

PrefsSystem::~PrefsSystem() {
  store_->Flush();
  // Leaves a store that was set since then in place.
  if (&Prefs::Store() == store_.get()) Prefs::SetStore(nullptr);
}

}  // namespace tw
