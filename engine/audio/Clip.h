#pragma once
// Sound clips, synthesised from short JSON recipes (data/sounds/NAME.json) into 44.1 kHz mono
// 16-bit PCM. A recipe is one voice plus an optional second `layer`, mixed and low-passed:
//
//   { "duration": 0.2, "volume": 0.7, "wave": "sine", "frequency": 880, "frequencyEnd": 1320,
//     "envelope": {"attack": 0.005, "decay": 0.06, "sustain": 0.4, "release": 0.08},
//     "lowpass": 6000, "layer": {"wave": "noise", "volume": 0.2, "envelope": {...}} }
//
// "volume" is the finished clip's peak level; a layer's volume is its share of the mix.
// A voice may play a melody instead of one pitch: "notes": "E5:1 G5:0.5 -:0.5 C6:2" (note or
// rest `-`, then beats) at the recipe's "tempo" (beats per minute); each note gets the envelope.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tw {

inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
  std::string name;
  std::vector<int16_t> samples;  // mono, kAudioSampleRate
  double Duration() const { return static_cast<double>(samples.size()) / kAudioSampleRate; }
};

enum class Wave { sine, square, triangle, saw, noise };

struct Envelope {
  float attack = 0.005f, decay = 0.05f, sustain = 0.7f, release = 0.05f;  // seconds; sustain 0..1
};

struct SoundNote {
  float frequency = 0;  // 0: a rest
  float beats = 1;
};

struct SoundVoice {
  Wave wave = Wave::sine;
  float frequency = 440, frequencyEnd = 0;  // end 0: no sweep; sweeps are exponential
  float duty = 0.5f;                        // square only
  float volume = 1;
  Envelope envelope;
  std::vector<SoundNote> notes;  // empty: one tone over the whole duration
};

struct SoundRecipe {
  float duration = 0;  // seconds; with notes, the melody's length when longer
  float volume = 1;  // peak level of the finished clip
  float tempo = 120;
  float lowpass = 0, lowpassEnd = 0;  // Hz; 0: no filter / no filter sweep
  std::vector<SoundVoice> voices;     // the main voice, then the layer
  float Length() const;               // seconds the clip lasts
};

// Reads a recipe; throws ContentError naming `file`, the JSON path and what was expected.
SoundRecipe ParseSoundRecipe(const nlohmann::json& j, const std::string& file);
// "A4" = 440 Hz; sharps "C#5", flats "Bb3". Returns 0 for text that is no note.
float NoteFrequency(std::string_view note);
AudioClip Synthesize(const SoundRecipe& r, std::string name = {});

// Every recipe of a directory, synthesised on first use and kept.
class ClipLibrary {
 public:
  // Reads every *.json of `dir` (a missing directory is empty). Throws ContentError listing
  // every broken file; the good ones are kept either way.
  void LoadDirectory(const std::filesystem::path& dir);
  void Add(const std::string& name, SoundRecipe recipe);
  bool Has(std::string_view name) const;
  // Null for an unknown name.
  std::shared_ptr<const AudioClip> Get(std::string_view name) const;
  std::vector<std::string> Names() const;
  // Synthesises everything now (before a window opens, so no frame waits for it).
  void SynthesizeAll() const;

 private:
  struct Entry {
    SoundRecipe recipe;
    mutable std::shared_ptr<const AudioClip> clip;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tw
