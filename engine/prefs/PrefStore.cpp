#include "engine/prefs/PrefStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace tw {

namespace {

// These numbers are stored in the type column of save files, so changing them would misread
// existing saves.
enum : int { kInt = 0, kFloat = 1, kString = 2 };

// Has a resolution of one second, which is why MoveAside may need a counter as well.
std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames `file` (and its -wal, -shm) to file.TAG-YYYYMMDD-HHMMSS; "" on failure.
std::string MoveAside(const std::string& file, const char* tag) {
  std::string base = file + "." + tag + "-" + Timestamp();
  std::string target = base;
  std::error_code ec;
  // rename would silently replace an earlier copy made in the same second, so the name is counted
  // up until neither it nor its -wal exists: base, base-1, base-2.
  for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
    target = base + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    log::error("could not move '{}' aside to '{}': {}", file, target, ec.message());
    return {};
  }
  // The -wal can hold commits that are not yet in the main file, and SQLite finds it by name, so
  // it must move along with the same new stem. A failure here is logged, but the move still counts
  // as done.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code e2;
    if (fs::exists(file + suffix, e2)) fs::rename(file + suffix, target + suffix, e2);
    if (e2) log::error("could not move '{}{}' aside: {}", file, suffix, e2.message());
  }
  // A kept copy is as private as the save, whatever mode the old file had.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    int fd = ::open((target + suffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      ::close(fd);
    }
  }
  return target;
}

// Runs `sql` and gives the first column of its first row (if any).
int ExecFirst(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool gotRow = false;
  // Steps on to the end after the first row, so an error in a later row is still returned. Without
  // any row `first` is left as it was.
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (!gotRow && first) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      *first = t ? reinterpret_cast<const char*>(t) : "";
    }
    gotRow = true;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The handle's message describes its latest failure, so it is used only while its code still
// equals rc; otherwise the general text for rc is given.
std::string ErrorText(sqlite3* db, int rc) {
  if (db && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

}  // namespace

// ------------------------------------------------------------------ the lock

namespace {
std::mutex& LocksMutex() {
  static std::mutex m;
  return m;
}
// The locks this process holds, by folder. A second flock through a new descriptor would conflict
// even within one process, so Take shares the existing lock instead. The pointers are weak so that
// the map itself keeps no lock alive.
std::map<std::string, std::weak_ptr<SaveLock>>& Locks() {
  static std::map<std::string, std::weak_ptr<SaveLock>> held;
  return held;
}
std::string ModeText(mode_t m) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03o", static_cast<unsigned>(m & 0777));
  return buf;
}
}  // namespace

// Gives the lock on `dir`, or null with `problem` set. inUse is true only when the lock file is
// already locked by someone else, which callers can tell apart from a folder that is unusable.
std::shared_ptr<SaveLock> SaveLock::Take(const std::string& dir, std::string& problem, bool& inUse) {
  inUse = false;
  std::error_code ec;
  // A folder made here becomes private to its owner. The mode of an existing one is left alone and
  // judged below.
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (!ec) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  struct stat st {};
  if (ec || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = "the save folder '" + dir + "' cannot be made (" + (ec ? ec.message() : std::string("not a folder")) + ")";
    return nullptr;
  }
  // Whoever can write the folder can replace the files in it, so group or world write permission
  // is refused: 0755 passes, 0775 does not.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    problem = "the save folder '" + dir + "' can be written by other users (mode " + ModeText(st.st_mode) +
              "); make it private (chmod 700) or choose another with --save-dir";
    return nullptr;
  }
  // Different spellings of one folder, such as "saves" and "./saves", must lead to the same map
  // entry.
  std::string key = fs::weakly_canonical(dir, ec).string();
  if (ec) key = dir;
  // Held from the lookup to the insertion, so two threads asking for one folder cannot both open
  // and lock the file.
  std::lock_guard g(LocksMutex());
  if (auto held = Locks()[key].lock()) return held;
  std::string file = (fs::path(dir) / "save.lock").string();
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ELOOP) {
    problem = "the lock '" + file + "' is a symbolic link, which is not followed";
    return nullptr;
  }
  // For an unwritable folder the result is an object without a descriptor. It is not entered in
  // the map, so a later Take tries the real lock again.
  if (fd < 0) {
    // A folder this process cannot write (its save may still be read): nobody can write it either.
    if (errno == EACCES || errno == EROFS || errno == EPERM) return std::shared_ptr<SaveLock>(new SaveLock(-1, key));
    problem = "the lock '" + file + "' cannot be opened (" + std::strerror(errno) + ")";
    return nullptr;
  }
  // Does not wait: a game already running on this save is reported at once.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may change errno.
    int e = errno;
    ::close(fd);
    inUse = e == EWOULDBLOCK;
    problem = inUse ? "this save is in use by another running game ('" + dir + "')"
                    : "the lock '" + file + "' cannot be taken (" + std::strerror(e) + ")";
    return nullptr;
  }
  auto lock = std::shared_ptr<SaveLock>(new SaveLock(fd, key));
  Locks()[key] = lock;
  return lock;
}

