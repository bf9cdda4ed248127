// libFuzzer's entry for one target, chosen when the fuzzer is built (TW_FUZZ_TARGET).
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzTargets.h"

#ifndef TW_FUZZ_TARGET
#error "build with -DTW_FUZZ_TARGET=\"name\""
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  spdlog::set_level(spdlog::level::off);
  // Checked at start because the entry point for inputs uses the target without a null test.
  if (!tw::fuzz::FindTarget(TW_FUZZ_TARGET)) {
    std::fprintf(stderr, "no fuzz target named %s\n", TW_FUZZ_TARGET);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the search by name runs for the first input only and later ones reuse the pointer.
  static const tw::fuzz::Target* target = tw::fuzz::FindTarget(TW_FUZZ_TARGET);
  target->run(data, size);
  return 0;
}
