#pragma once
// One kind of farmer bot: the resource it carries and its pack size by upgrade level.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/Enums.h"

namespace tw::game {

class FarmerBotDataSO : public Asset {
  TW_ASSET(FarmerBotDataSO)
 public:
  std::vector<BackPackData> backPackDataList;  // the first entry: resource and capacities
  ObjectOpenCloseType OpenCloseType = ObjectOpenCloseType::not_;
  UpgradeType farmerUpgradeType = UpgradeType::not_;  // its level indexes maxPackValues

  void Reflect(Fields& f) override {
    f("backPackDataList", backPackDataList)("OpenCloseType", OpenCloseType)("farmerUpgradeType", farmerUpgradeType);
  }
  void Validate(ContentIssues& issues) const override {
    if (backPackDataList.empty())
      issues.Error("backPackDataList", "expected the farmer's pack as the first entry, got none");
    else
      CheckPackLevels(backPackDataList.front(), farmerUpgradeType, "backPackDataList[0]", issues);
  }
};

}  // namespace tw::game
