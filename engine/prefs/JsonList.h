#pragma once
// Lists of records saved under one key as the text {"list": [ ...records... ]}, each record
// written through its reflection table. Object references are saved as scene paths and bound
// back by path after the read.
//
// A saved text that does not parse, has no "list", holds records of the wrong shape or names an
// object that no longer exists is refused as a whole: the caller's list stays as it was, a
// warning names the key, and the text is kept under JsonListBackupKey(key) for a later look.
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/prefs/Prefs.h"

namespace tw {

std::string JsonListBackupKey(std::string_view key);

namespace jsonlist {
// The saved text under `key` parsed into `doc`; false when the key is absent or empty (nothing
// to read) or the text is refused (then already reported and backed up).
bool ReadWrapper(std::string_view key, std::string& text, Json& doc);
// Binds the object references met while reading; the problem text, or "" when all bound.
std::string BindReferences(ReadContext& ctx);
void Refuse(std::string_view key, const std::string& text, const std::string& problem);
ReadContext ContextFor(std::string_view key);
}  // namespace jsonlist

// Replaces `out` with the list saved under `key`; false (and `out` untouched) when there is
// none or it is refused.
template <class T>
bool LoadJsonList(std::string_view key, std::vector<T>& out) {
  std::string text;
  Json doc;
  if (!jsonlist::ReadWrapper(key, text, doc)) return false;
  ReadContext ctx = jsonlist::ContextFor(key);
  std::vector<T> read;  // its elements stay put until the references are bound
  try {
    ReadContext::Scope s(ctx, "list");
    Codec<std::vector<T>>::Read(doc["list"], read, ctx);
  } catch (const ContentError& e) {
    jsonlist::Refuse(key, text, e.what());
    return false;
  }
  if (std::string problem = jsonlist::BindReferences(ctx); !problem.empty()) {
    jsonlist::Refuse(key, text, problem);
    return false;
  }
  out = std::move(read);
  return true;
}

template <class T>
void SaveJsonList(std::string_view key, const std::vector<T>& list) {
  WriteContext w;
  Json doc = Json::object();
  doc["list"] = Codec<std::vector<T>>::Write(list, w);
  Prefs::SetString(key, doc.dump());
}

}  // namespace tw
