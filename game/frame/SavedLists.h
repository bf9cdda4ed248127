#pragma once
// Lists of records saved as one preference string: {"list": [record, ...]}, each record an object
// of its fields by name. Object references inside records are written as scene paths and bound
// back by path when read (see engine/prefs/JsonList.h for what is refused).
//
// A list is written whenever its contents change, at the end of that frame, as well as at the
// owner's own save points (pause, quit):
//
//   SavedJsonList<CreateAreaData> saved;              // member of the owner
//   saved.Bind(SaveKeys::BuildSomethingDropData(type, id), &createAreaDatas);
//   ... change createAreaDatas ...; saved.MarkChanged();
//   void OnApplicationPause(bool) override { saved.WriteNow(); }
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/JsonList.h"
#include "engine/prefs/Prefs.h"

namespace tw::game {

using tw::JsonListText;
using tw::ParseJsonList;

template <class T> void WriteSavedList(std::string_view key, const std::vector<T>& list) { SaveJsonList(key, list); }

// Reads the saved list into `list`; false (and `list` untouched) when the key is absent or empty,
// or when the saved text is refused, which keeps the bad text under JsonListBackupKey(key).
template <class T> bool ReadSavedList(std::string_view key, std::vector<T>& list) { return LoadJsonList(key, list); }

// The most a saved counter may hold: every resource counter at this maximum still sums within an
// int (13 types x 1e8 < 2^31), so no total of them can overflow.
inline constexpr int kMaxSavedCounter = 100'000'000;

// A saved counter, clamped to 0..kMaxSavedCounter with a warning naming the key when it is beyond.
inline int ReadSavedCounter(std::string_view key, int def = 0) {
  const int v = Prefs::GetInt(key, def);
  if (v >= 0 && v <= kMaxSavedCounter) return v;
  const int clamped = v < 0 ? 0 : kMaxSavedCounter;
  log::warn("saved counter {} reads {}; using {}", key, v, clamped);
  return clamped;
}

// `have` changed by `delta`, kept within 0..kMaxSavedCounter without ever overflowing.
inline int AddToCounter(int have, int64_t delta) {
  const int64_t next = static_cast<int64_t>(have) + delta;
  return static_cast<int>(std::clamp<int64_t>(next, 0, kMaxSavedCounter));
}

// First-start marker: true when the marker existed (the saved list replaces the authored one);
// on the first start it is written with 1 and false is returned.
inline bool HasStartedBefore(std::string_view markerKey) {
  if (Prefs::HasKey(markerKey)) return true;
  Prefs::SetInt(markerKey, 1);
  return false;
}

// A list that asks to be written at the end of the frame in which it changed.
class JsonListSave {
 public:
  JsonListSave() = default;
  JsonListSave(const JsonListSave&) = delete;
  JsonListSave& operator=(const JsonListSave&) = delete;
  virtual ~JsonListSave();

  void MarkChanged();
  bool pending() const { return pending_; }
  // Writes the list now (pause and quit); clears a pending write.
  void WriteNow();

  // Writes every list changed since the last flush (the end of each frame).
  static void FlushPending();

 protected:
  virtual void Write() = 0;

 private:
  bool pending_ = false;
};

template <class T>
class SavedJsonList : public JsonListSave {
 public:
  void Bind(std::string key, std::vector<T>* list) {
    key_ = std::move(key);
    list_ = list;
  }
  // Replaces the bound list with the saved one when there is a good one.
  bool Read() { return list_ && !key_.empty() && ReadSavedList(key_, *list_); }
  const std::string& key() const { return key_; }

 protected:
  void Write() override {
    if (list_ && !key_.empty()) WriteSavedList(key_, *list_);
  }

 private:
  std::string key_;
  std::vector<T>* list_ = nullptr;
};

}  // namespace tw::game
