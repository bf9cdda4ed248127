#pragma once
// The preference store as game code sees it: a flat map of string keys to ints, floats and
// strings. Reads come from memory; the end of each frame hands the changes to a writer thread,
// which commits them (see PrefStore).
#include <string>
#include <string_view>

namespace tw {

class PrefStore;

class Prefs {
 public:
  static int GetInt(std::string_view key, int def = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float def = 0);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view def = "");
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Hands off what changed and waits until every change so far is on disk; false when the disk
  // refuses it. Pause, focus loss and quit do this anyway; call it before killing the game on
  // purpose (every finished frame is then committed).
  static bool Flush();
  static void Save() { Flush(); }

  // The store these calls reach; an in-memory store when none is open.
  static PrefStore& Store();
  static void SetStore(PrefStore* s);
};

}  // namespace tw
