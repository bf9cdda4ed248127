#pragma once
// The real sound device for window mode: SDL_mixer channels behind the audio system.
#include "engine/audio/Audio.h"

namespace tw {

// Opens the audio device, synthesises every clip and routes `audio`'s channels to the device.
// Returns false when no device opens (the reason is logged); the system then stays silent.
bool InstallSdlAudio(AudioSystem& audio);

}  // namespace tw
