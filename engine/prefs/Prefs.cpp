/*
 * Forwards the static Prefs calls to one process-wide PrefStore, looked up anew on each call, so a
 * SetStore takes effect from the next call on.
 */
#include "engine/prefs/Prefs.h"

#include "engine/prefs/PrefStore.h"

namespace tw {

namespace {
PrefStore* g_store = nullptr;

// Built on first use and kept until exit; values written here are not carried over to a store set
// later.
PrefStore& Fallback() {
  static PrefStore memory;
  return memory;
}
}  // namespace

PrefStore& Prefs::Store() { return g_store ? *g_store : Fallback(); }
// The pointer is not owned: set null before destroying the store, or later calls reach a dead
// object.
void Prefs::SetStore(PrefStore* s) { g_store = s; }

int Prefs::GetInt(std::string_view key, int def) { return Store().GetInt(key, def); }
void Prefs::SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
float Prefs::GetFloat(std::string_view key, float def) { return Store().GetFloat(key, def); }
void Prefs::SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
std::string Prefs::GetString(std::string_view key, std::string_view def) { return Store().GetString(key, def); }
void Prefs::SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
bool Prefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void Prefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void Prefs::DeleteAll() { Store().DeleteAll(); }
bool Prefs::Flush() { return Store().Flush(); }

}  // namespace tw
