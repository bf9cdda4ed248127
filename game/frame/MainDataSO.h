#pragma once
// The player and play state shared by every component.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

class MainDataSO : public Asset {
  TW_ASSET(MainDataSO)
 public:
  int levelID = 0;  // index of the current tower into the tower lists and machine level tables
  int currentMoney = 0;
  int areaID = 0;
  std::vector<int> weaponLevels;  // by StoneType number: the tool level farmer bots dig with
  bool isDigging = false;
  float playerMaxHealth = 0;
  float playerCurrentHealth = 0;
  float playerDamageValue = 0;
  bool _isGrounGrass = false;
  bool _isGrounSand = false;
  bool isPlayerInsideSafeZone = false;
  int currentTower = 0;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void OnLoaded() override { isDigging = false; }
};

}  // namespace tw::game
