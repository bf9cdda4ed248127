#include "app/Session.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/input/InputSystem.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options& o, const std::string&) {
  w.AddSystem<InputSystem>();
  // Silent until the window loop installs the sound device (InstallSdlAudio / InstallSdlRumble).
  w.AddSystem<AudioSystem>()->SetLibrary(SoundLibraryFor(o.dataDir));
  w.AddSystem<HapticsSystem>();
}

}  // namespace tw::app
