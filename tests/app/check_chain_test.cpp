#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/App.h"

// The shipped island's task chain passes the chain check, as `timberwatch check-chain` runs it.
TEST(CheckChain, TheShippedChainIsSound) {
  tw::app::Options o;
  o.dataDir = std::string(TW_SOURCE_DIR) + "/data";
  o.logLevel = "warn";
  std::ostringstream out, err;
  EXPECT_EQ(tw::app::RunCheckChain(o, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("is sound"), std::string::npos) << out.str();
}
