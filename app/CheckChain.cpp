// `timberwatch check-chain`: loads the shipped scene on a fresh, throw-away save and walks the
// task chain's data.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/App.h"
#include "app/Session.h"
#include "engine/content/Content.h"
#include "game/progression/ChainCheck.h"

namespace tw::app {

int RunCheckChain(const Options& opts, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  // Works on a copy, so a save directory given by the caller is replaced and the check never runs
  // on it.
  Options o = opts;
  char tmpl[] = "/tmp/timberwatch-chain-XXXXXX";
  char* dir = mkdtemp(tmpl);
  if (!dir) {
    err << "check-chain: cannot make a temporary save directory\n";
    return 2;
  }
  o.saveDir = dir;
  int code = 0;
  {
    // The inner block destroys the session before its save directory is removed below.
    Session s(o);
    try {
      s.Start(o.scene.empty() ? "MainScene" : o.scene);
      std::vector<std::string> issues = game::CheckSceneChain(s.world());
      // Each issue gets its own line on err, and a single one is enough for exit code 1.
      for (const std::string& i : issues) err << "check-chain: " << i << "\n";
      if (issues.empty())
        out << "check-chain: the task chain of " << s.sceneName() << " is sound\n";
      else
        code = 1;
    } catch (const ContentError& e) {
      err << "check-chain: the game's content has errors:\n" << e.what() << "\n";
      code = 1;
    }
  }
  std::error_code ec;
  // Removal errors land in ec and are ignored, so a leftover directory does not change the result.
  fs::remove_all(dir, ec);
  return code;
}

}  // namespace tw::app