SaveLock::~SaveLock() {
  std::lock_guard g(LocksMutex());
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  // By now a new Take may have put a fresh lock under the same key, so the entry is removed only
  // if it has expired.
  auto it = Locks().find(key_);
  if (it != Locks().end() && it->second.expired()) Locks().erase(it);
}

PrefStore::PrefStore() = default;

// The store stays usable in memory afterwards. With no writer_ made, Submit and Flush simply
// discard what they collect.
void PrefStore::Refuse(const std::string& why) {
  refusal_ = why;
  notice_ = "Progress is not saved this run: " + why + ".";
  log::error("{}", notice_);
  path_.clear();
}

// Points path_ at a temporary copy for the length of OpenFile, which fills values_. Afterwards the
// handle is closed, path_ restored and the copy removed, leaving RetryWritable to open the real
// file later.
bool PrefStore::LoadReadOnly(std::string& problem) {
  // Read from a private copy: a save with a journal cannot be opened in place without writing.
  std::string tmpl = (fs::temp_directory_path() / "timberwatch-read-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    problem = std::string("no room for a copy to read: ") + std::strerror(errno);
    return false;
  }
  std::string copyDir = tmpl;
  std::string keep = path_;
  std::error_code ec;
  // The -wal is needed for commits not yet in the main file. The -shm is left out because SQLite
  // rebuilds it from the -wal.
  for (const char* suffix : {"", "-wal"}) {
    if (!fs::exists(path_ + suffix, ec)) continue;
    fs::copy_file(path_ + suffix, copyDir + "/save.sqlite" + suffix, ec);
    if (ec) break;
  }
  bool ok = false;
  if (ec) {
    problem = "cannot copy the save to read it: " + ec.message();
  } else {
    path_ = copyDir + "/save.sqlite";
    bool inUse = false;
    ok = OpenFile(problem, inUse);
    CloseDb();
    path_ = keep;
  }
  fs::remove_all(copyDir, ec);
  return ok;
}


