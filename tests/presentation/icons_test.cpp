/*
 * Reads each named UI icon's pixels from the atlas and checks that it is visible enough and that
 * no two icons have identical bytes; an unknown name has to be reported as not found.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/Icons.h"

using namespace tw;

TEST(UIIcons, EveryGameIconExistsAndIsDistinct) {
  const char* names[] = {
      "wood", "stone", "metal", "gold", "woodblock", "arrow", "amatis", "azure", "oldtree", "npc", "customCoin1",
      "customCoin2", "axe", "pickAxe", "pickAxee", "sword", "axeUpgrade", "pickaxeUpgrade", "woodFarmer",
      "stoneFarmer", "exchangeWood", "exchangeStone", "exchangeArrow", "train", "storage", "towerUpgrade",
      "playerPack", "farmerWood", "farmerStone", "backpack", "coin", "settings", "close", "lock", "check", "hand",
      "joystick_base", "joystick_knob"};
  std::set<std::string> seen;  // the pixels as bytes
  for (const char* n : names) {
    SCOPED_TRACE(n);
    auto px = IconAtlas::Get().Pixels(n);
    ASSERT_EQ(px.size(), size_t(IconAtlas::kCell * IconAtlas::kCell * 4));
    int opaque = 0;
    // Starts at byte 3 and steps by four because alpha is the last byte of a pixel, so the sum
    // counts pixels more than half opaque.
    for (size_t i = 3; i < px.size(); i += 4) opaque += px[i] > 128;
    EXPECT_GT(opaque, IconAtlas::kCell * IconAtlas::kCell / 10) << "an icon must be clearly visible";
    EXPECT_TRUE(seen.insert(std::string(px.begin(), px.end())).second) << "looks exactly like another icon";
  }
  Vec4 uv;
  EXPECT_FALSE(IconAtlas::Get().Find("nosuchicon", uv));
}
