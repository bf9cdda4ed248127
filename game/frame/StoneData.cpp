/*
 * Looks up a resource's presentation entry by its type and checks that the list follows the
 * resource numbers.
 */
#include "game/frame/StoneData.h"

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(StoneData);

// The pointer aims into StoneDataLists, so it must not be kept across a change to the list's size;
// a type with no entry gives null.
StoneDataList* StoneData::StoneDataReturner(StoneType stoneType) {
  for (auto& e : StoneDataLists)
    if (e.stoneType == stoneType) return &e;
  return nullptr;
}

void StoneData::Validate(ContentIssues& issues) const {
  // The player picks the dig animation by position: entry k - 1 is type k.
  for (size_t i = 0; i < StoneDataLists.size(); ++i) {
    std::string at = "StoneDataLists[" + std::to_string(i) + "]";
    // Entry 0 must be type 1 and entry 1 type 2, so leaving out one entry in the middle also
    // reports every entry after it.
    StoneType want = static_cast<StoneType>(i + 1);
    if (StoneDataLists[i].stoneType != want)
      issues.Error(at + ".stoneType", "expected " + Quoted(want) + " (entries follow the resource numbers from " +
                                          "wood), got " + Quoted(StoneDataLists[i].stoneType));
    if (!StoneDataLists[i].stonePiece) issues.Error(at + ".stonePiece", "every resource needs a piece template");
  }
  if (StoneDataLists.empty()) issues.Error("StoneDataLists", "expected an entry per resource, got none");
}

}  // namespace tw::game
