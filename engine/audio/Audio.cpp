/*
 * Routes play, stop, mute and volume requests for numbered channels to an audio backend, and
 * supplies a backend that only records them. AudioSystem keeps the clip name, both volumes and the
 * mute flag of each channel and hands the backend a single combined level. The silent backend
 * works out from the unscaled clock whether a clip is still running, leaving pauses out. Loaded
 * sound libraries are kept for the life of the process.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/time/Time.h"

namespace tw {

namespace {
constexpr size_t kMaxRecords = 4096;
const std::string kNoClip;
}  // namespace

// ------------------------------------------------------------------ silent backend

void SilentAudio::Play(int ch, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
  if (ch < 0 || ch >= kAudioChannels || !clip) return;
  Channel& c = channels_[ch];
  c.clip = clip->name;
  // A clip started during a pause gets the frozen time, because resuming moves it on with the
  // others: paused at 10, played at 12 and resumed at 15, its start goes from 10 to 15.
  c.start = paused_ ? pausedAt_ : Time::unscaledTime;
  c.length = clip->Duration();
  c.loop = loop;
  c.playing = true;
  c.volume = volume;
  played_.push_back({ch, clip->name, volume, loop, c.start});
  // Each play adds one record, so dropping one is enough to hold the limit; the oldest goes first.
  if (played_.size() > kMaxRecords) played_.pop_front();
}

void SilentAudio::Stop(int ch) {
  if (ch >= 0 && ch < kAudioChannels) channels_[ch].playing = false;
}

void SilentAudio::SetVolume(int ch, float volume) {
  if (ch >= 0 && ch < kAudioChannels) channels_[ch].volume = volume;
}

bool SilentAudio::IsPlaying(int ch) const {
  if (ch < 0 || ch >= kAudioChannels) return false;
  const Channel& c = channels_[ch];
  if (!c.playing) return false;
  double now = paused_ ? pausedAt_ : Time::unscaledTime;
  // A one-shot ends by the clock alone, while its playing flag stays set: 0.5 s started at 10 is
  // over at 10.5. A loop lasts until Stop.
  return c.loop || now - c.start < c.length;
}

void SilentAudio::PauseAll(bool paused) {
  // A repeated pause would move pausedAt_ forward, and a repeated resume would shift every start a
  // second time.
  if (paused == paused_) return;
  if (paused) {
    pausedAt_ = Time::unscaledTime;
  } else {
    // Nothing advanced while paused: move every start on by the pause.
    double gap = Time::unscaledTime - pausedAt_;
    for (auto& c : channels_) c.start += gap;
  }
  paused_ = paused;
}

std::vector<SilentAudio::Record> SilentAudio::Audible() const {
  std::vector<Record> out;
  for (auto& r : played_)
    if (r.volume > 0) out.push_back(r);
  return out;
}

std::string SilentAudio::Current(int ch) const { return IsPlaying(ch) ? channels_[ch].clip : std::string(); }

float SilentAudio::Volume(int ch) const { return ch >= 0 && ch < kAudioChannels ? channels_[ch].volume : 0; }

// ------------------------------------------------------------------ audio system

AudioSystem::AudioSystem() : library_(std::make_shared<ClipLibrary>()), backend_(std::make_unique<SilentAudio>()) {}

AudioSystem::~AudioSystem() { StopAll(); }

AudioSystem* AudioSystem::Current() {
  World* w = World::Current();
  return w ? w->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::SetLibrary(std::shared_ptr<ClipLibrary> lib) {
  // Null is ignored, which keeps library() free to dereference.
  if (lib) library_ = std::move(lib);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> b) {
  if (!b) b = std::make_unique<SilentAudio>();
  // The old backend is silenced before it is destroyed. Clip names are cleared too, so nothing
  // resumes on the new backend; it receives only the channel levels.
  StopAll();
  backend_ = std::move(b);
  for (int ch = 0; ch < kAudioChannels; ++ch) Apply(ch);
}

bool AudioSystem::Valid(int ch) const {
  if (ch >= 0 && ch < kAudioChannels) return true;
  log::warn("audio: channel {} does not exist (0..{})", ch, kAudioChannels - 1);
  return false;
}

// The channel's own volume times that of the current play: 0.5 and 0.8 give 0.4. The index is not
// checked here, so callers must have done so.
float AudioSystem::Heard(int ch) const {
  const Channel& c = channels_[ch];
  return (c.muted || globalMute_) ? 0.0f : c.volume * c.playVolume;
}

void AudioSystem::Apply(int ch) { backend_->SetVolume(ch, Heard(ch)); }

bool AudioSystem::Play(int ch, std::string_view clipName, float volume, bool loop) {
  if (!Valid(ch)) return false;
  // The first request for a clip synthesises it, so a first play costs more than later ones.
  auto clip = library_->Get(clipName);
  if (!clip) {
    // Once per name: a missing sound is an authoring slip, not worth a line per play.
    static std::map<std::string, bool, std::less<>> warned;
    if (!warned.count(clipName)) {
      warned[std::string(clipName)] = true;
      log::warn("audio: no sound named '{}' in data/sounds", clipName);
    }
    return false;
  }
  Channel& c = channels_[ch];
  c.clip = std::string(clipName);
  // NaN would pass through clamp unchanged, so a volume that is not finite becomes full volume;
  // 1.7 is cut to 1.
  c.playVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  backend_->Stop(ch);
  backend_->Play(ch, clip, Heard(ch), loop);
  return true;
}

void AudioSystem::Stop(int ch) {
  if (!Valid(ch)) return;
  channels_[ch].clip.clear();
  backend_->Stop(ch);
}

void AudioSystem::StopAll() {
  for (int ch = 0; ch < kAudioChannels; ++ch) {
    channels_[ch].clip.clear();
    backend_->Stop(ch);
  }
}

bool AudioSystem::IsPlaying(int ch) const {
  // The name outlives a one-shot that has run out, so the backend has to be asked as well.
  return ch >= 0 && ch < kAudioChannels && !channels_[ch].clip.empty() && backend_->IsPlaying(ch);
}

const std::string& AudioSystem::ClipOn(int ch) const {
  return ch >= 0 && ch < kAudioChannels ? channels_[ch].clip : kNoClip;
}

void AudioSystem::SetMute(int ch, bool muted) {
  if (!Valid(ch)) return;
  channels_[ch].muted = muted;
  Apply(ch);
}

bool AudioSystem::IsMuted(int ch) const { return ch >= 0 && ch < kAudioChannels && channels_[ch].muted; }

void AudioSystem::SetVolume(int ch, float volume) {
  if (!Valid(ch)) return;
  channels_[ch].volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  Apply(ch);
}

float AudioSystem::Volume(int ch) const { return ch >= 0 && ch < kAudioChannels ? channels_[ch].volume : 0; }

void AudioSystem::SetGlobalMute(bool muted) {
  globalMute_ = muted;
  // The channels' own mute flags are left alone, so lifting the global mute brings back only those
  // not muted themselves.
  for (int ch = 0; ch < kAudioChannels; ++ch) Apply(ch);
}

bool AudioSystem::PlayMusic(std::string_view clip, float volume) { return Play(kMusicChannel, clip, volume, true); }

void AudioSystem::SceneUnloaded(World&) {
  for (int ch = 0; ch < kAudioChannels; ++ch)
    if (ch != kMusicChannel) Stop(ch);
}

void AudioSystem::Paused(World&, bool paused) { backend_->PauseAll(paused); }

void AudioSystem::Quitting(World&) { StopAll(); }

std::shared_ptr<ClipLibrary> SoundLibraryFor(const std::filesystem::path& dataDir) {
  static std::map<std::string, std::shared_ptr<ClipLibrary>> libraries;
  // Normalising lets "data/./sounds" and "data/sounds" share one library. It works on the text
  // alone, so a relative and an absolute path to the same directory give two.
  std::string key = (dataDir / "sounds").lexically_normal().string();
  if (auto it = libraries.find(key); it != libraries.end()) return it->second;
  auto lib = std::make_shared<ClipLibrary>();
  lib->LoadDirectory(key);  // throws on a broken recipe: nothing is cached then
  libraries[key] = lib;
  return lib;
}

}  // namespace tw
