#include "game/frame/FrameSystem.h"

#include "game/frame/ApplicationOpenCloseAction.h"
#include "game/frame/SavedLists.h"

namespace tw::game {

FrameSystem::~FrameSystem() { ApplicationOpenCloseAction::Clear(); }

// Lists changed by behaviours are written here, ahead of the store's end-of-frame commit.
void FrameSystem::LateUpdate(World&, float) { JsonListSave::FlushPending(); }

// Changes made while objects were being destroyed go out with the next commit.
void FrameSystem::EndFrame(World&) { JsonListSave::FlushPending(); }

void FrameSystem::Focused(World&, bool focused) {
  if (!focused) ApplicationOpenCloseAction::RunAll();
}

}  // namespace tw::game
