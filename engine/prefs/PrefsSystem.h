#pragma once
// Opens the save of a world, hands each frame's changes to the store's writer thread at the end of
// the frame, and flushes (waits until all is on disk) when the app is paused, loses focus and
// quits. While it lives, the Prefs calls reach its store.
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

  void EndFrame(World&) override { store_->Submit(); }
  void Paused(World&, bool paused) override {
    if (paused) store_->Flush();
  }
  void Focused(World&, bool focused) override {
    if (!focused) store_->Flush();
  }
  void Quitting(World&) override { store_->Flush(); }
  // Returns once every finished frame's changes are on disk; what was written since the last
  // finished frame stays uncommitted.
  void WaitCommitted() { store_->WaitSubmitted(); }

 private:
  std::unique_ptr<PrefStore> store_;
};

}  // namespace tw