// Works through the cases in order: lock, symbolic links, unwritable folder, normal open, and last
// a fresh file after moving a bad one aside. writer_ is created only after OpenFile has succeeded;
// the other ways out leave a store that works from memory.
PrefStore::PrefStore(const std::string& dir) {
  path_ = FileIn(dir);
  std::string why;
  bool lockedOut = false;
  lock_ = SaveLock::Take(dir, why, lockedOut);
  if (!lock_) {
    Refuse(why);
    return;
  }
  // A symbolic link is never followed: the save and its journal are files of this folder.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    if (::lstat((path_ + suffix).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      Refuse("the save '" + path_ + suffix + "' is a symbolic link, which is not followed; put the real file there");
      return;
    }
  }
  // A save in a folder this process cannot write: played from what it holds, saved once it can be.
  if (::access(dir.c_str(), W_OK) != 0) {
    // Turned into text first, since the file calls that follow can change errno.
    std::string err = std::strerror(errno);
    std::string problem;
    std::error_code ec;
    bool exists = fs::exists(path_, ec);
    // A missing save is no error here: the game starts empty and read-only. A save that exists but
    // cannot be loaded from a copy falls through to the normal open.
    if (!exists || (::access(path_.c_str(), R_OK) == 0 && LoadReadOnly(problem))) {
      readOnly_ = true;
      notice_ = "Progress cannot be saved: the save folder '" + dir + "' cannot be written (" + err + "). The game goes on" +
                (exists ? " from the save" : "") + " and keeps trying to save.";
      log::error("{}", notice_);
      return;
    }
    // Drops rows that a failed load may have left behind.
    values_.clear();
  }

  std::string problem;
  bool inUse = false;
  if (OpenFile(problem, inUse)) {
    writer_ = std::make_unique<Writer>(*this);
    return;
  }

  // Closed without a checkpoint and keeping the log: the bad file and its log are kept as found.
  if (db_) {
    int one = 1;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &one);
  }
  CloseDb();
  values_.clear();
  if (inUse) {
    // Another running game holds it: not ours to move, and not broken.
    Refuse("this save is in use by another running game ('" + path_ + "': " + problem + ")");
    return;
  }
  std::string moved = MoveAside(path_, "corrupt");
  if (moved.empty()) {
    notice_ = "Progress is not saved this run: the save '" + path_ + "' cannot be read (" + problem +
              ") and cannot be moved aside.";
    log::error("{}", notice_);
    path_.clear();
    return;
  }
  notice_ = "The save '" + path_ + "' could not be read (" + problem + "). It was kept as '" + moved +
            "' and a new game starts.";
  log::warn("{}", notice_);
  std::string again;
  if (!OpenFile(again, inUse)) {
    CloseDb();
    values_.clear();
    notice_ += " A new save cannot be made either (" + again + "): progress is not saved this run.";
    log::error("{}", notice_);
    path_.clear();
    return;
  }
  writer_ = std::make_unique<Writer>(*this);
}

// The order matters: Flush waits for a last commit attempt, resetting writer_ joins the thread,
// and only then may the handle that thread uses be closed.
PrefStore::~PrefStore() {
  Flush();
  writer_.reset();
  CloseDb();
}

std::string PrefStore::FileIn(const std::string& dir) { return (fs::path(dir) / "save.sqlite").string(); }

// Returns "" both when there is no save and when the move failed. Call it before a PrefStore opens
// the folder, because an open connection would follow the file to its new name.
std::string PrefStore::MoveAsideForNewGame(const std::string& dir) {
  std::string file = FileIn(dir);
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  std::string moved = MoveAside(file, "backup");
  if (!moved.empty()) log::info("new game: the previous save is kept as '{}'", moved);
  return moved;
}

