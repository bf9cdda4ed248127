#pragma once
// One kind of resource node: what it yields, what digs it, how it regrows.
#include "engine/content/Asset.h"
#include "engine/core/Math.h"
#include "game/frame/Enums.h"

namespace tw::game {

class StoneAreaDataSO : public Asset {
  TW_ASSET(StoneAreaDataSO)
 public:
  struct StoneArea {
    StoneTypes::StoneType stoneType = StoneTypes::StoneType::not_;
    WeaponTypes::WeaponType weaponType = WeaponTypes::WeaponType::not_;
    UpgradeTypes::UpgradeType UpgradeType = UpgradeTypes::UpgradeType::not_;  // its level sets the yield
    float spawnTimer = 0;  // regrow wait
    int addCoinValue = 0;  // pieces of one full break, spread over its hits
    float timeToGrow = 0;  // regrow animation time
    bool timerSliderStatue = false;
    Color particleColor;
    void Reflect(Fields& f) {
      f("stoneType", stoneType)("weaponType", weaponType)("UpgradeType", UpgradeType)("spawnTimer", spawnTimer);
      f("addCoinValue", addCoinValue)("timeToGrow", timeToGrow)("timerSliderStatue", timerSliderStatue);
      f("particleColor", particleColor);
    }
  };

  StoneArea stoneAreaData;

  void Reflect(Fields& f) override { f("stoneAreaData", stoneAreaData); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
