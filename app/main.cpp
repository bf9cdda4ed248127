#include "app/App.h"

int main(int argc, char** argv) {
  int code = 0;
  auto opts = tw::app::ParseCommandLine(argc, argv, code);
  if (!opts) return code;
  if (opts->dataDir.empty()) opts->dataDir = tw::app::FindDataDir(argv[0]);
  return tw::app::Run(*opts);
}
