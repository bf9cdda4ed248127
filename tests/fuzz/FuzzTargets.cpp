#include "tests/fuzz/FuzzTargets.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/prefs/JsonList.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/PrefsSystem.h"

namespace fs = std::filesystem;

namespace tw::fuzz {

namespace {

enum class Shade { light = 0, dark = 1 };

}  // namespace
}  // namespace tw::fuzz

template <> struct tw::EnumNames<tw::fuzz::Shade> {
  static std::span<const EnumEntry<tw::fuzz::Shade>> entries() {
    static const EnumEntry<tw::fuzz::Shade> e[] = {{tw::fuzz::Shade::light, "light"}, {tw::fuzz::Shade::dark, "dark"}};
    return e;
  }
};

namespace tw::fuzz {
namespace {

// A saved record with a field of every kind the game's lists use.
struct Part {
  int count = 0;
  float weight = 0;
  std::vector<int> slots;
  void Reflect(Fields& f) { f("count", count)("weight", weight)("slots", slots); }
};
struct Record {
  int id = 0;
  int64_t total = 0;
  uint8_t small = 0;
  float speed = 0;
  bool done = false;
  Shade shade = Shade::light;
  std::string label;
  Vec3 pos{0};
  Quat rot{1, 0, 0, 0};
  Color tint;
  ObjectRef<GameObject> coinObj;
  std::vector<ObjectRef<GameObject>> testObj;
  std::vector<Part> parts;
  void Reflect(Fields& f) {
    f("id", id)("total", total)("small", small)("speed", speed)("done", done)("shade", shade)("label", label);
    f("pos", pos)("rot", rot)("tint", tint)("coinObj", coinObj)("testObj", testObj)("parts", parts);
  }
};

struct Scratch {
  fs::path dir;
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "tw-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

void WriteFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}


// Every way the game reads a stored value, and each string read as a saved list.
void ReadEverything(PrefStore& store) {
  std::vector<std::string> keys;
  store.ForEach([&](const std::string& k, const PrefStore::Value&) { keys.push_back(k); });
  for (const std::string& k : keys) {
    (void)store.GetInt(k, -1);
    (void)store.GetFloat(k, -1);
    std::string s = store.GetString(k);
    std::vector<Record> list;
    (void)ParseJsonList(s, list);
  }
}

// The input as a saved list's text: loaded through the store as the game loads it, then written
// back; what was accepted must read back the same.
void SavedList(const uint8_t* data, size_t size) {
  World w;
  w.AddSystem<PrefsSystem>("");
  Island(w);
  std::string text(reinterpret_cast<const char*>(data), size);
  Prefs::SetString("CoinDataList", text);
  std::vector<Record> list(1);
  if (!LoadJsonList("CoinDataList", list)) return;
  std::string again = JsonListText(list);
  std::vector<Record> back;
  std::string problem;
  if (!ParseJsonList(again, back, &problem) || back.size() != list.size()) {
    std::fprintf(stderr, "a list written by the game does not read back: %s\n", problem.c_str());
    abort();
  }
}

// The input as a save: with the first byte 0 it is the file itself; otherwise it is cut into
// rows (key, kind, stored value of any SQLite type) put into a well-formed save.
void Store(const uint8_t* data, size_t size) {
  if (size == 0) return;
  Scratch s;
  if (s.dir.empty()) return;
  fs::path file = PrefStore::FileIn(s.dir.string());
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    WriteFile(file, in);
  } else {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
      sqlite3_close(db);
      return;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                 "value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES(?1, ?2, ?3)", -1, &st, nullptr);
    // Rows are separated by '\n'; in a row: key, '\t', kind digit, storage letter, value.
    size_t at = 0;
    while (st && at < in.size()) {
      size_t end = in.find('\n', at);
      std::string_view row = in.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      at = end == std::string_view::npos ? in.size() : end + 1;
      size_t tab = row.find('\t');
      if (tab == std::string_view::npos || tab + 2 >= row.size() + 1) continue;
      std::string key(row.substr(0, tab));
      std::string_view rest = row.substr(tab + 1);
      if (rest.size() < 2) continue;
      std::string value(rest.substr(2));
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, rest[0] - '0');
      switch (rest[1]) {
        case 'i': sqlite3_bind_int64(st, 3, std::strtoll(value.c_str(), nullptr, 10)); break;
        case 'f': sqlite3_bind_double(st, 3, std::strtod(value.c_str(), nullptr)); break;
        case 'b': sqlite3_bind_blob(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
        case 'n': sqlite3_bind_null(st, 3); break;
        default: sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  World w;
  Island(w);
  PrefStore store(s.dir.string());
  ReadEverything(store);
  // And it still takes a change and commits it.
  store.SetInt("woodCoin", 3);
  store.SetString("CoinDataList", R"({"list": []})");
  (void)store.Commit();
}

// The input as a content file: an asset, a template or a scene of a data folder, loaded and played.
void Content(const uint8_t* data, size_t size) {
  Scratch s;
  if (s.dir.empty()) return;
  if (size == 0) return;
  // The first byte picks the folder, so that one input can be any of the three.
  static const char* const kWhere[] = {"assets/F.json", "templates/F.json", "scenes/F.json"};
  WriteFile(s.dir / kWhere[data[0] % 3], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  fs::create_directories(s.dir / "scenes");
  try {
    World w;
    ContentDB db(s.dir);
    db.Load();
    for (const std::string& name : db.SceneNames()) db.LoadScene(w, name);
    w.Advance(0.05);
  } catch (const ContentError&) {
    // Refused with a message: what should happen.
  }
}

std::vector<Target>& Registry() {
  static std::vector<Target> targets = {
      {"saved_list", SavedList},
      {"store", Store},
      {"content", Content},
  };
  return targets;
}

}  // namespace

bool RegisterTarget(Target t) {
  Registry().push_back(t);
  return true;
}

std::span<const Target> Targets() { return Registry(); }

const Target* FindTarget(const char* name) {
  for (const Target& t : Registry())
    if (std::strcmp(t.name, name) == 0) return &t;
  return nullptr;
}

void Island(World& w) {
  GameObject* island = w.CreateObject("Island");
  w.CreateObject("Tree", island->transformPtr());
  w.CreateObject("Rock", island->transformPtr());
}

}  // namespace tw::fuzz
