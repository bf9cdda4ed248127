#pragma once
// The scenario runner: one file's steps over one or more lives of the game.
#include <memory>
#include <ostream>
#include <sstream>

#include "app/App.h"
#include "app/ScenarioInternal.h"
#include "app/Session.h"
#include "engine/prefs/PrefStore.h"

namespace tw::app {

class Runner {
 public:
  Runner(const Options& o, std::ostream& out, std::ostream& err) : opts_(o), out_(&out), err_(&err) {}
  int Run();

 private:
  // Scenario.cpp: lives of the game.
  int RunHere(const Options& o, const json& steps);
  int RunInChildren(const Options& o, const json& steps);
  // Runs steps from `from` in this process: returns the index of the kill step that ends this
  // life, or -1 when the steps ran out.
  int Life(const Options& o, const json& steps, size_t from);
  void EndLife();
  void SendToParent(char kind, const std::string& payload);
  void FlushToParent();

  // ScenarioSteps.cpp
  void Step(const json& s);
  World& W();
  void Frames(double seconds);
  void Frame();
  GameObject* Player();
  void WalkTo(const json& s);
  void Tap(const json& t);
  void Call(const json& s);
  void Spawn(const json& s);
  void Expect(const json& e);
  void Dump(const json& paths);
  json Read(const std::string& path);
  void StartCounting();

  Options opts_;
  std::ostream* out_;
  std::ostream* err_;
  std::string scene_;      // the scene's name (a scene file is added to the content under its stem)
  std::string sceneFile_;  // set when the scene comes from a file beside the scenario
  std::unique_ptr<Session> session_;
  std::unique_ptr<PrefStore> closedSave_;
  std::unique_ptr<LogCapture> logs_;
  PathContext paths_;
  bool running_ = false;
  size_t index_ = 0;
  int fps_ = 120;
  // In a child process: the pipe to the parent and the text not yet sent.
  int parentFd_ = -1;
  std::ostringstream childOut_, childErr_;
};

}  // namespace tw::app
