/*
 * Turns JSON sound recipes into 16-bit sample clips. RecipeReader checks field names and ranges,
 * and ParseSoundRecipe uses it to build one voice, or two with a layer. Synthesize adds the tones
 * of all voices into one float buffer, filters it if asked, then scales it to the wanted peak.
 * ClipLibrary stores the recipes and renders each on first request, keeping the result until that
 * name is added again. The noise generator starts from a fixed seed, so a recipe does not sound
 * different from one rendering to the next.
 */
#include "engine/audio/Clip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "engine/content/Content.h"
#include "engine/content/Fields.h"

namespace tw {

namespace {

constexpr float kMaxSeconds = 30;

// Stream output drops trailing zeros, so a limit reads "30" in a message where std::to_string
// would give "30.000000".
std::string Short(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// The methods count on Fail not returning: ReadWave ends with it and has no value to give, and Num
// would go on to convert something that is no number.
struct RecipeReader {
  ReadContext& c;

  // Absent fields quietly take defaults, so without this check a misspelt name would simply have
  // no effect.
  void CheckKeys(const Json& obj, std::initializer_list<const char*> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
      if (ok) continue;
      std::string names;
      for (const char* k : known) names += (names.empty() ? "" : ", ") + std::string(k);
      c.FailText("unknown field '" + it.key() + "' (known: " + names + ")");
    }
  }

  float Num(const Json& obj, const char* key, float def, float lo, float hi) {
    auto it = obj.find(key);
    // The default is not range-checked. That lets lowpass fall back to 0, outside its range of 20
    // to 22050, to mean no filter.
    if (it == obj.end()) return def;
    ReadContext::Scope s(c, key);
    if (!it->is_number()) c.Fail("a number", *it);
    double v = it->get<double>();
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(v >= lo && v <= hi))
      c.Fail("a number from " + Short(lo) + " to " + Short(hi), *it);
    return static_cast<float>(v);
  }

  Wave ReadWave(const Json& obj) {
    auto it = obj.find("wave");
    if (it == obj.end()) return Wave::sine;
    ReadContext::Scope s(c, "wave");
    static const std::pair<const char*, Wave> kWaves[] = {
        {"sine", Wave::sine}, {"square", Wave::square}, {"triangle", Wave::triangle},
        {"saw", Wave::saw},   {"noise", Wave::noise}};
    if (it->is_string())
      for (auto& [n, w] : kWaves)
        if (*it == n) return w;
    c.Fail("one of sine, square, triangle, saw, noise", *it);
  }

  Envelope ReadEnvelope(const Json& obj) {
    Envelope e;
    auto it = obj.find("envelope");
    if (it == obj.end()) return e;
    ReadContext::Scope s(c, "envelope");
    if (!it->is_object()) c.Fail("an object with attack, decay, sustain, release", *it);
    CheckKeys(*it, {"attack", "decay", "sustain", "release"});
    e.attack = Num(*it, "attack", e.attack, 0, kMaxSeconds);
    e.decay = Num(*it, "decay", e.decay, 0, kMaxSeconds);
    e.sustain = Num(*it, "sustain", e.sustain, 0, 1);
    e.release = Num(*it, "release", e.release, 0, kMaxSeconds);
    return e;
  }

