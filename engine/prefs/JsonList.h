#pragma once
// Lists of records saved under one key as the text {"list": [ ...records... ]}, each record
// written through its reflection table. Object references are saved as scene paths and bound
// back by path after the read.
//
// A saved text that does not parse or has no "list" is refused as a whole: the caller's list stays
// as it was, a warning names the key, and the text is kept under JsonListBackupKey(key) for a
// later look. Within a list, a record with a bad value is skipped with a warning and the others
// load; a field a record does not know is ignored with a warning (a later version wrote it). A
// reference to an object that no longer exists reads as empty.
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
// Warns about skipped records and ignored fields; keeps the text when a record was skipped.
void Note(std::string_view key, const std::string& text, const std::vector<std::string>& notes);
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

// Replaces `out` with the good records of `text`. The text must be {"list": [...]}; within it a
// record with a bad value (wrong type, not finite, beyond a float's range) is skipped and a field
// the record does not know is ignored, each with a line in `notes`. False (and `out` untouched)
// with `problem` set when the wrapper is bad or not one record of a non-empty list is good.
template <class T>
bool ParseJsonList(std::string_view text, std::vector<T>& out, std::string* problem = nullptr,
                   std::string_view what = "saved list", std::vector<std::string>* notes = nullptr) {
  std::string why;
  Json doc;
  auto fail = [&](std::string p) {
    if (problem) *problem = std::move(p);
    return false;
  };
  if (!jsonlist::ParseWrapper(text, doc, why)) return fail(why);
  ReadContext ctx = jsonlist::ContextFor(what);
  const Json& records = doc["list"];
  if (!records.is_array()) return fail(ctx.file + ": list: expected a list, got " + DescribeJson(records));
  std::vector<std::string> unknown, skipped;
  ctx.unknownFields = &unknown;
  std::vector<T> read(records.size());  // its elements stay put until the references are bound
  std::vector<bool> good(records.size(), true);
  {
    ReadContext::Scope s(ctx, "list");
    for (size_t i = 0; i < records.size(); ++i) {
      ReadContext::Scope si(ctx, IndexSegment(i));
      try {
        Codec<T>::Read(records[i], read[i], ctx);
      } catch (const ContentError& e) {
        good[i] = false;
        skipped.push_back(std::string(e.what()) + " (record skipped)");
      }
    }
  }
  if (std::string p = jsonlist::BindReferences(ctx); !p.empty()) return fail(p);
  if (!records.empty() && skipped.size() == records.size()) return fail(skipped.front() + ", and no record is good");
  out.clear();
  for (size_t i = 0; i < read.size(); ++i)
    if (good[i]) out.push_back(std::move(read[i]));
  if (notes) {
    notes->insert(notes->end(), skipped.begin(), skipped.end());
    for (auto& u : unknown) notes->push_back(u + " (ignored)");
  }
  return true;
}

// Replaces `out` with the list saved under `key`; false (and `out` untouched) when there is
// none or it is refused. Skipped records and unknown fields are warnings; when a record was
// skipped the saved text is also kept under JsonListBackupKey(key).
template <class T>
bool LoadJsonList(std::string_view key, std::vector<T>& out) {
  if (!Prefs::HasKey(key)) return false;
  std::string text = Prefs::GetString(key);
  if (text.empty()) return false;
  std::string problem;
  std::vector<std::string> notes;
  std::vector<T> read;
  if (!ParseJsonList(text, read, &problem, "saved list '" + std::string(key) + "'", &notes)) {
    jsonlist::Refuse(key, text, problem);
    return false;
  }
  out = std::move(read);
  jsonlist::Note(key, text, notes);
  return true;
}

template <class T>
void SaveJsonList(std::string_view key, const std::vector<T>& list) {
  Prefs::SetString(key, JsonListText(list));
}

}  // namespace tw
