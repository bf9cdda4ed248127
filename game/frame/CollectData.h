#pragma once
// The player's resource counters: entry k holds StoneType k.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct CollectDataList {
  StoneType stoneType = StoneType::not_;
  int coinCount = 0;  // amount held
  void Reflect(Fields& f) { f("stoneType", stoneType)("coinCount", coinCount); }
};

class CollectData : public Asset {
  TW_ASSET(CollectData)
 public:
  std::vector<CollectDataList> CollectDataListt;

  // The first entry with that type, or none.
  CollectDataList* CoinCountReturner(StoneType stoneType);

  void Reflect(Fields& f) override { f("CollectDataListt", CollectDataListt); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
