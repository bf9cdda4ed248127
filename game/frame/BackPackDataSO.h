#pragma once
// The player's backpack, and the pack record shared with farmer bots and trains.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct LevelIncreaseValue {
  int maxPackCount = 0;
  void Reflect(Fields& f) { f("maxPackCount", maxPackCount); }
};

struct RequestValue {
  StoneTypes::StoneType StoneType = StoneTypes::StoneType::not_;
  int value = 0;
  void Reflect(Fields& f) { f("StoneType", StoneType)("value", value); }
};

struct BackPackData {
  StoneType coinType = StoneType::not_;
  int currentPackValue = 0;  // units carried; gold never counts
  int packLevel = 0;
  int startSize = 0;
  std::vector<LevelIncreaseValue> maxPackValues;  // capacity by upgrade level
  std::vector<RequestValue> requestValues;

  // Capacity at `level`, clamped into the table; 0 for an empty table.
  int CapacityAt(int level) const;
  void Reflect(Fields& f) {
    f("coinType", coinType)("currentPackValue", currentPackValue)("packLevel", packLevel)("startSize", startSize);
    f("maxPackValues", maxPackValues)("requestValues", requestValues);
  }
};

class BackPackDataSO : public Asset {
  TW_ASSET(BackPackDataSO)
 public:
  std::vector<BackPackData> backPackDataList;  // only the first entry is used: the player's pack

  // True while the pack holds less than the capacity of `level` (there is room).
  bool ReturnPackStatue(int level) const;
  // The capacity at the current level of the player's pack upgrade.
  int ReturnMaxCapacity() const;

  void Reflect(Fields& f) override { f("backPackDataList", backPackDataList); }
  void Validate(ContentIssues& issues) const override;
};

// Errors for a pack whose capacity table does not cover every level of its upgrade.
void CheckPackLevels(const BackPackData& pack, UpgradeType upgrade, const std::string& at, ContentIssues& issues);

}  // namespace tw::game
