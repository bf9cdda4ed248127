#pragma once
// One arrow train: which workshop it serves and its load.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/BackPackDataSO.h"

namespace tw::game {

class TrainPackData : public Asset {
  TW_ASSET(TrainPackData)
 public:
  int trainID = 0;  // matches the train with its arrow workshop
  float trainSpeed = 0;
  float trainStartSpeed = 0;
  std::vector<float> trainSpeedIncreaseValue;
  std::vector<BackPackData> trainPackData;  // the first entry is the train's load

  void Reflect(Fields& f) override {
    f("trainID", trainID)("trainSpeed", trainSpeed)("trainStartSpeed", trainStartSpeed);
    f("trainSpeedIncreaseValue", trainSpeedIncreaseValue)("trainPackData", trainPackData);
  }
  void Validate(ContentIssues& issues) const override {
    if (trainPackData.empty()) issues.Error("trainPackData", "expected the train's load as the first entry, got none");
  }
};

}  // namespace tw::game
