/*
 * Plays the game's clips through SDL_mixer. InstallSdlAudio opens the device, prepares a mixer
 * chunk for each clip the library names, and only then hands the backend to the audio system. Play
 * finds chunks by clip address and converts a clip it has not met before, while the destructor
 * undoes just those steps of Open that succeeded.
 */
#include "engine/platform/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <map>

#include "engine/core/Log.h"

namespace tw {

namespace {

// A clip as an in-memory WAV file: SDL_mixer converts it to whatever the device opened with.
std::vector<uint8_t> WavBytes(const AudioClip& c) {
  const uint32_t dataBytes = static_cast<uint32_t>(c.samples.size() * sizeof(int16_t));
  std::vector<uint8_t> out(44 + dataBytes);
  uint8_t* p = out.data();
  // Writes the low byte first, as WAV requires, whatever the byte order of the machine.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](uint16_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
  };
  auto tag = [&](const char* t) {
    std::memcpy(p, t, 4);
    p += 4;
  };
  tag("RIFF");
  // This size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the data
  // header make 36, plus the samples.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kAudioSampleRate);
  // Bytes per second for one channel of 2-byte samples; the next two fields are bytes per frame
  // and bits per sample.
  put32(kAudioSampleRate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(dataBytes);
  for (int16_t s : c.samples) put16(static_cast<uint16_t>(s));
  return out;
}

class SdlAudioBackend : public AudioBackend {
 public:
  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::warn("audio: no sound ({})", SDL_GetError());
      return false;
    }
    subsystem_ = true;
    if (Mix_OpenAudioDevice(kAudioSampleRate, AUDIO_S16SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
      log::warn("audio: the sound device did not open ({})", Mix_GetError());
      return false;
    }
    opened_ = true;
    // Every channel the system may address must exist: the mixer ignores plays beyond them.
    if (Mix_AllocateChannels(kAudioChannels) < kAudioChannels) {
      log::warn("audio: the mixer gave fewer than {} channels", kAudioChannels);
      return false;
    }
    return true;
  }

  ~SdlAudioBackend() override {
    if (opened_) {
      // Channels stop before their chunks are freed, and the chunks go before the mixer closes.
      Mix_HaltChannel(-1);
      for (auto& [clip, e] : chunks_) Mix_FreeChunk(e.chunk);
      Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip) {
    if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
    auto bytes = WavBytes(*clip);
    // SDL reads straight from bytes without copying, so the buffer must outlive the load; the 1
    // passed below makes the loader close rw.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
      log::warn("audio: clip '{}' could not be prepared ({})", clip->name, Mix_GetError());
      return nullptr;
    }
    chunks_[clip.get()] = {clip, chunk};  // the clip stays alive as long as its chunk
    return chunk;
  }

  void Play(int ch, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override {
    if (!clip) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    // Set before playing, so the sound does not start at the channel's previous volume.
    SetVolume(ch, volume);
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) log::debug("audio: channel {}: {}", ch, Mix_GetError());
  }
  void Stop(int ch) override { Mix_HaltChannel(ch); }
  void SetVolume(int ch, float v) override {
    // MIX_MAX_VOLUME is 128, so 0.5 becomes 64.
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  }
  bool IsPlaying(int ch) const override { return Mix_Playing(ch) != 0; }
  void PauseAll(bool paused) override {
    if (paused)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }

 private:
  struct Entry {
    std::shared_ptr<const AudioClip> clip;
    Mix_Chunk* chunk;
  };
  std::map<const AudioClip*, Entry> chunks_;
  bool subsystem_ = false, opened_ = false;
};

}  // namespace

bool InstallSdlAudio(AudioSystem& audio) {
  auto backend = std::make_unique<SdlAudioBackend>();
  // On failure the partly opened backend is destroyed here and audio keeps the backend it had.
  if (!backend->Open()) return false;
  // Synthesise and convert everything now, so no frame waits for a first play.
  for (auto& name : audio.library().Names())
    if (auto clip = audio.library().Get(name)) backend->ChunkFor(clip);
  audio.SetBackend(std::move(backend));
  return true;
}

}  // namespace tw
