#include <exception>
#include <iostream>

#include "app/App.h"

int main(int argc, char** argv) {
  int code = 0;
  auto opts = tw::app::ParseCommandLine(argc, argv, code);
  if (!opts) return code;
  if (opts->dataDir.empty()) opts->dataDir = tw::app::FindDataDir(argv[0]);
  // The paths that read files report their own errors; this is the last word for anything they
  // missed, so the program still ends with a message and an exit code, never in terminate.
  try {
    return tw::app::Run(*opts);
  } catch (const std::exception& e) {
    std::cerr << "timberwatch: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "timberwatch: stopped by an unknown error\n";
  }
  return 1;
}