  // Splits the text into words of the form pitch:beats. "C5:1 -:0.5" gives a C5 of one beat and a
  // rest of half a beat; a word without a colon keeps SoundNote's default beats.
  std::vector<SoundNote> ReadNotes(const Json& j) {
    ReadContext::Scope s(c, "notes");
    if (!j.is_string()) c.Fail("a text of notes like \"C5:1 E5:0.5 -:0.5\"", j);
    std::vector<SoundNote> out;
    std::string text = j.get<std::string>();
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == ',') {
        ++i;
        continue;
      }
      size_t end = text.find_first_of(" \t\n,", i);
      std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? text.size() : end;
      size_t colon = word.find(':');
      std::string pitch = word.substr(0, colon);
      SoundNote n;
      if (colon != std::string::npos) {
        char* stop = nullptr;
        std::string b = word.substr(colon + 1);
        n.beats = std::strtof(b.c_str(), &stop);
        // strtof stops at the first character it cannot use, so "1x" leaves stop on the x and is
        // refused. It also accepts "nan", which the negated range check catches.
        if (b.empty() || *stop != '\0' || !(n.beats > 0 && n.beats <= 64))
          c.FailText("'" + word + "': beats must be a number above 0 and at most 64");
      }
      if (pitch != "-") {
        n.frequency = NoteFrequency(pitch);
        if (n.frequency <= 0) c.FailText("'" + word + "': '" + pitch + "' is no note (like A4, C#5, Bb3) or rest (-)");
      }
      out.push_back(n);
    }
    if (out.empty()) c.FailText("no notes");
    return out;
  }

  // Serves both the recipe object itself and its layer. Only a layer's volume is read as a voice
  // volume; in the recipe object that field sets the peak of the whole clip and is read by
  // ParseSoundRecipe.
  SoundVoice ReadVoice(const Json& obj, bool allowRecipeKeys) {
    if (allowRecipeKeys)
      CheckKeys(obj, {"duration", "volume", "tempo", "lowpass", "lowpassEnd", "layer", "wave", "frequency",
                      "frequencyEnd", "duty", "envelope", "notes"});
    else
      CheckKeys(obj, {"volume", "wave", "frequency", "frequencyEnd", "duty", "envelope", "notes"});
    SoundVoice v;
    v.wave = ReadWave(obj);
    // Noise without a frequency is plain white noise; with one it is held at that rate (grit).
    float defFreq = v.wave == Wave::noise ? 0 : 440;
    // Tones need at least 1 Hz, but noise may have 0, which makes RenderTone draw a new value for
    // every sample.
    v.frequency = Num(obj, "frequency", defFreq, v.wave == Wave::noise ? 0 : 1, 20000);
    v.frequencyEnd = Num(obj, "frequencyEnd", 0, v.wave == Wave::noise ? 0 : 1, 20000);
    v.duty = Num(obj, "duty", 0.5f, 0.05f, 0.95f);
    v.envelope = ReadEnvelope(obj);
    if (!allowRecipeKeys) v.volume = Num(obj, "volume", 1, 0, 1);
    if (auto it = obj.find("notes"); it != obj.end()) {
      if (obj.contains("frequency") || obj.contains("frequencyEnd"))
        c.FailText("a voice has either notes or a frequency, not both");
      v.notes = ReadNotes(*it);
    }
    return v;
  }
};

double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

double EnvelopeAt(const Envelope& e, double t, double len) {
  // A millisecond of fade at both ends at least, so no note starts or stops with a click.
  double a = std::max<double>(e.attack, 0.001), d = e.decay, r = std::max<double>(e.release, 0.002);
  double sum = a + d + r;
  // Stages that do not fit are shrunk by one factor. Attack 0.1, decay 0.1 and release 0.2 in a
  // note of 0.2 s become 0.05, 0.05 and 0.1, with no time left to hold the sustain level.
  if (sum > len) {
    double k = len / sum;
    a *= k, d *= k, r *= k;
  }
  double v;
  // With no decay, a + d equals a, so the second branch is never entered and its division by d
  // cannot be by zero.
  if (t < a)
    v = t / a;
  else if (t < a + d)
    v = 1 - (1 - e.sustain) * (t - a) / d;
  else
    v = e.sustain;
  // The release lies inside the note's length, so a note does not ring on into the next.
  if (t > len - r) v *= std::max(0.0, (len - t) / r);
  return v;
}

