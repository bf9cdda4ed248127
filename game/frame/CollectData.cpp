/*
 * Looks up a resource counter by type and validates that the list can also be indexed by resource
 * number.
 */
#include "game/frame/CollectData.h"

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(CollectData);

// The pointer leads into the vector, so it is invalid once the list grows or is reloaded.
CollectDataList* CollectData::CoinCountReturner(StoneType stoneType) {
  for (auto& e : CollectDataListt)
    if (e.stoneType == stoneType) return &e;
  return nullptr;
}

void CollectData::Validate(ContentIssues& issues) const {
  // Machines index this list by the resource number, so entry k must be type k, for every type.
  for (size_t k = 0; k < CollectDataListt.size(); ++k) {
    // Entry 4 must be gold, for example, because gold is number 4.
    StoneType want = static_cast<StoneType>(k);
    if (CollectDataListt[k].stoneType != want)
      issues.Error("CollectDataListt[" + std::to_string(k) + "].stoneType",
                   "expected " + Quoted(want) + " (entries follow the resource numbers), got " +
                       Quoted(CollectDataListt[k].stoneType));
  }
  // The name table has 13 entries including not_, so the list needs 13 too.
  size_t all = EnumNames<StoneType>::entries().size();
  if (CollectDataListt.size() != all)
    issues.Error("CollectDataListt", "expected one entry per resource type (" + std::to_string(all) + "), got " +
                                         std::to_string(CollectDataListt.size()));
}

}  // namespace tw::game
