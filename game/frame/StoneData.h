#pragma once
// Per-resource presentation: dig animation, icon and the model of one flying piece.
// Entry k - 1 holds StoneType k (the list starts at wood).
#include <string>
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct StoneDataList {
  StoneType stoneType = StoneType::not_;
  std::string stoneDiggingAnimName;  // the player's animator parameter that plays this dig
  std::string stoneImage;            // icon name in the icon atlas
  TemplateRef stonePiece;            // one flying piece of this resource
  void Reflect(Fields& f) {
    f("stoneType", stoneType)("stoneDiggingAnimName", stoneDiggingAnimName)("stoneImage", stoneImage);
    f("stonePiece", stonePiece);
  }
};

class StoneData : public Asset {
  TW_ASSET(StoneData)
 public:
  std::vector<StoneDataList> StoneDataLists;

  // The first entry with that type, or none.
  StoneDataList* StoneDataReturner(StoneType stoneType);

  void Reflect(Fields& f) override { f("StoneDataLists", StoneDataLists); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
