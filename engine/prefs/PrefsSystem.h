#pragma once
// Opens the save of a world and commits it at the end of every frame, when the app is paused,
// loses focus and quits. While it lives, the Prefs calls reach its store.
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"

namespace tw {

class PrefsSystem : public WorldSystem {
 public:
  // An empty `saveDir` keeps the store in memory.
  explicit PrefsSystem(const std::string& saveDir);
  ~PrefsSystem() override;

  PrefStore& store() { return *store_; }

  void EndFrame(World&) override { store_->Commit(); }
  void Paused(World&, bool paused) override {
    if (paused) store_->Commit();
  }
  void Focused(World&, bool focused) override {
    if (!focused) store_->Commit();
  }
  void Quitting(World&) override { store_->Commit(); }
  // Returns once every finished frame's changes are on disk; what was written since the last
  // finished frame stays uncommitted. (Each frame commits before it ends, so nothing is pending.)
  void WaitCommitted() {}

 private:
  std::unique_ptr<PrefStore> store_;
};

}  // namespace tw
