#pragma once
// Where farmer bots find resource nodes: one list per resource, filled by the nodes as they start.
#include <vector>

#include "engine/content/Asset.h"
#include "engine/core/Transform.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct DiggingAreaData {
  ObjectRef<Transform> diggingTransform;
  bool statue = false;  // can be dug now
  int areaID = 0;       // the node's id
  void Reflect(Fields& f) { f("diggingTransform", diggingTransform)("statue", statue)("areaID", areaID); }
};

struct DiggingObjectsList {
  StoneType diggingAreaType = StoneType::not_;
  std::vector<DiggingAreaData> diggingAreaData;
  void Reflect(Fields& f) { f("diggingAreaType", diggingAreaType)("diggingAreaData", diggingAreaData); }
};

class DiggingAreaListSO : public Asset {
  TW_ASSET(DiggingAreaListSO)
 public:
  std::vector<DiggingObjectsList> levelDataList;

  // The first list for that resource, or none.
  DiggingObjectsList* ListFor(StoneType type);
  // Among the diggable nodes of that resource, the nearest to `from` (the first of equals); or none.
  DiggingAreaData* Nearest(StoneType type, const Vec3& from);

  void Reflect(Fields& f) override { f("levelDataList", levelDataList); }
  void OnLoaded() override {
    for (auto& l : levelDataList) l.diggingAreaData.clear();
  }
};

}  // namespace tw::game
