/*
 * Supplies the shared steps behind the list templates of JsonList.h. ParseWrapper checks the outer
 * object, ContextFor and BindReferences serve the reading of the records, and Refuse or Note then
 * reports the outcome and keeps the raw text under the backup key where data was not taken over.
 */
#include "engine/prefs/JsonList.h"

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace tw {

std::string JsonListBackupKey(std::string_view key) { return std::string(key) + "_backup"; }

namespace jsonlist {

ReadContext ContextFor(std::string_view what) {
  ReadContext ctx;
  ctx.file = std::string(what);
  ctx.resolver = ContentDB::Current();
  return ctx;
}

void Refuse(std::string_view key, const std::string& text, const std::string& problem) {
  std::string backup = JsonListBackupKey(key);
  std::string why = problem;
  // LoadJsonList passes this same prefix as the context name, so the problem can already begin
  // with it; it is cut to avoid saying it twice.
  if (std::string own = "saved list '" + std::string(key) + "': "; why.rfind(own, 0) == 0) why.erase(0, own.size());
  log::warn("saved list '{}' is not used ({}); the authored list stays, the saved text is kept under '{}'", log::Cut(key),
            log::Cut(why, 400), log::Cut(backup));
  Prefs::SetString(backup, text);
}

void Note(std::string_view key, const std::string& text, const std::vector<std::string>& notes) {
  bool skipped = false;
  std::string own = "saved list '" + std::string(key) + "': ";
  for (const std::string& n : notes) {
    std::string line = n.rfind(own, 0) == 0 ? n.substr(own.size()) : n;
    // Must match the ending that ParseJsonList adds. Lines about ignored fields end differently
    // and cause no backup.
    skipped |= line.ends_with("(record skipped)");
    log::warn("saved list '{}': {}", log::Cut(key), log::Cut(line, 400));
  }
  if (skipped) Prefs::SetString(JsonListBackupKey(key), text);
}

bool ParseWrapper(std::string_view text, Json& doc, std::string& problem) {
  if (!ParseJson(text, doc, problem)) return false;
  if (!doc.is_object() || !doc.contains("list")) {
    problem = "expected an object with a field \"list\", got " + DescribeJson(doc);
    return false;
  }
  return true;
}

// Returns an empty text in every case, so an unbound reference does not make ParseJsonList fail.
std::string BindReferences(ReadContext& ctx) {
  // Saved references are scene paths of the previous run: an object that is no longer there (a
  // collectible of that run, say) reads as empty; the owner decides what it needs after a load.
  World* world = World::Current();
  for (auto& fx : ctx.fixups) {
    GameObject* g = world ? world->Find(fx.objectPath) : nullptr;
    if (!g) continue;
    if (std::string e = fx.bind(g); !e.empty())
      log::debug("{}: {}: '{}' left empty: {}", log::Cut(ctx.file), log::Cut(fx.where), log::Cut(fx.objectPath), e);
  }
  return {};
}

}  // namespace jsonlist
}  // namespace tw
