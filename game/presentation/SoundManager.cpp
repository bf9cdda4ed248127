/*
 * Turns sound events into clips on a small table of audio channels and owns the stored sound and
 * vibration settings. Awake fills in both settings on a first start and mutes or unmutes the
 * channels to match. A sound event then goes from its kind to a clip, a table index and finally an
 * audio channel. The settings event flips the stored value and, for sound, the mute state along
 * with it.
 */
#include "game/presentation/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/content/Registry.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SoundManager);

void SoundManager::Reflect(Fields& f) { f("soundData", soundData)("_audioSourceList", _audioSourceList); }

void SoundManager::Validate(ContentIssues& issues) const {
  // ChannelFor returns indices 0 to 5, so a shorter list would leave some kinds without a channel.
  if (_audioSourceList.size() != 6) issues.Error("SoundManager._audioSourceList", "expected six audio channels");
  for (size_t i = 0; i < _audioSourceList.size(); ++i)
    if (_audioSourceList[i] < 0 || _audioSourceList[i] >= kFirstEffectChannel)
      issues.Error("SoundManager._audioSourceList[" + std::to_string(i) + "]",
                   "expected a sound channel from 0 to " + std::to_string(kFirstEffectChannel - 1));
  for (size_t i = 0; i < soundData.size(); ++i)
    if (soundData[i].audioSource.empty())
      issues.Error("SoundManager.soundData[" + std::to_string(i) + "].audioSource", "expected a clip name");
}

// The result is a position in _audioSourceList, not a channel number; Channel translates it. For
// example, dropCoin and collectCoin both give 5, while a kind not listed here gives 0.
int SoundManager::ChannelFor(SoundType type) {
  switch (type) {
    case SoundType::npcHitTower:
    case SoundType::upgrade:
    case SoundType::areaOpen:
    case SoundType::tutorial: return 1;
    case SoundType::footStepGrass: return 2;
    case SoundType::archerShoot: return 3;
    case SoundType::npcDead:
    case SoundType::footStepSand: return 4;
    case SoundType::moneyDrop:
    case SoundType::dropCoin:
    case SoundType::collectCoin: return 5;
    default: return 0;
  }
}

// Returns -1 for an index outside the list, which callers treat as nothing to play on.
int SoundManager::Channel(int index) const {
  return index >= 0 && index < static_cast<int>(_audioSourceList.size()) ? _audioSourceList[index] : -1;
}

void SoundManager::MuteAll(bool muted) {
  AudioSystem* a = AudioSystem::Current();
  if (!a) return;
  for (int c : _audioSourceList) a->SetMute(c, muted);
}

// A missing setting reads as 0, the same as one the player turned off. The separate first-start
// marks tell the two apart, so the default of 1 is written once and a later 0 survives the next
// start.
void SoundManager::Awake() {
  if (Prefs::GetInt(SaveKeys::FirstStartSound(), 0) == 0) {
    Prefs::SetInt(SaveKeys::FirstStartSound(), 1);
    Prefs::SetInt(SaveKeys::SoundStatue(), 1);
  }
  if (Prefs::GetInt(SaveKeys::FirstVibration(), 0) == 0) {
    Prefs::SetInt(SaveKeys::FirstVibration(), 1);
    Prefs::SetInt(SaveKeys::VibrationStatue(), 1);
  }
  const int sound = Prefs::GetInt(SaveKeys::SoundStatue(), 0);
  if (sound == 1) MuteAll(false);
  if (sound == 0) MuteAll(true);
}

void SoundManager::OnEnable() {
  subs_.Add<&SoundManager::SoundPlayAction>(EventManager::OnSoundPlayAction, this);
  subs_.Add<&SoundManager::SoundAndVibrationActions>(EventManager::OnSoundAndVibrationActions, this);
}

void SoundManager::OnDisable() { subs_.Clear(); }

void SoundManager::SoundPlayAction(SoundType soundType) {
  const SoundData* entry = nullptr;
  for (const SoundData& d : soundData)
    if (d.soundType == soundType) {
      entry = &d;
      break;
    }
  // A kind without an entry, or with an empty clip name, stays silent.
  if (!entry || entry->audioSource.empty()) return;
  const int channel = Channel(ChannelFor(soundType));
  if (channel < 0) return;
  if (AudioSystem* a = AudioSystem::Current()) a->Play(channel, entry->audioSource);
}

// Footsteps are heard only while the player steers.
void SoundManager::Update() {
  AudioSystem* a = AudioSystem::Current();
  const int steps = Channel(2);
  if (!a || steps < 0) return;
  const float want = Input::JoystickHeld() ? 1.0f : 0.0f;
  // The volume is set only when it changes, not on each frame.
  if (a->Volume(steps) != want) a->SetVolume(steps, want);
}

void SoundManager::SoundAndVibrationActions(const std::string& type) {
  if (type == "SOUND") {
    EventManager::VibrationPlayAction();
    AudioSystem* a = AudioSystem::Current();
    // The toggle goes by the mute state of the first channel, not by the preference. If that
    // channel is audible, muted is false, so 0 is stored and the listed channels are muted; the
    // next press stores 1 and unmutes them.
    const bool muted = a && Channel(0) >= 0 && a->IsMuted(Channel(0));
    Prefs::SetInt(SaveKeys::SoundStatue(), muted ? 1 : 0);
    MuteAll(!muted);
  } else if (type == "VIBRATION") {
    // The value is read once, so after a 1 is turned into 0 the second test still sees 1 and
    // doesn't flip it back.
    const int v = Prefs::GetInt(SaveKeys::VibrationStatue(), 0);
    if (v == 1) Prefs::SetInt(SaveKeys::VibrationStatue(), 0);
    if (v == 0) Prefs::SetInt(SaveKeys::VibrationStatue(), 1);
  }
}

}  // namespace tw::game
