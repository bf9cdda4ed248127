#pragma once
// The level objects, one per level (kept for content; the game does not read it).
#include <vector>

#include "engine/content/Asset.h"

namespace tw::game {

struct LevelDataList {
  ObjectRef<GameObject> levelObject;
  void Reflect(Fields& f) { f("levelObject", levelObject); }
};

class LevelDataSO : public Asset {
  TW_ASSET(LevelDataSO)
 public:
  std::vector<LevelDataList> levelDataList;
  void Reflect(Fields& f) override { f("levelDataList", levelDataList); }
};

}  // namespace tw::game