// On failure db_ and the statements may be left set, and the caller must run CloseDb. With `load`
// false the rows are not read, which RetryWritable uses because memory is newer than the file.
bool PrefStore::OpenFile(std::string& problem, bool& inUse, bool load) {
  inUse = false;
  struct stat st {};
  // SQLite takes an empty file for a new database, so lost progress would go unnoticed. Reporting
  // it as a failure gets the file moved aside and the player told. A missing file is different and
  // is created below.
  if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    problem = "the file is empty";
    return false;
  }
  // Made here first so that sqlite (and its -wal/-shm, which copy the file's mode) never
  // creates it readable by others; never through a symbolic link.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = std::string("cannot open the file: ") + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);  // also tightens a save left readable by others
  ::close(fd);

  // There is no create flag because the file was made above. SQLite's own mutex is left off since
  // the handle is used by one thread at a time, first the opening one and then the Writer's.
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  if (rc != SQLITE_OK) {
    problem = ErrorText(db_, rc);
    return false;
  }
  std::string mode;
  if ((rc = ExecFirst(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) {
    problem = ErrorText(db_, rc);
    inUse = IsBusy(rc);
    return false;
  }
  if (mode != "wal") {
    problem = "cannot use a write-ahead journal (journal mode " + mode + ")";
    return false;
  }
  // A kill loses nothing committed (the log is written before COMMIT returns); only a power cut
  // may drop the last few commits, and never leaves a torn file.
  ExecFirst(db_, "PRAGMA synchronous=NORMAL");
  std::string check;
  if ((rc = ExecFirst(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) {
    problem = ErrorText(db_, rc);
    inUse = IsBusy(rc);
    return false;
  }
  if (check != "ok") {
    problem = "integrity check failed: " + check;
    return false;
  }
  // The value column has no declared type, so SQLite stores each value in the form it was bound;
  // LoadAll relies on that when it compares the stored form with the type column.
  rc = ExecFirst(db_,
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                 "WITHOUT ROWID");
  // Each further step runs only while rc is OK, so the check at the end sees the first error.
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db_,
                            "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &erase_, nullptr);
  if (rc != SQLITE_OK) {
    problem = ErrorText(db_, rc);
    inUse = IsBusy(rc);
    return false;
  }
  if (load && !LoadAll(problem, inUse)) return false;
  // Opening fails at once on a lock (another game runs on this save); a commit may wait a little.
  sqlite3_busy_timeout(db_, 20);
  return true;
}

bool PrefStore::LoadAll(std::string& problem, bool& inUse) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    problem = ErrorText(db_, rc);
    return false;
  }
  struct Aside {
    std::string key, text, why;
  };
  std::vector<Aside> aside;  // kept once every row is in, so a stored backup does not overwrite them
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The byte count, asked for after the text itself, keeps keys whole even if they contain a
    // zero byte.
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    int type = sqlite3_column_int(st, 1);
    int stored = sqlite3_column_type(st, 2);
    Value v;
    // The type column and the stored form must agree. A float may also be stored as an integer;
    // other mismatches end in the last branch and are kept as text under the backup key.
    if (type == kInt && stored == SQLITE_INTEGER) {
      int64_t n = sqlite3_column_int64(st, 2);
      // For example 3000000000 reads as 2147483647, and the text "3000000000" goes under the
      // backup key.
      if (n < INT32_MIN || n > INT32_MAX) {
        // Written by something else (a tool, an older build): read as the nearest whole number
        // the game holds, the stored one kept beside it.
        v = n < 0 ? INT32_MIN : INT32_MAX;
        aside.push_back({key, std::to_string(n),
                  "holds " + std::to_string(n) + ", beyond a whole number of the game; it reads as " +
                      std::to_string(std::get<int>(v))});
      } else {
        v = static_cast<int>(n);
      }
    } else if (type == kFloat && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)) {
      double d = sqlite3_column_double(st, 2);
      // Converting a double outside float's range is undefined, so 1e39 is caught here before the
      // cast below.
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        aside.push_back({key, std::to_string(d), "holds " + std::to_string(d) + ", beyond a float; it reads as absent"});
        continue;
      }
      v = static_cast<float>(d);
    } else if (type == kString && stored == SQLITE_TEXT) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      v = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
    } else {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      aside.push_back({key, std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, 2))),
                       "holds a value of an unknown kind; it reads as absent"});
      continue;
    }
    values_[std::move(key)] = Entry{std::move(v), false};
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    problem = ErrorText(db_, rc);
    inUse = IsBusy(rc);
    return false;
  }
  // Comes after the last way to fail, so a failed load leaves nothing in dirty_. The callers then
  // clear values_, and dirty_ holds pointers into it.
  for (Aside& a : aside) KeepAside(a.key, std::move(a.text), a.why);
  return true;
}

// Statements go first, since sqlite3_close refuses while any are open. Resetting the pointers lets
// this run again without harm, or after an OpenFile that got only part of the way.
void PrefStore::CloseDb() {
  if (upsert_) sqlite3_finalize(upsert_);
  if (erase_) sqlite3_finalize(erase_);
  upsert_ = erase_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// ------------------------------------------------------------------ values

const PrefStore::Value* PrefStore::Get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second.value;
}

bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// Kinds are not converted: a key holding the int 5 gives 5 here, while GetFloat warns and returns
// its default.
int PrefStore::GetInt(std::string_view key, int def) const {
  const Value* v = Get(key);
  const int* i = v ? std::get_if<int>(v) : nullptr;
  if (v && !i) WarnKind(key, *v, "a whole number");
  return i ? *i : def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
  const Value* v = Get(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  if (v && !f) WarnKind(key, *v, "a number");
  return f ? *f : def;
}

std::string PrefStore::GetString(std::string_view key, std::string_view def) const {
  const Value* v = Get(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  if (v && !s) WarnKind(key, *v, "a text");
  return s ? *s : std::string(def);
}

// Set recognises backups by this ending, so the two places must agree.
std::string PrefStore::BackupKey(std::string_view key) { return std::string(key) + "_backup"; }

namespace {
const char* KindName(const PrefStore::Value& v) {
  return std::holds_alternative<int>(v) ? "a whole number" : std::holds_alternative<float>(v) ? "a number" : "a text";
}
std::string ValueText(const PrefStore::Value& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&v)) return std::to_string(*f);
  return std::get<std::string>(v);
}
}  // namespace

void PrefStore::WarnKind(std::string_view key, const Value& v, const char* wanted) const {
  // emplace reports whether the key was new, which limits the warning to once per key until
  // DeleteAll forgets them.
  if (!warnedKind_.emplace(key).second) return;
  log::warn("saved key '{}' holds {} ({}) where {} is read; the default is used", log::Cut(key), KindName(v),
            log::Cut(ValueText(v)), wanted);
}

// A newer value replaces an earlier backup under the same key. The backup is marked dirty, so it
// reaches the file with the next batch.
void PrefStore::KeepAside(const std::string& key, std::string text, const std::string& why) {
  std::string backup = BackupKey(key);
  log::warn("saved key '{}' {}; the stored value is kept under '{}'", log::Cut(key), why, log::Cut(backup));
  auto it = values_.find(backup);
  if (it == values_.end())
    it = values_.emplace(std::move(backup), Entry{Value(std::move(text)), false}).first;
  else
    it->second.value = Value(std::move(text));
  MarkDirty(it);
}

// dirty_ stores addresses of map entries, so an entry must stay where it is until TakeBatch has
// read it. The flag keeps an entry from being listed twice.
void PrefStore::MarkDirty(Map::iterator it) {
  if (it->second.dirty) return;
  it->second.dirty = true;
  dirty_.push_back(&*it);
}

void PrefStore::Set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), Entry{std::move(value), false}).first;
  } else {
    // Writing the same value again leaves the key clean and costs no disk write.
    if (it->second.value == value) return;
    // The variant index tells the kind. If a key held 3 and is now set to "abc", it gets "abc" and
    // its backup key gets "3". Backup keys are exempt, or they would grow backups of their own.
    if (it->second.value.index() != value.index() && !key.ends_with("_backup")) {
      // Another kind over what was there: the old value is not lost without a word.
      std::string old = ValueText(it->second.value);
      std::string why = std::string("held ") + KindName(it->second.value) + " and is now written as " + KindName(value);
      it->second.value = std::move(value);
      // Marked before KeepAside, which may insert into values_, so that `it` is no longer needed
      // by then.
      MarkDirty(it);
      KeepAside(std::string(key), std::move(old), why);
      return;
    }
    it->second.value = std::move(value);
  }
  MarkDirty(it);
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  // The address must leave dirty_ before the entry is erased, or TakeBatch would follow a dangling
  // pointer.
  if (it->second.dirty) dirty_.erase(std::find(dirty_.begin(), dirty_.end(), &*it));
  // If the key is set again before the next batch it is in both deleted_ and dirty_; WriteBatch
  // deletes first, so the new value survives.
  deleted_.push_back(it->first);
  values_.erase(it);
}

