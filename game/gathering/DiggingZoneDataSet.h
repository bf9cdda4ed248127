#pragma once
// Placed above a group of resource nodes: hands each of them the registry through which farmer
// bots find nodes to dig. It wakes before the nodes start.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw::game {

class DiggingAreaListSO;

class DiggingZoneDataSet : public Behaviour {
  TW_COMPONENT(DiggingZoneDataSet)
 public:
  DiggingAreaListSO* _diggingObjectsList = nullptr;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
};

}  // namespace tw::game
