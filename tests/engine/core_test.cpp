#include <gtest/gtest.h>

#include "engine/core/World.h"

TEST(World, Smoke) {
  tw::World w;
  auto* g = w.CreateObject("a");
  EXPECT_EQ(w.Find("a"), g);
}
