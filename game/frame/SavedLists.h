#pragma once
// Lists of records saved as one preference string: {"list": [record, ...]}, each record an object
// of its fields by name. Object references inside records are written as scene paths and bound
// back by path when read (a path that no longer finds an object reads as empty).
//
// A list is written whenever its contents change, at the end of that frame, as well as at the
// owner's own save points (pause, quit):
//
//   SavedJsonList<CreateAreaData> saved;              // member of the owner
//   saved.Bind(SaveKeys::BuildSomethingDropData(type, id), &createAreaDatas);
//   ... change createAreaDatas ...; saved.MarkChanged();
//   void OnApplicationPause(bool) override { saved.WriteNow(); }
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"

namespace tw::game {

template <class T> std::string JsonListText(const std::vector<T>& list) {
  WriteContext w;
  Json wrapper = Json::object();
  wrapper["list"] = Codec<std::vector<T>>::Write(list, w);
  return wrapper.dump();
}

// Replaces `out` with the records in `text`. Text that does not parse or has records of the wrong
// shape is rejected whole: `out` is left as it was and `error` says why.
template <class T> bool ParseJsonList(std::string_view text, std::vector<T>& out, std::string* error = nullptr) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object() || !j.contains("list")) return fail("expected an object with a \"list\"");
  std::vector<T> read;
  ReadContext ctx;
  ctx.file = "saved list";
  try {
    ReadContext::Scope s(ctx, "list");
    Codec<std::vector<T>>::Read(j["list"], read, ctx);
  } catch (const ContentError& e) {
    return fail(e.what());
  }
  // Element addresses are stable from here on, so references can be bound in place.
  World* w = World::Current();
  for (auto& fx : ctx.fixups)
    if (GameObject* g = w ? w->Find(fx.objectPath) : nullptr) fx.bind(g);
  out = std::move(read);
  return true;
}

template <class T> void WriteSavedList(std::string_view key, const std::vector<T>& list) {
  Prefs::SetString(key, JsonListText(list));
}

// Reads the saved list into `list`; false (and `list` untouched) when the key is absent or empty,
// or when the saved text is rejected, which keeps the bad text under key + "Rejected".
template <class T> bool ReadSavedList(std::string_view key, std::vector<T>& list) {
  if (!Prefs::HasKey(key)) return false;
  std::string text = Prefs::GetString(key);
  if (text.empty()) {
    log::warn("saved list {} is empty; keeping the authored list", key);
    return false;
  }
  std::string why;
  if (ParseJsonList(text, list, &why)) return true;
  log::warn("saved list {} rejected ({}); keeping the authored list", key, why);
  Prefs::SetString(std::string(key) + "Rejected", text);
  return false;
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