// Adds to out rather than overwriting it, which is how layered voices mix. rng is shared by
// reference, so later noise continues the sequence instead of repeating it.
void RenderTone(const SoundVoice& v, double start, double len, double f0, double f1, uint32_t& rng,
                std::vector<float>& out) {
  const double sr = kAudioSampleRate;
  size_t i0 = static_cast<size_t>(start * sr);
  size_t count = static_cast<size_t>(len * sr);
  double phase = 0;
  float held = 0;
  auto next = [&] {
    // A xorshift step: a state of 0 would stay 0 for ever, so the seed must not be 0. Dividing by
    // 2^31 and subtracting 1 maps the result to -1..1.
    rng ^= rng << 13, rng ^= rng >> 17, rng ^= rng << 5;
    return static_cast<float>(rng) / 2147483648.0f - 1.0f;
  };
  double ratio = (f1 > 0 && f0 > 0) ? f1 / f0 : 1;
  // The count-th root of the ratio, applied once per sample: 440 to 880 over 1000 samples
  // multiplies f by 2^(1/1000) each time, so pitch moves evenly by ear.
  double step = count > 0 ? std::pow(ratio, 1.0 / static_cast<double>(count)) : 1;  // exponential sweep
  double f = f0;
  for (size_t k = 0; k < count && i0 + k < out.size(); ++k, f *= step) {
    double t = k / sr;
    double dt = f / sr;
    double s = 0;
    switch (v.wave) {
      case Wave::sine: s = std::sin(2 * std::numbers::pi * phase); break;
      case Wave::triangle: s = 1 - 4 * std::abs(phase - 0.5); break;
      case Wave::saw: s = 2 * phase - 1 - PolyBlep(phase, dt); break;
      case Wave::square:
        // The wave rises at phase 0 and falls at duty, hence one correction added and one
        // subtracted. Adding 1 - duty moves the fall to 0: with duty 0.25, phase 0.25 becomes 0.
        s = (phase < v.duty ? 1 : -1) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 1 - v.duty, 1.0), dt);
        break;
      case Wave::noise:
        // With a frequency, a new value is drawn once per cycle, so dt 0.1 holds each for about
        // ten samples. The test for k == 0 gives the first cycle a value as well.
        if (f0 <= 0 || phase + dt >= 1 || k == 0) held = next();
        s = held;
        break;
    }
    // Phase is accumulated rather than computed from t, so the wave stays continuous while f
    // sweeps.
    phase += dt;
    if (phase >= 1) phase -= std::floor(phase);
    out[i0 + k] += static_cast<float>(s * EnvelopeAt(v.envelope, t, len) * v.volume);
  }
}

}  // namespace

// Reads a letter, an optional # or b, and one octave digit from 0 to 8; anything else gives 0. A4
// is semitone 9, so midi is 5 * 12 + 9 = 69, which yields 440. Cb4 has semitone -1 and becomes 59,
// the same as B3.
float NoteFrequency(std::string_view note) {
  if (note.size() < 2) return 0;
  static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  char letter = note[0];
  if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'G') return 0;
  int semi = kSemis[letter - 'A'];
  size_t i = 1;
  if (note[i] == '#') ++semi, ++i;
  else if (note[i] == 'b') --semi, ++i;
  // The length is tested first, so "A#", where i is already past the end, is refused before
  // note[i] is read.
  if (i + 1 != note.size() || note[i] < '0' || note[i] > '8') return 0;
  int octave = note[i] - '0';
  int midi = (octave + 1) * 12 + semi;
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

// The longest of the duration and every voice's notes, rests included. Four beats at tempo 120
// last 2 s, so a duration of 3 leaves that voice silent for the last second. Tempo must not be 0;
// parsing requires at least 20.
float SoundRecipe::Length() const {
  double len = duration;
  for (auto& v : voices) {
    double beats = 0;
    for (auto& n : v.notes) beats += n.beats;
    len = std::max(len, beats * 60.0 / tempo);
  }
  return static_cast<float>(len);
}

SoundRecipe ParseSoundRecipe(const Json& j, const std::string& file) {
  ReadContext ctx;
  ctx.file = file;
  RecipeReader rd{ctx};
  if (!j.is_object()) ctx.Fail("an object (a sound recipe)", j);
  SoundRecipe r;
  r.voices.push_back(rd.ReadVoice(j, true));
  r.duration = rd.Num(j, "duration", 0, 0, kMaxSeconds);
  r.volume = rd.Num(j, "volume", 1, 0, 1);
  r.tempo = rd.Num(j, "tempo", 120, 20, 2000);
  r.lowpass = rd.Num(j, "lowpass", 0, 20, 22050);
  r.lowpassEnd = rd.Num(j, "lowpassEnd", 0, 20, 22050);
  if (r.lowpassEnd > 0 && r.lowpass <= 0) ctx.FailText("lowpassEnd needs a lowpass to sweep from");
  if (auto it = j.find("layer"); it != j.end()) {
    ReadContext::Scope s(ctx, "layer");
    if (!it->is_object()) ctx.Fail("an object (a second voice)", *it);
    r.voices.push_back(rd.ReadVoice(*it, false));
  }
  float len = r.Length();
  // An absent duration reads as 0, so a recipe with only a frequency ends up here.
  if (!(len > 0)) ctx.FailText("no length: give a duration above 0 or notes");
  if (len > kMaxSeconds) ctx.FailText("lasts " + std::to_string(len) + " s, more than the 30 s a clip may last");
  return r;
}

