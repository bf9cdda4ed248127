#pragma once
// The saved key/value store: every key lives in memory (reads never touch the disk), writes mark
// keys dirty, and at the end of each frame Submit() hands a copy of the changed keys to a writer
// thread, which commits them to <dir>/save.sqlite in one transaction (WAL journal). The main thread
// pays for the copy, never for SQLite. The writer is never more than 2 handed-off frames behind
// (Submit waits otherwise), so a kill loses at most the last 2 frames, and the file is never
// half-written. Flush() waits until everything handed off is on disk.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

// One game per save: an exclusive lock (flock) on <dir>/save.lock, held while anything of this
// process has the save open. Taking it also makes the folder (0700) and refuses one that other
// users can write.
class SaveLock {
 public:
  // The lock of `dir`, shared with whatever in this process already holds it; null with `problem`
  // (and `inUse` when another running game holds it).
  static std::shared_ptr<SaveLock> Take(const std::string& dir, std::string& problem, bool& inUse);
  ~SaveLock();
  // False for the folder this process cannot write (no lock file could be made there).
  bool held() const { return fd_ >= 0; }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  SaveLock(int fd, std::string key) : fd_(fd), key_(std::move(key)) {}
  int fd_;
  std::string key_;
};

class PrefStore {
 public:
  using Value = std::variant<int, float, std::string>;

  // In memory only: nothing reaches a disk (tests, and the game before any save is open).
  PrefStore();
  // Opens <dir>/save.sqlite, creating the directory (0700) and the file (0600). A file that
  // cannot be opened, is not a database or fails its integrity check is moved aside as
  // save.sqlite.corrupt-YYYYMMDD-HHMMSS and a fresh store starts; startupNotice() says so.
  // When not even a fresh file can be made the store stays in memory (and says so).
  explicit PrefStore(const std::string& dir);
  ~PrefStore();  // flushes what is still dirty, then stops the writer
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;
  // The stored value, or null when the key is absent.
  const Value* Get(std::string_view key) const;
  bool HasKey(std::string_view key) const;

  void SetInt(std::string_view key, int value) { Set(key, Value(value)); }
  void SetFloat(std::string_view key, float value) { Set(key, Value(value)); }
  void SetString(std::string_view key, std::string_view value) { Set(key, Value(std::string(value))); }
  void Set(std::string_view key, Value value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // The end of a frame: hands every dirty key, deletion and clear to the writer as one batch (one
  // transaction) and returns at once, unless the writer is 2 batches behind, in which case it
  // waits for it (a failing disk never blocks: the batches are kept and retried). Nothing dirty:
  // no work. In memory: the changes are simply taken as saved.
  void Submit();
  // Submit, then wait until every batch handed off so far is committed. True when it is; false when
  // the disk refuses it (the changes are kept and retried). Pause, focus loss and quit use this, and
  // so does anything that must know every finished frame is on disk (before killing the game).
  bool Flush();
  // The old name of Flush, for callers that commit and check at once.
  bool Commit() { return Flush(); }
  // Waits until every batch handed off so far is committed, without handing off the current one.
  bool WaitSubmitted();
  bool dirty() const { return !dirty_.empty() || !deleted_.empty() || clearAll_; }
  // Batches handed to the writer and not yet committed (0 in memory).
  size_t pendingBatches() const;

  // True when backed by a file.
  bool persistent() const { return db_ != nullptr; }
  // The database file ("" in memory).
  const std::string& path() const { return path_; }
  // Non-empty when opening had to recover (a moved-aside file): a line for the player.
  const std::string& startupNotice() const { return notice_; }
  // True while commits fail or the save cannot be written at all (the changes wait in memory and
  // are tried again).
  bool writeFailing() const { return commitFailing_ || readOnly_; }
  // Non-empty when the save is not ours to open (another running game has it, it is a symbolic
  // link, its folder is open to other users): the game says why and stops without touching it.
  const std::string& refusal() const { return refusal_; }
  size_t size() const { return values_.size(); }
  // Every key and value, in no particular order (debug inspector, tests).
  void ForEach(const std::function<void(const std::string&, const Value&)>& fn) const;

  // Where a stored value that cannot be read as written is kept: "<key>_backup".
  static std::string BackupKey(std::string_view key);

  // The file name a store in `dir` uses.
  static std::string FileIn(const std::string& dir);
  // Moves <dir>/save.sqlite (with its -wal and -shm) aside as save.sqlite.backup-YYYYMMDD-HHMMSS.
  // Returns the backup's path, or "" when there was no save. Failure is logged, never thrown.
  static std::string MoveAsideForNewGame(const std::string& dir);

 private:
  struct Entry {
    Value value;
    bool dirty = false;
  };
  // Not noexcept on purpose: libstdc++ then keeps each node's hash, so a lookup compares hashes
  // before keys and never hashes its neighbours' keys again to find where its bucket ends.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;

  struct Batch;
  class Writer;

  // False with the reason; `inUse` when another process holds the file (not a broken file).
  // Without `load` the stored values are not read (a reopen after the folder became writable).
  bool OpenFile(std::string& problem, bool& inUse, bool load = true);
  // The values of a save this process cannot write, read from a private copy. False with `problem`.
  bool LoadReadOnly(std::string& problem);
  // While the save cannot be written: tries to open it for writing again, now and then.
  void RetryWritable();
  // Not ours to open: says why (the game stops on it) and stays in memory.
  void Refuse(const std::string& why);
  bool LoadAll(std::string& problem, bool& inUse);
  void CloseDb();
  void MarkDirty(Map::iterator it);
  // The dirty state copied into `b`, and the dirty marks cleared.
  void FillBatch(Batch& b);
  // The dirty marks cleared, nothing copied (a store in memory).
  void DropDirty();
  // Writer thread: one transaction for `batches`, in order. False (rolled back) on failure.
  bool WriteBatches(const std::vector<Batch>& batches);
  // A value read as another kind than it holds: a warning naming the key, once per key.
  void WarnKind(std::string_view key, const Value& v, const char* wanted) const;
  // Keeps `text` under BackupKey(key), with a warning saying why.
  void KeepAside(const std::string& key, std::string text, const std::string& why);

  Map values_;
  // Dirty entries of the map (node addresses are stable until erased).
  std::vector<Map::value_type*> dirty_;
  std::vector<std::string> deleted_;
  bool clearAll_ = false;
  mutable std::unordered_set<std::string, Hash, std::equal_to<>> warnedKind_;
  bool commitFailing_ = false;  // writer thread only
  std::unique_ptr<Writer> writer_;  // set while a file is open
  std::shared_ptr<SaveLock> lock_;
  bool readOnly_ = false;  // loaded, but the folder or file cannot be written: retried
  double nextRetry_ = 0;   // steady-clock seconds
  std::string refusal_;

  std::string path_;
  std::string notice_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
};

}  // namespace tw
