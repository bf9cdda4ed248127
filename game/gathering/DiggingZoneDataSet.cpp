#include "game/gathering/DiggingZoneDataSet.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/frame/DiggingAreaListSO.h"
#include "game/gathering/StoneArea.h"

namespace tw::game {

TW_REGISTER_COMPONENT(DiggingZoneDataSet);

void DiggingZoneDataSet::Reflect(Fields& f) { f("_diggingObjectsList", _diggingObjectsList); }

void DiggingZoneDataSet::Validate(ContentIssues& issues) const {
  if (!_diggingObjectsList) issues.Error("_diggingObjectsList", "expected the registry of diggable nodes");
}

void DiggingZoneDataSet::Awake() {
  // Inactive nodes too: a node shown later (the next level) still registers when it starts.
  auto nodes = GetComponentsInChildren<StoneArea>(true);
  for (StoneArea* n : nodes) n->_diggingAreaListSO = _diggingObjectsList;
  log::debug("{}: {} resource nodes", gameObject()->path(), nodes.size());
}

}  // namespace tw::game
