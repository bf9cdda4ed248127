#pragma once
// Tags that recognise what entered a trigger zone, and shared tuning constants.
namespace tw::game::Constants {

struct Tags {
  static constexpr const char* Player = "Player";
  static constexpr const char* NPC = "NPC";
  static constexpr const char* OutNPC = "OutNPC";
  static constexpr const char* FarmerBot = "FarmerBot";
  static constexpr const char* GroundGrass = "GroundGrass";
  static constexpr const char* GroundSand = "GroundSand";
  static constexpr const char* Tower = "Tower";
  // The two digging-area tags are not spelled like their names.
  static constexpr const char* DiggingAreaWood = "FarmerCollider";
  static constexpr const char* DiggingAreaStone = "FarmerColliderStone";
  static constexpr const char* FarmerHouseDropZone = "FarmerHouseDropZone";
  static constexpr const char* Helper = "Helper";
  static constexpr const char* HelperV2 = "HelperV2";
  static constexpr const char* TowerUpgradeArea = "TowerUpgradeArea";
  // Recognised by the player's collider and the machines' buttons, outside the table above.
  static constexpr const char* StoneCollider = "StoneCollider";
};

// Interaction layer names.
struct Layers {
  static constexpr const char* EfforButton = "EfforButton";
  static constexpr const char* EfforButtonCovertAll = "EfforButtonCovertAll";
};

struct Parameters {
  static constexpr float MONEY_DROP_SPEED = 0.1f;
  static constexpr int MONEY_FACTOR = 1;
};

}  // namespace tw::game::Constants