// dirty_ is emptied along with the entries it points to, and clearAll_ stands in for the single
// deletions. Keys set afterwards are written after the clear.
void PrefStore::DeleteAll() {
  values_.clear();
  warnedKind_.clear();
  dirty_.clear();
  deleted_.clear();
  clearAll_ = true;
}

// `fn` must not add or delete keys, since the loop is walking values_.
void PrefStore::ForEach(const std::function<void(const std::string&, const Value&)>& fn) const {
  for (auto& [k, e] : values_) fn(k, e.value);
}

// ------------------------------------------------------------------ saving

// One hand-off: the frame's deletions, then its writes, each key (and text value) copied end to
// end into one buffer. Batches are recycled between the main thread and the writer, so that a
// frame's copy reuses the memory of an earlier one instead of allocating per key.
struct PrefStore::Batch {
  enum Kind : uint32_t { kErase, kInt, kFloat, kText };
  struct Op {
    uint32_t keyAt, keyLen;
    Kind kind;
    int i = 0;
    float f = 0;
    uint32_t textAt = 0, textLen = 0;
  };

  uint64_t seq = 0;  // the last hand-off this batch holds (merged batches hold several)
  bool clearAll = false;
  std::string text;
  std::vector<Op> ops;

  void Clear() {
    seq = 0;
    clearAll = false;
    text.clear();
    ops.clear();
  }
  std::string_view Key(const Op& o) const { return {text.data() + o.keyAt, o.keyLen}; }
  std::string_view Text(const Op& o) const { return {text.data() + o.textAt, o.textLen}; }

  void Erase(std::string_view key) { ops.push_back(Op{Append(key), Len(key), kErase}); }
  void Write(std::string_view key, const Value& v) {
    Op o{Append(key), Len(key), kInt};
    if (const int* n = std::get_if<int>(&v)) {
      o.i = *n;
    } else if (const float* f = std::get_if<float>(&v)) {
      o.kind = kFloat;
      o.f = *f;
    } else {
      const std::string& t = std::get<std::string>(v);
      o.kind = kText;
      o.textAt = Append(t);
      o.textLen = Len(t);
    }
    ops.push_back(o);
  }
  // `o` of another batch, copied here.
  void Copy(const Batch& from, const Op& o) {
    Op c = o;
    c.keyAt = Append(from.Key(o));
    if (o.kind == kText) c.textAt = Append(from.Text(o));
    ops.push_back(c);
  }

 private:
  static uint32_t Len(std::string_view s) { return static_cast<uint32_t>(s.size()); }
  uint32_t Append(std::string_view s) {
    auto at = static_cast<uint32_t>(text.size());
    text.append(s);
    return at;
  }
};

namespace {

// Several batches as one, applied in order: a clear drops what came before it, and the last
// write or deletion of a key wins.
template <class B> B Merge(const std::vector<B>& batches) {
  B out;
  out.seq = batches.back().seq;
  std::unordered_map<std::string_view, size_t> at;  // key -> its place in `last`
  std::vector<std::pair<const B*, const typename B::Op*>> last;
  for (const B& b : batches) {
    if (b.clearAll) {
      out.clearAll = true;
      at.clear();
      last.clear();
    }
    for (const auto& o : b.ops) {
      auto [it, fresh] = at.emplace(b.Key(o), last.size());
      if (fresh)
        last.emplace_back(&b, &o);
      else
        last[it->second] = {&b, &o};
    }
  }
  for (auto& [b, o] : last) out.Copy(*b, *o);
  return out;
}

}  // namespace