AudioClip Synthesize(const SoundRecipe& r, std::string name) {
  const double sr = kAudioSampleRate;
  const double len = r.Length();
  std::vector<float> mix(static_cast<size_t>(std::ceil(len * sr)), 0.0f);
  uint32_t rng = 0x2545F491u;
  for (auto& v : r.voices) {
    if (v.notes.empty()) {
      RenderTone(v, 0, len, v.frequency, v.frequencyEnd > 0 ? v.frequencyEnd : v.frequency, rng, mix);
      continue;
    }
    double at = 0, beat = 60.0 / r.tempo;
    for (auto& n : v.notes) {
      if (n.frequency > 0) RenderTone(v, at, n.beats * beat, n.frequency, n.frequency, rng, mix);
      // Time moves on for rests too, which is what makes them silent gaps.
      at += n.beats * beat;
    }
  }
  if (r.lowpass > 0 && !mix.empty()) {
    // Two one-pole stages: a gentle 12 dB per octave roll-off, swept exponentially if asked.
    double y1 = 0, y2 = 0;
    double ratio = r.lowpassEnd > 0 ? r.lowpassEnd / r.lowpass : 1;
    double step = std::pow(ratio, 1.0 / static_cast<double>(mix.size()));
    double fc = r.lowpass;
    for (size_t i = 0; i < mix.size(); ++i, fc *= step) {
      // The share of the distance to the input covered per sample, worked out anew because fc may
      // sweep. A cutoff at a tenth of the sample rate gives about 0.47; a higher one comes closer
      // to 1 and lets more through.
      double a = 1 - std::exp(-2 * std::numbers::pi * fc / sr);
      y1 += a * (mix[i] - y1);
      y2 += a * (y1 - y2);
      mix[i] = static_cast<float>(y2);
    }
  }
  // `volume` is the clip's peak level, so recipes sit at predictable loudness and never clip.
  float peak = 0;
  for (float s : mix) peak = std::max(peak, std::abs(s));
  // Measured after filtering, so level lost there is made up. A peak of 1.6 with volume 0.8 gives
  // 0.5; a silent mix gets 0 instead of a division by zero.
  float gain = peak > 0 ? r.volume / peak : 0;
  AudioClip clip;
  clip.name = std::move(name);
  clip.samples.resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    float s = std::clamp(mix[i] * gain, -1.0f, 1.0f);
    clip.samples[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
  return clip;
}

void ClipLibrary::LoadDirectory(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  // A missing directory is no error and adds nothing.
  if (!fs::is_directory(dir, ec)) return;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string errors;
  for (auto& p : files) {
    try {
      Add(p.stem().string(), ParseSoundRecipe(ReadJsonFile(p), p.string()));
    } catch (const ContentError& e) {
      // One broken recipe does not stop the rest: good ones are still added, and all messages are
      // thrown together at the end, in sorted file order.
      errors += (errors.empty() ? "" : "\n") + std::string(e.what());
    }
  }
  if (!errors.empty()) throw ContentError(errors);
}

void ClipLibrary::Add(const std::string& name, SoundRecipe recipe) {
  // Replacing an entry also drops its rendered clip, so the next Get uses the new recipe. Clips
  // already handed out live on through their shared pointers.
  entries_[name] = Entry{std::move(recipe), nullptr};
}

bool ClipLibrary::Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

std::shared_ptr<const AudioClip> ClipLibrary::Get(std::string_view name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return nullptr;
  if (!it->second.clip) it->second.clip = std::make_shared<AudioClip>(Synthesize(it->second.recipe, it->first));
  return it->second.clip;
}

std::vector<std::string> ClipLibrary::Names() const {
  std::vector<std::string> out;
  for (auto& [n, e] : entries_) out.push_back(n);
  return out;
}

void ClipLibrary::SynthesizeAll() const {
  // Get fills in the clip of an existing entry and inserts none, so calling it while iterating
  // over the map is allowed.
  for (auto& [n, e] : entries_) Get(n);
}

}  // namespace tw
