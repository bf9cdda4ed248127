/*
 * Checks sound and haptics without needing a speaker or a rumble device. The fixture tests drive
 * an AudioSystem through world.Advance and read back what its silent output recorded, so their
 * timing depends on simulated seconds alone. The synthesis and library tests turn recipes into
 * 16-bit samples and measure them by zero crossings, peaks and silent stretches instead of
 * comparing against stored recordings. The last test swaps in the SDL output, which follows a real
 * clock and is therefore only checked with looping clips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/content/Content.h"
#include "engine/platform/SdlAudio.h"

namespace fs = std::filesystem;
using namespace tw;

namespace {

// Builds a recipe with a single voice and leaves everything else at its defaults. The length is
// set on the recipe, not on the voice.
SoundRecipe Tone(float seconds, float hz = 440, Wave w = Wave::sine) {
  SoundRecipe r;
  r.duration = seconds;
  SoundVoice v;
  v.wave = w;
  v.frequency = hz;
  r.voices.push_back(v);
  return r;
}

// A world with an audio system holding three clips: 1 s, 0.5 s and a loop-worthy 2 s.
struct AudioFixture : ::testing::Test {
  World world;
  // Both pointers are borrowed: the fixture never deletes them, and they are usable only while
  // world lives.
  AudioSystem* audio = nullptr;
  SilentAudio* silent = nullptr;
  void SetUp() override {
    // Time is reached statically, so its state outlasts a single test; it is reset before the
    // system is added so that no test starts from another's clock.
    Time::Reset();
    audio = world.AddSystem<AudioSystem>();
    audio->library().Add("long", Tone(1.0f));
    audio->library().Add("short", Tone(0.5f, 660));
    audio->library().Add("music", Tone(2.0f, 220));
    silent = audio->silent();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use silent
    // without checking it again.
    ASSERT_NE(silent, nullptr);
  }
};

// Counts sign changes between neighbouring samples in [from, to); to must not exceed the size.
// Zero counts as positive, so -3, 0, 4, -1 gives 2: one change into 0 and one out of 4. A change
// between from - 1 and from is not counted.
int ZeroCrossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

// Returns the message of the ContentError, or an empty string if the recipe was accepted. The text
// must be well-formed JSON: a syntax error throws the JSON library's own exception, which is not
// caught here.
std::string ParseError(const std::string& text) {
  try {
    ParseSoundRecipe(Json::parse(text), "sounds/bad.json");
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST_F(AudioFixture, AChannelCutsItsOwnClipWhileChannelsOverlap) {
  ASSERT_TRUE(audio->Play(0, "long"));
  ASSERT_TRUE(audio->Play(3, "short"));
  world.Advance(0.1);
  ASSERT_TRUE(audio->Play(0, "short"));  // cuts "long" on channel 0
  EXPECT_EQ(silent->Current(0), "short");
  EXPECT_EQ(silent->Current(3), "short");  // channel 3 was not touched
  EXPECT_EQ(audio->ClipOn(0), "short");

  // The cut clip does not come back: channel 0 ends with "short", 0.5 s after its restart.
  world.Advance(0.45);
  // The time is now 0.55 s. Channel 3 started at 0 and ended at 0.5, while channel 0 was restarted
  // at 0.1 and runs until 0.6, so the next step to 0.65 ends it too.
  EXPECT_FALSE(audio->IsPlaying(3));
  EXPECT_TRUE(audio->IsPlaying(0));
  world.Advance(0.1);
  EXPECT_FALSE(audio->IsPlaying(0));

  // A looping clip keeps going; Stop ends it.
  audio->Play(5, "short", 1, true);
  // Two seconds is four times the length of "short", so only looping can keep the channel playing.
  world.Advance(2);
  EXPECT_TRUE(audio->IsPlaying(5));
  audio->Stop(5);
  EXPECT_FALSE(audio->IsPlaying(5));
}

TEST_F(AudioFixture, MuteAndVolumeDecideWhatIsHeard) {
  audio->SetMute(2, true);
  audio->Play(2, "long");
  audio->Play(1, "long", 0.5f);
  audio->SetVolume(4, 0.5f);
  audio->Play(4, "short", 0.5f);
  // Three channels are playing, but the muted channel 2 is left out, which leaves channels 1 and
  // 4.
  auto heard = silent->Audible();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [](auto& r) { return r.channel == 2; }));
  EXPECT_FLOAT_EQ(silent->Volume(1), 0.5f);
  EXPECT_FLOAT_EQ(silent->Volume(4), 0.25f);  // channel volume times play volume

  // A muted clip keeps running silently and is heard again when unmuted.
  EXPECT_TRUE(audio->IsPlaying(2));
  audio->SetMute(2, false);
  EXPECT_FLOAT_EQ(silent->Volume(2), 1.0f);

  // The global switch silences every channel, the music too, without forgetting per-channel mute.
  audio->PlayMusic("music", 0.5f);
  audio->SetMute(1, true);
  audio->SetGlobalMute(true);
  for (int ch : {1, 2, 4, kMusicChannel}) EXPECT_EQ(silent->Volume(ch), 0.0f) << ch;
  audio->SetGlobalMute(false);
  // Channel 1 was muted on its own before the global switch went on, so lifting the global mute
  // must not bring it back.
  EXPECT_EQ(silent->Volume(1), 0.0f);
  EXPECT_FLOAT_EQ(silent->Volume(kMusicChannel), 0.5f);
}

TEST_F(AudioFixture, BadCallsChangeNothing) {
  audio->Play(0, "long");
  // Wipes the record of the valid Play above, so an empty played() below proves that none of the
  // refused calls reached the output. What is on channel 0 survives the wipe.
  silent->Clear();
  EXPECT_FALSE(audio->Play(0, "no-such-sound"));
  EXPECT_FALSE(audio->Play(-1, "long"));
  // Channels count from 0, so kAudioChannels is the first number past the end.
  EXPECT_FALSE(audio->Play(kAudioChannels, "long"));
  audio->SetMute(99, true);
  audio->SetVolume(0, std::nanf(""));
  EXPECT_TRUE(silent->played().empty());
  EXPECT_EQ(silent->Current(0), "long");  // an unknown clip does not cut the channel
  EXPECT_FALSE(audio->IsPlaying(99));
}

TEST_F(AudioFixture, SceneUnloadStopsSoundsButNotTheMusic) {
  audio->Play(0, "long");
  audio->PlayMusic();
  // No time passes between Play and the checks, so channel 0 can only have been stopped by the
  // scene change, not by its clip running out.
  world.NewScene("next");
  EXPECT_FALSE(audio->IsPlaying(0));
  EXPECT_TRUE(audio->IsPlaying(kMusicChannel));
  EXPECT_EQ(audio->ClipOn(kMusicChannel), "music");
}

TEST(SoundSynthesis, PitchSweepAndEnvelope) {
  // A steady tone crosses zero twice per cycle.
  AudioClip a = Synthesize(Tone(1.0f, 441), "a");
  ASSERT_EQ(a.samples.size(), static_cast<size_t>(kAudioSampleRate));
  // 441 cycles in one second give 2 * 441 = 882 crossings; the margin of 10 allows for the edges
  // of the clip.
  EXPECT_NEAR(ZeroCrossings(a.samples, 0, a.samples.size()), 882, 10);

  // A sweep down an octave: the last tenth runs at about half the rate of the first.
  SoundRecipe r = Tone(1.0f, 1000, Wave::triangle);
  r.voices[0].frequencyEnd = 500;
  AudioClip s = Synthesize(r);
  size_t n = s.samples.size(), tenth = n / 10;
  double first = ZeroCrossings(s.samples, 0, tenth), last = ZeroCrossings(s.samples, n - tenth, n);
  // The two windows lie 0.9 of the clip apart, so a steady fall of one octave over the whole clip
  // gives a ratio of 0.5^0.9, about 0.536, and not 0.5.
  EXPECT_NEAR(last / first, std::pow(0.5, 0.9), 0.03);

  // Clicks: a square wave still starts and stops at silence.
  AudioClip q = Synthesize(Tone(0.2f, 300, Wave::square));
  // A square wave jumps straight to its full level, so without a fade the first and last samples
  // would be far from zero. The limit of 200 is about 0.6% of full scale.
  EXPECT_LT(std::abs(q.samples.front()), 200);
  EXPECT_LT(std::abs(q.samples.back()), 200);

  // A melody lasts its beats: 4 beats at 240 bpm is one second, rests included.
  SoundRecipe m = ParseSoundRecipe(Json::parse(R"({"tempo": 240, "notes": "C5:1 -:1 E5:2"})"), "m");
  // One beat lasts 60 / 240 = 0.25 s, and the notes take 1 + 1 + 2 beats.
  EXPECT_FLOAT_EQ(m.Length(), 1.0f);
  AudioClip mc = Synthesize(m);
  // The rest (second beat) is silent.
  auto mid = mc.samples.begin() + kAudioSampleRate / 4 + 500;
  EXPECT_TRUE(std::all_of(mid, mid + 2000, [](int16_t v) { return v == 0; }));
}

TEST(SoundSynthesis, NoteNames) {
  struct Case {
    const char* note;
    float hz;
  };
  // Sharps, flats and lower-case letters are accepted. A name that cannot be read gives 0 instead
  // of an error: an unknown letter, a missing octave or an octave of two digits.
  const Case cases[] = {{"A4", 440},  {"A5", 880},     {"C4", 261.63f}, {"C#5", 554.37f}, {"Bb3", 233.08f},
                        {"e6", 1318.5f}, {"H4", 0}, {"A", 0}, {"A44", 0}, {"C#", 0}};
  for (auto& c : cases) EXPECT_NEAR(NoteFrequency(c.note), c.hz, 0.05f) << c.note;
}

TEST(SoundSynthesis, BrokenRecipesNameTheProblem) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {R"({"duration": 0.2, "wave": "sawtooth"})", "wave"},
      {R"({"duration": -1})", "duration"},
      {R"({"duration": 0.2, "frequncy": 300})", "frequncy"},
      {R"({"duration": 0.2, "frequency": 0})", "frequency"},
      {R"({"duration": 0.2, "envelope": {"sustain": 2}})", "envelope.sustain"},
      {R"({"notes": "C5:1 H5:1"})", "H5"},
      {R"({"notes": "C5:0"})", "C5:0"},
      {R"({"notes": "C5:1", "frequency": 300})", "not both"},
      {R"({"duration": 0.2, "layer": 3})", "layer"},
      {R"({"duration": 0.2, "layer": {"duration": 1}})", "layer"},
      {R"({"wave": "sine"})", "no length"},
      {R"({"duration": 40})", "duration"},
      {R"([1, 2])", "object"},
  };
  for (auto& c : cases) {
    std::string e = ParseError(c.json);
    // A recipe that was wrongly accepted gives an empty message, which fails both searches.
    EXPECT_NE(e.find("sounds/bad.json"), std::string::npos) << c.json << " -> " << e;
    EXPECT_NE(e.find(c.mentions), std::string::npos) << c.json << " -> " << e;
  }
}

TEST(SoundLibrary, EveryShippedRecipeMakesAShortAudibleDistinctClip) {
  ClipLibrary lib;
  ASSERT_NO_THROW(lib.LoadDirectory(fs::path(TW_SOURCE_DIR) / "data/sounds"));
  // Every sound kind the game raises has a recipe under its own name, and so do the effects.
  const char* required[] = {
      "woodHit", "stoneHit", "npcHitTower", "moneyDrop", "upgrade", "destroyWood", "destroyStone", "areaOpen",
      "npcDead", "exchange", "dropCoin", "buttonClick", "packOpen", "settingsClick", "jumpSea",
      "footStepGrass", "tutorial", "footStepSand", "weaponCanUpgrade", "archerShoot", "goldExcahngeClick",
      "portalClose", "collectCoin", "amatisHit", "azureHit", "destroyAmatis", "destroyAzure",
      "footstep", "pickupPop", "coin", "hitWood", "hitStone", "uiClick", "buildComplete", "arrowShot",
      "enemyHit", "towerHit", "levelUp", "music"};
  for (const char* n : required) EXPECT_TRUE(lib.Has(n)) << "no recipe for " << n;

  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (auto& name : lib.Names()) {
    SCOPED_TRACE(name);
    auto c = lib.Get(name);
    ASSERT_TRUE(c);
    double maxLen = name == "music" ? 30 : 1.5;
    EXPECT_GT(c->Duration(), 0.02);
    EXPECT_LE(c->Duration(), maxLen);
    int peak = 0;
    size_t clipped = 0;
    for (int16_t s : c->samples) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      // Widened to int, the magnitude of -32768 is 32768, which int16_t cannot hold, so samples at
      // either end of the range count as clipped.
      clipped += std::abs(static_cast<int>(s)) >= 32767;
    }
    EXPECT_GT(peak, 3000) << "too quiet";
    EXPECT_EQ(clipped, 0u) << "clips at full scale";
    // Compares sample by sample with the clips already passed, so each pair is checked once and
    // one sound under two names fails.
    for (auto& other : clips) EXPECT_NE(other->samples, c->samples) << "same as " << other->name;
    clips.push_back(c);
  }
  EXPECT_EQ(lib.Get("music").get(), lib.Get("music").get());  // synthesised once
}

TEST(SoundLibrary, ABrokenFileIsNamedAndTheRestStillLoads) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tw_sounds_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before LoadDirectory reads them.
  std::ofstream(dir / "good.json") << R"({"duration": 0.1})";
  std::ofstream(dir / "typo.json") << R"({"duration": 0.1, "wav": "sine"})";
  std::ofstream(dir / "notjson.json") << "{ nope";
  ClipLibrary lib;
  std::string msg;
  try {
    // The error is thrown only after the whole folder has been gone through: one message names
    // both broken files, and "good" is in the library afterwards.
    lib.LoadDirectory(dir);
  } catch (const ContentError& e) {
    msg = e.what();
  }
  EXPECT_NE(msg.find("typo.json"), std::string::npos) << msg;
  EXPECT_NE(msg.find("'wav'"), std::string::npos) << msg;
  EXPECT_NE(msg.find("notjson.json"), std::string::npos) << msg;
  EXPECT_TRUE(lib.Has("good"));
  EXPECT_FALSE(lib.Has("typo"));
  // Besides cleaning up, this creates the missing folder that the next check needs.
  fs::remove_all(dir);

  ClipLibrary none;
  EXPECT_NO_THROW(none.LoadDirectory(dir));  // a missing folder is just empty
  EXPECT_TRUE(none.Names().empty());
}

TEST(Haptics, PatternsFollowTheSwitch) {
  World w;
  auto* h = w.AddSystem<HapticsSystem>();
  SilentHaptics* rec = h->silent();
  ASSERT_NE(rec, nullptr);
  h->Play("LightImpact");
  h->Play(HapticType::success);
  h->Play("Warning");
  h->Play("no-such-pattern");
  h->SetEnabled(false);
  h->Play(HapticType::heavy);
  h->SetEnabled(true);
  h->Play("rigid");
  // Of the six Play calls four are recorded: the unknown name is ignored, and the one made while
  // disabled is dropped, not played later when the switch goes back on.
  std::vector<HapticType> got;
  for (auto& r : rec->played()) got.push_back(r.type);
  EXPECT_EQ(got, (std::vector<HapticType>{HapticType::light, HapticType::success, HapticType::warning,
                                          HapticType::rigid}));
}

TEST(Haptics, EveryPatternIsShortAndInRange) {
  for (auto& e : EnumNames<HapticType>::entries()) {
    SCOPED_TRACE(e.name);
    const HapticPattern& p = PatternFor(e.value);
    EXPECT_EQ(p.type, e.value);
    // Holds in both directions: none has no pulses, and a pattern without pulses must be none.
    EXPECT_EQ(p.pulses.empty(), e.value == HapticType::none);
    for (auto& pulse : p.pulses) {
      EXPECT_GT(pulse.duration, 0);
      EXPECT_LE(pulse.delay + pulse.duration, 0.5f);
      // At least one motor must run, or the pulse could not be felt.
      EXPECT_GT(pulse.lowMotor + pulse.highMotor, 0);
      EXPECT_LE(std::max(pulse.lowMotor, pulse.highMotor), 1);
    }
  }
}

TEST(SdlAudio, OpensTheDummyDeviceAndPlaysOnEveryChannel) {
  // The final 0 keeps a driver already set in the environment. This has to come before
  // InstallSdlAudio, because SDL reads the variable when audio is opened.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AudioSystem audio;
  audio.library().Add("music", Tone(1.0f));
  ASSERT_TRUE(InstallSdlAudio(audio));
  // A null silent() shows that the silent output has been replaced, so the checks below run
  // against SDL.
  EXPECT_EQ(audio.silent(), nullptr);
  // Looping, so the test never races the device's real-time clock.
  for (int ch : {0, 5, kFirstEffectChannel, kMusicChannel}) {
    ASSERT_TRUE(audio.Play(ch, "music", 1, true));
    EXPECT_TRUE(audio.IsPlaying(ch)) << "channel " << ch;
  }
  audio.StopAll();
  // Unlike a scene change, StopAll ends the music as well.
  EXPECT_FALSE(audio.IsPlaying(kMusicChannel));
}
