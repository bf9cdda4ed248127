#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "app/Session.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/JsonList.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/PrefsSystem.h"

namespace fs = std::filesystem;
using tw::PrefStore;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tw-prefs-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(path))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Everything logged while it lives.
struct LogCapture {
  std::ostringstream text;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
  LogCapture() { spdlog::default_logger()->sinks().push_back(sink); }
  ~LogCapture() {
    auto& s = spdlog::default_logger()->sinks();
    s.erase(std::remove(s.begin(), s.end(), sink), s.end());
  }
  std::string str() const { return text.str(); }
};

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

int Mode(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

}  // namespace

namespace {

std::string Padding(int frame) { return std::string(2000 + frame % 100, static_cast<char>('a' + frame % 26)); }

// The writer of the kill test: every frame sets every key to the frame number, going on from
// whatever the store holds, until it is killed. `handOff`: each frame ends as the game's do (the
// changes handed to the writer thread, then the frame reported finished); otherwise each frame is
// flushed and the previous one reported just before, so the kill tends to land inside a commit.
[[noreturn]] void WriteFramesUntilKilled(const std::string& dir, const std::vector<std::string>& keys, int reportFd,
                                         bool handOff) {
  PrefStore store(dir);
  if (!store.persistent()) _exit(3);
  for (int frame = store.GetInt("a") + 1;; ++frame) {
    for (auto& k : keys) {
      if (k == "padding")
        store.SetString(k, Padding(frame));
      else
        store.SetInt(k, frame);
    }
    int reported = handOff ? frame : frame - 1;
    if (handOff) store.Submit();
    if (write(reportFd, &reported, sizeof reported) != sizeof reported) _exit(5);
    if (!handOff && !store.Flush()) _exit(4);
  }
}

}  // namespace

// A writer process is killed at arbitrary points of its frame loop, several times over the same
// save: every reopen must find one whole frame, never a mix, and at most the 2 frames before the
// last finished one lost (none when every frame is flushed).
TEST(PrefStore, KilledMidRunKeepsTheLastWholeFrame) {
  const std::vector<std::string> keys = {"a", "b", "c", "Storage0wood", "TowerState11", "padding", "z"};
  for (bool handOff : {false, true}) {
    SCOPED_TRACE(handOff ? "frames handed to the writer thread" : "frames flushed");
    const int mayLose = handOff ? 2 : 0;
    TempDir dir;
    int lastFrame = 0;
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      int pipeFd[2];
      ASSERT_EQ(pipe(pipeFd), 0);
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(pipeFd[0]);
        WriteFramesUntilKilled(dir.str(), keys, pipeFd[1], handOff);
      }
      close(pipeFd[1]);
      int reported = 0;
      while (reported < lastFrame + 30 && read(pipeFd[0], &reported, sizeof reported) == sizeof reported) {
      }
      // Varies where in the writer's loop the kill lands; the checks hold wherever it does.
      [[maybe_unused]] volatile int sink = 0;
      for (int spin = 0; spin < round * 15000; ++spin) sink = spin;
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      // What the child reported before it died: the last frame it finished.
      for (int more = 0; read(pipeFd[0], &more, sizeof more) == sizeof more;) reported = more;
      close(pipeFd[0]);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << "the writer stopped by itself, status " << status;
      ASSERT_GE(reported, lastFrame + 30);

      PrefStore reopened(dir.str());
      EXPECT_EQ(reopened.startupNotice(), "");
      int frame = reopened.GetInt("a", -1);
      EXPECT_GE(frame, reported - mayLose) << "more finished frames were lost than allowed";
      for (auto& k : keys) {
        if (k == "padding")
          EXPECT_TRUE(reopened.GetString(k) == Padding(frame)) << "the padding is from another frame";
        else
          EXPECT_EQ(reopened.GetInt(k, -1), frame) << "key " << k << " is from another frame";
      }
      lastFrame = frame;
    }
    EXPECT_GT(lastFrame, 0);
  }
}

