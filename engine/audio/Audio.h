#pragma once
// Numbered audio channels over a clip library. A channel plays one clip at a time: playing on it
// again cuts what it played, while different channels overlap. Channels 0-5 belong to the game's
// sound manager, the effect channels follow (one per effect kind), the music loop has the last channel.
//
// Mute works like a silenced player: the clip keeps running at volume 0, so a muted music loop
// is heard again as soon as it is unmuted.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Clip.h"
#include "engine/core/World.h"

namespace tw {

inline constexpr int kAudioChannels = 24;
inline constexpr int kFirstEffectChannel = 6;
inline constexpr int kMusicChannel = kAudioChannels - 1;

// Where the sound goes. Volumes handed to a backend already include mute and channel volume.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Play(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void SetVolume(int channel, float volume) = 0;
  virtual bool IsPlaying(int channel) const = 0;
  virtual void PauseAll(bool paused) = 0;
};

// The headless backend: plays nothing and records what would have played, on the frame clock.
class SilentAudio : public AudioBackend {
 public:
  struct Record {
    int channel;
    std::string clip;
    float volume;  // as heard: 0 when the channel was muted
    bool loop;
    double time;   // Time::unscaledTime when it started
  };
  void Play(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
  void Stop(int channel) override;
  void SetVolume(int channel, float volume) override;
  bool IsPlaying(int channel) const override;
  void PauseAll(bool paused) override;

  const std::deque<Record>& played() const { return played_; }
  // The plays that could be heard (volume above 0 when they started).
  std::vector<Record> Audible() const;
  float Volume(int channel) const;  // the channel's current heard volume
  // The clip the channel is playing now, "" when silent or finished.
  std::string Current(int channel) const;
  void Clear() { played_.clear(); }

 private:
  struct Channel {
    std::string clip;
    double start = 0, length = 0;
    bool loop = false, playing = false;
    float volume = 0;
  };
  Channel channels_[kAudioChannels];
  std::deque<Record> played_;  // the latest few thousand
  bool paused_ = false;
  double pausedAt_ = 0;
};

class AudioSystem : public WorldSystem {
 public:
  AudioSystem();  // an empty library and the silent backend
  ~AudioSystem() override;

  // The world's audio system, or null.
  static AudioSystem* Current();

  ClipLibrary& library() { return *library_; }
  // Shares a library (several worlds of one process synthesise once).
  void SetLibrary(std::shared_ptr<ClipLibrary> lib);
  const std::shared_ptr<ClipLibrary>& sharedLibrary() const { return library_; }
  bool HasClip(std::string_view name) const { return library_->Has(name); }

  void SetBackend(std::unique_ptr<AudioBackend> b);
  AudioBackend& backend() { return *backend_; }
  // The silent backend when it is the one in use, else null.
  SilentAudio* silent() { return dynamic_cast<SilentAudio*>(backend_.get()); }

  // Plays `clip` on `channel`, cutting what the channel played. False (and nothing changes)
  // for a channel out of range or an unknown clip.
  bool Play(int channel, std::string_view clip, float volume = 1, bool loop = false);
  void Stop(int channel);
  void StopAll();
  bool IsPlaying(int channel) const;
  // The clip the channel last started ("" when none or stopped).
  const std::string& ClipOn(int channel) const;

  void SetMute(int channel, bool muted);
  bool IsMuted(int channel) const;
  void SetVolume(int channel, float volume);  // 0..1
  float Volume(int channel) const;
  void SetGlobalMute(bool muted);
  bool globalMute() const { return globalMute_; }

  // The music loop on its own channel.
  bool PlayMusic(std::string_view clip = "music", float volume = 0.5f);
  void StopMusic() { Stop(kMusicChannel); }

  // WorldSystem
  void SceneUnloaded(World&) override;  // scene sounds stop; the music goes on
  void Paused(World&, bool paused) override;
  void Quitting(World&) override;

 private:
  struct Channel {
    std::string clip;
    float playVolume = 1;
    float volume = 1;
    bool muted = false;
  };
  bool Valid(int channel) const;
  float Heard(int channel) const;
  void Apply(int channel);

  std::shared_ptr<ClipLibrary> library_;
  std::unique_ptr<AudioBackend> backend_;
  Channel channels_[kAudioChannels];
  bool globalMute_ = false;
};

// Loads data/sounds from `dataDir` into one library per directory, shared by every world of the
// process. Throws ContentError naming each broken recipe.
std::shared_ptr<ClipLibrary> SoundLibraryFor(const std::filesystem::path& dataDir);

}  // namespace tw
