// Every input kept under tests/fuzz/<target>/ (seeds and inputs that once crashed a fuzzer) goes
// through its target again; any crash or sanitizer report fails the run.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

TEST(Fuzz, KeptInputsReplayCleanly) {
  auto level = spdlog::get_level();
  spdlog::set_level(spdlog::level::off);
  for (const tw::fuzz::Target& t : tw::fuzz::Targets()) {
    fs::path dir = fs::path(TW_SOURCE_DIR) / "tests" / "fuzz" / t.name;
    if (!fs::is_directory(dir)) continue;
    for (auto& e : fs::directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      SCOPED_TRACE(e.path().string());
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
  spdlog::set_level(level);
}