// Frames hand their changes off without waiting for the disk; pause, focus loss and quit wait
// until everything, including changes made since the last frame, is committed.
TEST(PrefsSystem, PauseFocusLossAndQuitLeaveEveryChangeOnDisk) {
  TempDir dir;
  tw::World world;
  world.AddSystem<tw::PrefsSystem>(dir.str());
  auto onDisk = [&](const char* key) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(PrefStore::FileIn(dir.str()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
  };
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"pause", [&] { world.Pause(true); }},
      {"focus loss", [&] { world.Focus(false); }},
      {"quit", [&] { world.Quit(); }},
  };
  int v = 0;
  for (auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    tw::Prefs::SetInt("Storage0wood", ++v);
    world.Frame(1 / 120.0f);
    tw::Prefs::SetInt("TowerState11", v);  // after the frame: only the flush carries it
    EXPECT_EQ(tw::Prefs::GetInt("TowerState11"), v);  // reads come from memory at once
    act();
    EXPECT_EQ(onDisk("Storage0wood"), v);
    EXPECT_EQ(onDisk("TowerState11"), v);
  }
}

TEST(PrefStore, ValuesRoundTripThroughTheFile) {
  TempDir dir;
  const std::vector<std::pair<std::string, PrefStore::Value>> cases = {
      {"zero", 0},
      {"min", INT_MIN},
      {"max", INT_MAX},
      {"tenth", 0.1f},
      {"huge", -3.4e38f},
      {"tiny", 1e-40f},
      {"empty", std::string()},
      {"json", std::string(R"({"list": [{"id": 1, "name": "O'Brien \"x\""}]})")},
      {"utf8", std::string("h\xc3\xa9llo \xe2\x9c\x93")},
      {"nul", std::string("a\0b", 3)},
      {"Storage0wood", 17},
  };
  {
    PrefStore s(dir.str());
    for (auto& [k, v] : cases) s.Set(k, v);
    s.SetString("retyped", "text");
    s.SetInt("gone", 5);
    s.Commit();
    // A later frame: change type, delete, set and delete again before the commit.
    s.SetInt("retyped", 9);
    s.DeleteKey("gone");
    s.SetInt("flicker", 1);
    s.DeleteKey("flicker");
    s.Commit();
  }
  PrefStore s(dir.str());
  for (auto& [k, v] : cases) {
    const PrefStore::Value* got = s.Get(k);
    ASSERT_NE(got, nullptr) << k;
    EXPECT_EQ(*got, v) << k;
  }
  EXPECT_EQ(s.GetInt("retyped", -1), 9);
  EXPECT_FALSE(s.HasKey("gone"));
  EXPECT_FALSE(s.HasKey("flicker"));
  // A read of the wrong kind gives the default, as an absent key does.
  EXPECT_EQ(s.GetInt("json", -2), -2);
  EXPECT_EQ(s.GetString("max", "def"), "def");
  EXPECT_EQ(s.GetFloat("min", 2.5f), 2.5f);

  // Clearing everything and writing a marker in the same frame keeps only the marker.
  s.DeleteAll();
  s.SetInt("FirstStartToGame", 1);
  s.Commit();
  PrefStore cleared(dir.str());
  EXPECT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared.GetInt("FirstStartToGame"), 1);
}

// Values written by something other than this build (a tool, an older version, another kind of
// write): none is changed without a warning naming the key, and none is lost.
TEST(PrefStore, ValuesOfAnotherKindAreToldAndKeptAside) {
  TempDir dir;
  {
    PrefStore s(dir.str());
    s.SetString("woodCoin", "12");
    s.Commit();
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(PrefStore::FileIn(dir.str()).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('big', 0, 4294967301), ('low', 0, -4294967296), "
                           "('textInt', 0, 'seven'), ('blob', 2, x'00ff'), ('inf', 1, 1e300)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  LogCapture log;
  PrefStore s(dir.str());
  struct Case {
    std::string key;
    std::optional<int> reads;  // as a whole number; none: absent
    std::string backup;        // kept under key_backup
  };
  const Case cases[] = {
      {"big", INT_MAX, "4294967301"},
      {"low", INT_MIN, "-4294967296"},
      {"textInt", std::nullopt, "seven"},
      {"inf", std::nullopt, "1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.HasKey(c.key), c.reads.has_value());
    if (c.reads) {
      EXPECT_EQ(s.GetInt(c.key), *c.reads);
    }
    EXPECT_EQ(s.GetString(PrefStore::BackupKey(c.key)).rfind(c.backup, 0), 0u) << s.GetString(PrefStore::BackupKey(c.key));
    EXPECT_NE(log.str().find("saved key '" + c.key + "'"), std::string::npos) << log.str();
  }
  EXPECT_TRUE(s.HasKey("blob_backup"));
  // A counter held as text reads as the default with a warning, and the next write of a number
  // keeps the text aside instead of overwriting it blindly.
  EXPECT_EQ(s.GetInt("woodCoin", 0), 0);
  EXPECT_NE(log.str().find("saved key 'woodCoin' holds a text (12) where a whole number is read"), std::string::npos)
      << log.str();
  s.SetInt("woodCoin", 13);
  s.Commit();
  PrefStore again(dir.str());
  EXPECT_EQ(again.GetInt("woodCoin"), 13);
  EXPECT_EQ(again.GetString("woodCoin_backup"), "12");
  EXPECT_EQ(again.GetString("big_backup"), "4294967301");
}

TEST(PrefStore, SaveFilesArePrivate) {
  TempDir dir;
  fs::path saveDir = dir.path / "xdg" / "timberwatch";
  mode_t old = umask(0);  // even a permissive umask must not open the save to others
  {
    PrefStore s(saveDir.string());
    s.SetInt("a", 1);
    s.Commit();
    EXPECT_EQ(Mode(saveDir), 0700);
    EXPECT_EQ(Mode(saveDir / "save.sqlite"), 0600);
    EXPECT_EQ(Mode(saveDir / "save.sqlite-wal"), 0600);
  }
  // A save left readable by others is tightened on open.
  fs::permissions(saveDir / "save.sqlite", fs::perms(0644), fs::perm_options::replace);
  PrefStore again(saveDir.string());
  umask(old);
  EXPECT_EQ(Mode(saveDir / "save.sqlite"), 0600);
  EXPECT_EQ(again.GetInt("a"), 1);
}

// A save that cannot be read is kept aside byte for byte, the player is told, and the game
// plays on with a fresh save that works.
TEST(PrefStore, UnreadableSaveIsMovedAsideAndTheGameStartsFresh) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"garbage bytes", [](const fs::path& f) { WriteBytes(f, std::string(5000, '\x5a') + "not a database"); }},
      {"a torn header",
       [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16) + std::string(4080, '\xff')); }},
      {"a directory in its place", [](const fs::path& f) { fs::create_directories(f / "inner"); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path file = dir.path / "save.sqlite";
    c.make(file);
    bool wasFile = fs::is_regular_file(file);
    std::string before = wasFile ? ReadBytes(file) : "";
    WriteBytes(dir.path / "save.sqlite-wal", "stale log");

    LogCapture log;
    {
      tw::World world;
      auto* prefs = world.AddSystem<tw::PrefsSystem>(dir.str());
      ASSERT_EQ(&tw::Prefs::Store(), &prefs->store());
      const std::string& notice = tw::Prefs::Store().startupNotice();
      EXPECT_NE(notice.find("could not be read"), std::string::npos) << notice;
      EXPECT_NE(notice.find("save.sqlite.corrupt-"), std::string::npos) << notice;
      EXPECT_NE(log.str().find(notice), std::string::npos) << "the notice is not in the log";
      EXPECT_TRUE(tw::Prefs::Store().persistent());
      EXPECT_FALSE(tw::Prefs::HasKey("a"));
      tw::Prefs::SetInt("a", 7);
      world.Frame(1.0f / 120);
    }
    EXPECT_FALSE(tw::Prefs::Store().persistent()) << "the facade still reaches a closed save";

    auto moved = dir.FilesStartingWith("save.sqlite.corrupt-");
    ASSERT_GE(moved.size(), 2u) << "the file and its log are both kept";
    EXPECT_EQ(ReadBytes(dir.path / (moved[0] + "-wal")), "stale log");
    if (wasFile) {
      EXPECT_EQ(ReadBytes(dir.path / moved[0]), before);
    }

    PrefStore reopened(dir.str());
    EXPECT_EQ(reopened.startupNotice(), "");
    EXPECT_EQ(reopened.GetInt("a"), 7);
  }
}

// A save held by another running game is neither broken nor ours: it is left alone.
TEST(PrefStore, SaveHeldByAnotherGameIsLeftAlone) {
  TempDir dir;
  { PrefStore(dir.str()).SetInt("a", 1); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path / "save.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 2", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  {
    PrefStore s(dir.str());
    EXPECT_FALSE(s.persistent());
    EXPECT_NE(s.startupNotice().find("in use by another running game"), std::string::npos) << s.startupNotice();
    s.SetInt("a", 5);
  }
  EXPECT_TRUE(dir.FilesStartingWith("save.sqlite.corrupt-").empty());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(PrefStore(dir.str()).GetInt("a"), 2) << "the other game's save was touched";
}

namespace {
// Runs the game's program on `dir` and gives its exit code and what it printed.
int RunGame(const std::string& args, std::string& text) {
  std::string cmd = std::string(TW_BINARY) + " --headless --seconds 0.1 --log-level error " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  text.clear();
  while (fgets(buf, sizeof buf, p)) text += buf;
  return WEXITSTATUS(pclose(p));
}
}  // namespace

// Two copies of the game on one save: the second says so and stops without touching it, even
// with --new-game; once the first has gone the save opens again.
TEST(PrefStore, OneGamePerSave) {
  TempDir dir;
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    PrefStore first(dir.str());
    first.SetInt("woodCoin", 7500);
    if (!first.Flush()) _exit(3);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(4);
    while (read(release[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const std::string before = ReadBytes(dir.path / "save.sqlite") + ReadBytes(dir.path / "save.sqlite-wal");
  for (const char* extra : {"", " --new-game"}) {
    SCOPED_TRACE(extra);
    std::string text;
    EXPECT_EQ(RunGame("--save-dir " + dir.str() + extra, text), 1);
    EXPECT_NE(text.find("this save is in use by another running game"), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(dir.path / "save.sqlite") + ReadBytes(dir.path / "save.sqlite-wal"), before);
    EXPECT_TRUE(dir.FilesStartingWith("save.sqlite.").empty());
  }
  {
    PrefStore second(dir.str());  // in this process too
    EXPECT_FALSE(second.persistent());
    EXPECT_NE(second.refusal().find("in use by another running game"), std::string::npos) << second.refusal();
  }
  close(release[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string text;
  EXPECT_EQ(RunGame("--save-dir " + dir.str(), text), 0) << text;
  EXPECT_EQ(PrefStore(dir.str()).GetInt("woodCoin"), 7500);
}

// What the save's folder and files may be: no link is followed, no folder open to others is used,
// an empty file is moved aside as a broken one, and every kept copy is private.
TEST(PrefStore, SaveFilesAreNeverFollowedOrShared) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& outside)> prepare;
    std::string refusal;  // empty: not refused
  };
  const Case cases[] = {
      {"a symlinked save", [](const fs::path& d, const fs::path& o) { fs::create_symlink(o, d / "save.sqlite"); },
       "is a symbolic link, which is not followed"},
      {"a symlinked journal", [](const fs::path& d, const fs::path& o) { fs::create_symlink(o, d / "save.sqlite-wal"); },
       "save.sqlite-wal' is a symbolic link"},
      {"a symlinked lock", [](const fs::path& d, const fs::path& o) { fs::create_symlink(o, d / "save.lock"); },
       "is a symbolic link, which is not followed"},
      {"a folder others can write",
       [](const fs::path& d, const fs::path&) { fs::permissions(d, fs::perms(0777), fs::perm_options::replace); },
       "can be written by other users (mode 777)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path save = dir.path / "save";
    fs::create_directories(save);
    fs::permissions(save, fs::perms(0700), fs::perm_options::replace);
    fs::path outside = dir.path / "outside.db";
    WriteBytes(outside, "not the game's");
    fs::permissions(outside, fs::perms(0644), fs::perm_options::replace);
    c.prepare(save, outside);
    {
      PrefStore s(save.string());
      EXPECT_FALSE(s.persistent());
      EXPECT_NE(s.refusal().find(c.refusal), std::string::npos) << s.refusal();
      s.SetInt("a", 1);
    }
    EXPECT_EQ(Mode(outside), 0644);
    EXPECT_EQ(ReadBytes(outside), "not the game's");
    std::string text;
    EXPECT_EQ(RunGame("--save-dir " + save.string(), text), 1);
    EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(outside), "not the game's");
  }

  // An empty save file is a broken save: kept aside, told, and a new one works.
  TempDir dir;
  WriteBytes(dir.path / "save.sqlite", "");
  {
    PrefStore s(dir.str());
    EXPECT_TRUE(s.persistent());
    EXPECT_NE(s.startupNotice().find("could not be read (the file is empty)"), std::string::npos) << s.startupNotice();
    s.SetInt("a", 2);
  }
  EXPECT_EQ(dir.FilesStartingWith("save.sqlite.corrupt-").size(), 1u);
  EXPECT_EQ(PrefStore(dir.str()).GetInt("a"), 2);

  // --new-game's backup is private whatever the old file's mode was.
  fs::permissions(dir.path / "save.sqlite", fs::perms(0644), fs::perm_options::replace);
  std::string moved = PrefStore::MoveAsideForNewGame(dir.str());
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(Mode(moved), 0600);
}

// A save that can be read in a folder that cannot be written: played from, with the notice that
// progress cannot be saved, and saved as soon as the folder can be written again.
TEST(PrefStore, ReadableSaveInAnUnwritableFolderIsPlayedAndSavedLater) {
  TempDir dir;
  {
    PrefStore s(dir.str());
    s.SetInt("woodCoin", 7);
  }
  const bool root = geteuid() == 0;
  // As root no mode keeps a folder from being written: the game then runs as nobody.
  fs::permissions(dir.path, fs::perms(root ? 0755 : 0555), fs::perm_options::replace);
  for (auto& e : fs::directory_iterator(dir.path)) fs::permissions(e.path(), fs::perms(0644), fs::perm_options::replace);
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(go[1]);
    if (root && setuid(65534) != 0) _exit(10);
    PrefStore s(dir.str());
    if (s.GetInt("woodCoin") != 7) _exit(11);
    if (!s.writeFailing()) _exit(12);
    if (s.startupNotice().find("Progress cannot be saved") == std::string::npos) _exit(13);
    s.SetInt("woodCoin", 8);
    s.Submit();
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(14);
    if (read(go[0], &c, 1) != 1) _exit(15);
    for (int i = 0; i < 100 && s.writeFailing(); ++i) {
      s.Submit();
      usleep(50000);
    }
    _exit(s.Flush() && !s.writeFailing() ? 0 : 16);
  }
  close(ready[1]);
  close(go[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(PrefStore(dir.str()).GetInt("woodCoin"), 7) << "nothing was written yet";
  // The folder becomes writable for the game.
  if (root) {
    for (auto& e : fs::directory_iterator(dir.path)) ASSERT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(dir.path.c_str(), 65534, 65534), 0);
  } else {
    fs::permissions(dir.path, fs::perms(0755), fs::perm_options::replace);
  }
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(PrefStore(dir.str()).GetInt("woodCoin"), 8);
}

// --new-game drops the old save once per run of the program; a restart inside the run keeps
// playing the new save.
TEST(PrefStore, NewGameFlagMovesTheSaveAsideOncePerRun) {
  TempDir dir;
  EXPECT_EQ(PrefStore::MoveAsideForNewGame(dir.str()), "") << "no save, nothing to move";
  {
    PrefStore old(dir.str());
    old.SetInt("TowerState11", 3);
  }
  tw::app::Options o;
  o.dataDir = TW_SOURCE_DIR "/data";
  o.saveDir = dir.str();
  o.newGame = true;
  tw::app::Session session(o);
  session.Start("MainScene");
  EXPECT_FALSE(tw::Prefs::HasKey("TowerState11"));
  auto backups = dir.FilesStartingWith("save.sqlite.backup-");
  ASSERT_EQ(backups.size(), 1u);
  TempDir copy;
  fs::copy_file(dir.path / backups[0], copy.path / "save.sqlite");
  EXPECT_EQ(PrefStore(copy.str()).GetInt("TowerState11"), 3) << "the backup is not the whole old save";
  tw::Prefs::SetInt("TowerState11", 1);
  session.world().Frame(1.0f / 120);
  session.Restart();
  EXPECT_EQ(tw::Prefs::GetInt("TowerState11"), 1);
  session.Shutdown();

  tw::app::Session again(o);
  again.Start("MainScene");
  EXPECT_EQ(tw::Prefs::GetInt("TowerState11"), 1) << "a second session of the same run dropped the new save";
  EXPECT_EQ(dir.FilesStartingWith("save.sqlite.backup-").size(), 1u);
}

// ------------------------------------------------------------------ JSON lists

namespace {

struct PieceRecord {
  int id = 0;
  tw::Vec3 pos{0};
  std::string label;
  tw::ObjectRef<tw::GameObject> coinObj;
  std::vector<tw::ObjectRef<tw::GameObject>> testObj;
  void Reflect(tw::Fields& f) { f("id", id)("pos", pos)("label", label)("coinObj", coinObj)("testObj", testObj); }
};

// The objects saved records point at, built the same way in every world.
struct Island {
  tw::GameObject* tree;
  tw::GameObject* rock;
  explicit Island(tw::World& w) {
    auto* island = w.CreateObject("Island");
    auto* forest = w.CreateObject("Forest", island->transformPtr());
    tree = w.CreateObject("Tree3", forest->transformPtr());
    rock = w.CreateObject("Rock", island->transformPtr());
  }
};

}  // namespace

TEST(JsonList, RoundTripsAndBindsObjectsByPathInTheNextRun) {
  TempDir dir;
  {
    tw::World world;
    world.AddSystem<tw::PrefsSystem>(dir.str());
    Island island(world);
    std::vector<PieceRecord> list(2);
    list[0] = {4, {1.5f, 0, -2.25f}, "first \"quoted\"", island.tree, {island.rock, island.tree}};
    list[1] = {9, {0, 3, 0}, "", nullptr, {}};
    tw::SaveJsonList("CoinDataList", list);
    EXPECT_EQ(tw::Prefs::GetString("CoinDataList").rfind(R"({"list":[)", 0), 0u)
        << tw::Prefs::GetString("CoinDataList");
    world.Pause(true);
  }
  // The next run builds its scene anew: the records must reach the new objects.
  tw::World world;
  world.AddSystem<tw::PrefsSystem>(dir.str());
  Island island(world);
  std::vector<PieceRecord> got;
  ASSERT_TRUE(tw::LoadJsonList("CoinDataList", got));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, 4);
  EXPECT_EQ(got[0].pos, tw::Vec3(1.5f, 0, -2.25f));
  EXPECT_EQ(got[0].label, "first \"quoted\"");
  EXPECT_EQ(got[0].coinObj.get(), island.tree);
  ASSERT_EQ(got[0].testObj.size(), 2u);
  EXPECT_EQ(got[0].testObj[0].get(), island.rock);
  EXPECT_EQ(got[0].testObj[1].get(), island.tree);
  EXPECT_EQ(got[1].id, 9);
  EXPECT_EQ(got[1].coinObj.get(), nullptr);
  EXPECT_TRUE(got[1].testObj.empty());
  EXPECT_FALSE(tw::Prefs::HasKey(tw::JsonListBackupKey("CoinDataList")));
}

TEST(JsonList, BadSavedListIsRefusedWholeAndKept) {
  struct Case {
    std::string text;
    const char* problem;  // part of the warning
  };
  const std::vector<Case> cases = {
      {R"({"list": [{"id": 1}, )", "not valid JSON"},
      {R"({"list": )" + std::string(60000, '[') + std::string(60000, ']') + "}", "nest more than 64 deep"},
      {R"({"list": [{"id": 1, "pos": [1e999, 0, 0]}]})", "expected a number within the range of a double, got 1e999"},
      {R"([{"id": 1}])", "field \"list\""},
      {R"({"records": []})", "field \"list\""},
      {R"({"list": {"id": 1}})", "expected a list"},
      {R"({"list": [{"id": "seven"}]})", "list[0].id: expected a whole number"},
      {R"({"list": [{"id": 1, "pos": "up"}]})", "list[0].pos"},
      {R"({"list": [{"id": 1, "testObj": [{"object": "Island/Rock"}, 5]}]})", "list[0].testObj[1]"},
  };
  tw::World world;
  world.AddSystem<tw::PrefsSystem>("");
  Island island(world);
  const std::string key = "BuildSomethingDropDatahouse3";
  for (auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    tw::Prefs::DeleteAll();
    tw::Prefs::SetString(key, c.text);
    std::vector<PieceRecord> authored(1);
    authored[0].id = 42;
    authored[0].coinObj = island.rock;
    LogCapture log;
    EXPECT_FALSE(tw::LoadJsonList(key, authored));
    ASSERT_EQ(authored.size(), 1u);
    EXPECT_EQ(authored[0].id, 42);
    EXPECT_EQ(authored[0].coinObj.get(), island.rock);
    EXPECT_EQ(tw::Prefs::GetString(key + "_backup"), c.text);
    EXPECT_NE(log.str().find(key), std::string::npos) << log.str();
    EXPECT_NE(log.str().find(c.problem), std::string::npos) << log.str();
  }

  // A reference to an object of an earlier run that is gone reads as empty; the rest is kept.
  {
    tw::Prefs::DeleteAll();
    tw::Prefs::SetString(key, R"({"list": [{"id": 7, "coinObj": {"object": "Island/Forest/Tree9"}}]})");
    std::vector<PieceRecord> authored(1);
    ASSERT_TRUE(tw::LoadJsonList(key, authored));
    EXPECT_EQ(authored[0].id, 7);
    EXPECT_EQ(authored[0].coinObj.get(), nullptr);
    EXPECT_FALSE(tw::Prefs::HasKey(key + "_backup"));
  }

  // Nothing saved yet (or a marker without its list): the authored list stays, quietly.
  for (std::optional<std::string> text : {std::optional<std::string>(), std::optional<std::string>("")}) {
    tw::Prefs::DeleteAll();
    if (text) tw::Prefs::SetString(key, *text);
    std::vector<PieceRecord> authored(1);
    authored[0].id = 42;
    EXPECT_FALSE(tw::LoadJsonList(key, authored));
    EXPECT_EQ(authored[0].id, 42);
    EXPECT_FALSE(tw::Prefs::HasKey(key + "_backup"));
  }
}

TEST(JsonList, ABadRecordIsSkippedAndTheOthersLoad) {
  struct Case {
    const char* text;
    const char* warning;  // part of the warning; the first record is the bad one
  };
  const Case cases[] = {
      // A NaN position as an older build wrote it (null), a number beyond a float, a wrong type.
      {R"({"list": [{"id": 1, "pos": [null, 0, 0]}, {"id": 2, "pos": [1, 2, 3]}]})", "list[0].pos: expected a list of 3 finite numbers"},
      {R"({"list": [{"id": 1, "pos": [1e39, 0, 0]}, {"id": 2, "pos": [1, 2, 3]}]})", "list[0].pos"},
      {R"({"list": [{"id": 1, "pos": {"y": -1e39}}, {"id": 2, "pos": [1, 2, 3]}]})", "list[0].pos"},
      {R"({"list": [{"id": 1.5}, {"id": 2, "pos": [1, 2, 3]}]})", "list[0].id: expected a whole number"},
  };
  tw::World world;
  world.AddSystem<tw::PrefsSystem>("");
  const std::string key = "CoinDataList";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tw::Prefs::DeleteAll();
    tw::Prefs::SetString(key, c.text);
    std::vector<PieceRecord> got;
    {
      LogCapture log;
      ASSERT_TRUE(tw::LoadJsonList(key, got));
      EXPECT_NE(log.str().find(key), std::string::npos) << log.str();
      EXPECT_NE(log.str().find(c.warning), std::string::npos) << log.str();
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 2);
    EXPECT_EQ(got[0].pos, tw::Vec3(1, 2, 3));
    EXPECT_EQ(tw::Prefs::GetString(tw::JsonListBackupKey(key)), c.text);  // the skipped record is not lost

    // Written back, the list reads back the same, quietly.
    tw::SaveJsonList(key, got);
    std::vector<PieceRecord> again;
    LogCapture log;
    ASSERT_TRUE(tw::LoadJsonList(key, again));
    EXPECT_EQ(log.str(), "");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, 2);
    EXPECT_EQ(again[0].pos, tw::Vec3(1, 2, 3));
  }

  // A field this version does not know (a later one wrote it) is ignored with a warning.
  tw::Prefs::DeleteAll();
  tw::Prefs::SetString(key, R"({"list": [{"id": 3, "shine": 5}]})");
  std::vector<PieceRecord> got;
  LogCapture log;
  ASSERT_TRUE(tw::LoadJsonList(key, got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 3);
  EXPECT_NE(log.str().find("list[0].shine: unknown field"), std::string::npos) << log.str();
  EXPECT_FALSE(tw::Prefs::HasKey(tw::JsonListBackupKey(key)));

  // A value that went non-finite in play is never written as such.
  std::vector<PieceRecord> odd(1);
  odd[0].pos = tw::Vec3(std::nanf(""), INFINITY, 1);
  std::vector<PieceRecord> back;
  ASSERT_TRUE(tw::ParseJsonList(tw::JsonListText(odd), back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(std::isfinite(back[0].pos.x) && std::isfinite(back[0].pos.y));
}