// Owns the database connection once the store is open and commits the batches handed to it.
// The main thread does not wake it for every batch (a wake is a system call, dearer than the
// whole hand-off): it looks for work every millisecond, and is woken only when someone waits.
// The batches it has committed go back to the main thread to be filled again.
class PrefStore::Writer {
 public:
  explicit Writer(PrefStore& store) : store_(store), thread_([this] { Run(); }) {}
  ~Writer() {
    {
      // Set under the mutex so that the thread cannot miss it between testing its condition and
      // going to sleep.
      std::lock_guard lk(m_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // The batch the main thread fills for its next hand-off.
  Batch& filling() { return fill_; }

  // Hands the filled batch off and returns its number. With `keepUp`, then waits until no more
  // than 2 handed-off batches are uncommitted (a failing disk does not hold anyone up: its
  // batches are kept for the next try).
  uint64_t Push(bool keepUp) {
    std::unique_lock lk(m_);
    uint64_t seq = fill_.seq = ++submitted_;
    queue_.push_back(std::move(fill_));
    if (!spare_.empty()) {
      fill_ = std::move(spare_.back());
      spare_.pop_back();
    } else {
      fill_ = Batch{};
    }
    auto ok = [&] { return committed_ + 2 >= seq || failing_ || stop_; };
    if (keepUp && !ok()) {
      urgent_ = true;
      wake_.notify_one();
      done_.wait(lk, ok);
    }
    return seq;
  }
  uint64_t submitted() const {
    std::lock_guard lk(m_);
    return submitted_;
  }
  size_t pending() const {
    std::lock_guard lk(m_);
    return static_cast<size_t>(submitted_ - committed_);
  }

  // Until batch `seq` is committed (true) or an attempt that held it failed (false).
  bool WaitCommitted(uint64_t seq) {
    std::unique_lock lk(m_);
    if (committed_ >= seq) return true;
    urgent_ = true;
    wake_.notify_one();
    // Remembered so that an old failure does not end the wait. The failed attempt must also have
    // included `seq`: if batch 7 arrives while 6 is being written and fails, the wait goes on to
    // the next attempt, which holds both.
    uint64_t attempts = attempts_;
    done_.wait(lk, [&] { return committed_ >= seq || (attempts_ != attempts && failedUpTo_ >= seq) || stop_; });
    return committed_ >= seq;
  }

 private:
  static constexpr size_t kSpares = 4;

  void Run() {
    std::unique_lock lk(m_);
    for (;;) {
      auto poll = failing_ ? std::chrono::milliseconds(50) : std::chrono::milliseconds(1);
      wake_.wait_for(lk, poll, [&] { return stop_ || urgent_ || (!failing_ && !queue_.empty()); });
      if (stop_) return;  // the store flushed before stopping; what still fails is given up
      urgent_ = false;
      if (queue_.empty()) continue;
      work_.swap(queue_);
      lk.unlock();
      bool ok = store_.WriteBatches(work_);
      uint64_t last = work_.back().seq;
      if (!ok && work_.size() > 1) {
        // Kept as one for the retry, so that a disk failing for long holds one batch, not one a frame.
        Batch one = Merge(work_);
        work_.clear();
        work_.push_back(std::move(one));
      }
      lk.lock();
      ++attempts_;
      if (ok) {
        committed_ = last;
        failing_ = false;
        for (Batch& b : work_) {
          if (spare_.size() >= kSpares) break;
          b.Clear();
          spare_.push_back(std::move(b));
        }
        work_.clear();
      } else {
        failing_ = true;
        failedUpTo_ = last;
        // Retried first, before anything newer.
        queue_.insert(queue_.begin(), std::make_move_iterator(work_.begin()), std::make_move_iterator(work_.end()));
        work_.clear();
      }
      done_.notify_all();
    }
  }

  PrefStore& store_;
  Batch fill_;  // main thread only
  mutable std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<Batch> queue_, spare_;  // guarded by m_
  std::vector<Batch> work_;           // writer thread only
  uint64_t submitted_ = 0, committed_ = 0, failedUpTo_ = 0, attempts_ = 0;
  bool failing_ = false, urgent_ = false, stop_ = false;
  std::thread thread_;  // last: runs only once everything above exists
};

void PrefStore::FillBatch(Batch& b) {
  b.clearAll = clearAll_;
  for (const std::string& k : deleted_) b.Erase(k);
  deleted_.clear();
  for (auto* kv : dirty_) {
    b.Write(kv->first, kv->second.value);
    kv->second.dirty = false;
  }
  dirty_.clear();
  clearAll_ = false;
}

void PrefStore::DropDirty() {
  for (auto* kv : dirty_) kv->second.dirty = false;
  dirty_.clear();
  deleted_.clear();
  clearAll_ = false;
}

// Tries at most once a second to leave read-only mode, and gives up quietly at any step that still
// fails. On success everything in memory is queued as changed, and the calling Submit goes on to
// hand it over.
void PrefStore::RetryWritable() {
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (now < nextRetry_) return;
  nextRetry_ = now + 1.0;
  std::string dir = fs::path(path_).parent_path().string();
  if (::access(dir.c_str(), W_OK) != 0) return;
  std::string problem, why;
  bool inUse = false;
  // The lock from the start may be the one without a descriptor, so a real one is needed before
  // the file is opened for writing.
  if (!lock_ || !lock_->held()) {
    auto again = SaveLock::Take(dir, why, inUse);
    if (!again || !again->held()) return;
    lock_ = std::move(again);
  }
  if (!OpenFile(problem, inUse, /*load=*/false)) {
    CloseDb();
    return;
  }
  // Everything in memory is newer than the file: it is written whole.
  clearAll_ = true;
  deleted_.clear();
  // Entries that are already dirty are skipped by MarkDirty, so none is listed twice.
  for (auto it = values_.begin(); it != values_.end(); ++it) MarkDirty(it);
  readOnly_ = false;
  writer_ = std::make_unique<Writer>(*this);
  log::info("the save '{}' can be written again; progress is saved", path_);
}

void PrefStore::Submit() {
  if (readOnly_) {
    RetryWritable();
    if (readOnly_) return;  // the changes stay dirty until the save can be written
  }
  if (!dirty()) return;
  if (!writer_) {  // in memory: nothing to write
    DropDirty();
    return;
  }
  FillBatch(writer_->filling());
  writer_->Push(true);
}

bool PrefStore::Flush() {
  if (readOnly_) Submit();
  if (readOnly_) return false;
  if (!writer_) {
    DropDirty();
    return true;
  }
  uint64_t seq = writer_->submitted();
  if (dirty()) {
    FillBatch(writer_->filling());
    seq = writer_->Push(false);
  }
  return writer_->WaitCommitted(seq);
}

// Unlike Flush, leaves changes that have not been submitted where they are.
bool PrefStore::WaitSubmitted() { return !writer_ || writer_->WaitCommitted(writer_->submitted()); }

size_t PrefStore::pendingBatches() const { return writer_ ? writer_->pending() : 0; }

bool PrefStore::WriteBatches(const std::vector<Batch>& batches) {
  auto step = [](sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (const Batch& b : batches) {
    if (rc == SQLITE_OK && b.clearAll) rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < b.ops.size(); ++i) {
      const Batch::Op& o = b.ops[i];
      std::string_view key = b.Key(o);
      sqlite3_stmt* st = o.kind == Batch::kErase ? erase_ : upsert_;
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (o.kind == Batch::kInt) {
        sqlite3_bind_int(st, 2, kInt);
        sqlite3_bind_int(st, 3, o.i);
      } else if (o.kind == Batch::kFloat) {
        sqlite3_bind_int(st, 2, kFloat);
        sqlite3_bind_double(st, 3, o.f);
      } else if (o.kind == Batch::kText) {
        std::string_view t = b.Text(o);
        sqlite3_bind_int(st, 2, kString);
        sqlite3_bind_text(st, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
      }
      rc = step(st);
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = ErrorText(db_, rc);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Once per failing streak: the batch is kept and tried again.
    if (!commitFailing_) log::error("saving to '{}' failed ({}); will keep trying", path_, why);
    commitFailing_ = true;
    return false;
  }
  if (commitFailing_) log::info("saving to '{}' works again", path_);
  commitFailing_ = false;
  return true;
}

}  // namespace tw
