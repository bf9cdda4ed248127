#pragma once
// Lists of records saved under one key as the text {"list": [ ...records... ]}, each record
// written through its reflection table. Object references are saved as scene paths and bound
// back by path after the read.
//
// A saved text that does not parse, has no "list" or holds records of the wrong shape is refused
// as a whole: the caller's list stays as it was, a warning names the key, and the text is kept
// under JsonListBackupKey(key) for a later look. A reference to an object that no longer exists
// reads as empty.
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/prefs/Prefs.h"

namespace tw {

std::string JsonListBackupKey(std::string_view key);

namespace jsonlist {
// The wrapper object of a saved text, or the reason it is refused.
bool ParseWrapper(std::string_view text, Json& doc, std::string& problem);
// Binds the object references met while reading; one that finds no object stays empty.
std::string BindReferences(ReadContext& ctx);
void Refuse(std::string_view key, const std::string& text, const std::string& problem);
ReadContext ContextFor(std::string_view what);
}  // namespace jsonlist

// The text of a list: {"list": [ ...records... ]}.
template <class T>
std::string JsonListText(const std::vector<T>& list) {
  WriteContext w;
  Json doc = Json::object();
  doc["list"] = Codec<std::vector<T>>::Write(list, w);
  return doc.dump();
}

// Replaces `out` with the records of `text`, all or nothing; false with `problem` set otherwise.
template <class T>
bool ParseJsonList(std::string_view text, std::vector<T>& out, std::string* problem = nullptr,
                   std::string_view what = "saved list") {
  std::string why;
  Json doc;
  auto fail = [&](std::string p) {
    if (problem) *problem = std::move(p);
    return false;
  };
  if (!jsonlist::ParseWrapper(text, doc, why)) return fail(why);
  ReadContext ctx = jsonlist::ContextFor(what);
  std::vector<T> read;  // its elements stay put until the references are bound
  try {
    ReadContext::Scope s(ctx, "list");
    Codec<std::vector<T>>::Read(doc["list"], read, ctx);
  } catch (const ContentError& e) {
    return fail(e.what());
  }
  if (std::string p = jsonlist::BindReferences(ctx); !p.empty()) return fail(p);
  out = std::move(read);
  return true;
}

// Replaces `out` with the list saved under `key`; false (and `out` untouched) when there is
// none or it is refused.
template <class T>
bool LoadJsonList(std::string_view key, std::vector<T>& out) {
  if (!Prefs::HasKey(key)) return false;
  std::string text = Prefs::GetString(key);
  if (text.empty()) return false;
  std::string problem;
  if (ParseJsonList(text, out, &problem, "saved list '" + std::string(key) + "'")) return true;
  jsonlist::Refuse(key, text, problem);
  return false;
}

template <class T>
void SaveJsonList(std::string_view key, const std::vector<T>& list) {
  Prefs::SetString(key, JsonListText(list));
}

}  // namespace tw
