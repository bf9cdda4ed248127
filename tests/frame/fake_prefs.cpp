// Test-only stand-in for the preference store: an in-memory map behind the Prefs facade.
// Remove when the real store lands (it defines the same functions).
#include <map>
#include <string>
#include <variant>

#include "engine/prefs/Prefs.h"

namespace tw {

namespace {
// The map is created on first use, so it is ready even for calls made during static
// initialisation. std::less<> allows lookup by string_view without building a string.
std::map<std::string, std::variant<int, float, std::string>, std::less<>>& Values() {
  static std::map<std::string, std::variant<int, float, std::string>, std::less<>> values;
  return values;
}
template <class T> T Get(std::string_view key, T def) {
  auto it = Values().find(key);
  if (it == Values().end()) return def;
  // Values are not converted: after SetInt, GetFloat on the same key returns the default.
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return def;
}
}  // namespace

int Prefs::GetInt(std::string_view key, int def) { return Get<int>(key, def); }
// Replaces an earlier value of whatever type.
void Prefs::SetInt(std::string_view key, int value) { Values()[std::string(key)] = value; }
float Prefs::GetFloat(std::string_view key, float def) { return Get<float>(key, def); }
void Prefs::SetFloat(std::string_view key, float value) { Values()[std::string(key)] = value; }
std::string Prefs::GetString(std::string_view key, std::string_view def) {
  return Get<std::string>(key, std::string(def));
}
void Prefs::SetString(std::string_view key, std::string_view value) { Values()[std::string(key)] = std::string(value); }
// True for a value of any stored type, even where a getter of another type gives its default.
bool Prefs::HasKey(std::string_view key) { return Values().find(key) != Values().end(); }
void Prefs::DeleteKey(std::string_view key) {
  if (auto it = Values().find(key); it != Values().end()) Values().erase(it);
}
void Prefs::DeleteAll() { Values().clear(); }
// Nothing to write: values last only as long as the process.
void Prefs::Save() {}

}  // namespace tw
