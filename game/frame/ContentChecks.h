#pragma once
// Helpers for invariants that span data assets.
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "game/frame/Enums.h"

namespace tw::game {

template <class T> std::vector<T*> AllAssets() {
  ContentDB* db = ContentDB::Current();
  return db ? db->All<T>() : std::vector<T*>{};
}

// Level rows of an upgrade in the loaded upgrade tables: the largest row count among the tables
// that list it, or -1 when no table lists it.
int UpgradeLevelRows(UpgradeType type);

template <class E> std::string Quoted(E e) { return std::string("'") + Name(e) + "'"; }

}  // namespace tw::game
