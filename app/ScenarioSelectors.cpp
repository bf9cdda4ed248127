// Selectors: objects found by what they carry instead of where they sit in the scene.
//
//   #StoneArea                                 the first object with a StoneArea
//   #StoneArea[stoneType=wood,_hittodestroyCount=3]
//   #TowerController[_mainTowerDataSO.towerID=11]#2   the third match
//   #StoneArea[stoneType=wood]/Model           a child of the match
#include <cctype>

#include "app/ScenarioInternal.h"
#include "engine/content/Registry.h"

namespace tw::app {

namespace {

// Turns selector text into live objects in two stages: parsing splits it into a component type,
// conditions, a match number and a child path, then a search walks the scene tree and tests each
// object against them. Conditions share one value reader and one comparison, so a field that is
// missing and a field that differs both rule a component out, but only the missing one is
// remembered for the message. Malformed text and unknown types throw StepError during either
// stage. An empty result becomes an error only for callers that need one object.
struct Condition {
  std::string path;   // a field path of the component, or GameObject.x / Transform.x
  json value;
};

// The stages apply in the order of the fields: type and conditions select, index picks one of
// those, childPath then steps down from it.
struct Selector {
  std::string text;  // as written, for messages
  std::string type;
  std::vector<Condition> conditions;
  int index = -1;        // -1: every match
  std::string childPath;  // below the match
};

// Types the text after '=': 3 becomes a number and true a boolean, while wood is no JSON and stays
// a string. Quotes force a string, so '3' is text, and they keep spaces at the ends that would
// otherwise be trimmed.
json ParseValue(std::string v) {
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
  size_t b = 0;
  while (b < v.size() && std::isspace(static_cast<unsigned char>(v[b]))) ++b;
  v = v.substr(b);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  json j = json::parse(v, nullptr, false);
  // Parsing runs without exceptions, so bad JSON arrives here as a discarded value. Text that
  // parses as an object or array is kept as a plain string.
  if (!j.is_discarded() && !j.is_object() && !j.is_array()) return j;
  return v;  // a bare word: an enum member's or an asset's name, a string
}

// Expects text that starts with '#', as scanning begins at index 1. One cursor, i, moves through
// type, conditions, number and child path in that fixed order, and whatever it has not consumed at
// the end is an error.
Selector Parse(const std::string& text) {
  Selector s;
  s.text = text;
  auto fail = [&](const std::string& why) { throw StepError{"selector '" + text + "': " + why}; };
  size_t i = 1;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
  s.type = text.substr(1, i - 1);
  if (s.type.empty()) fail("expected a component type after '#'");
  if (i < text.size() && text[i] == '[') {
    ++i;
    std::string cur;
    int depth = 0;
    char quote = 0;
    bool closed = false;
    auto flush = [&] {
      // The first '=' splits the condition, so the value may itself contain '='. An empty field
      // name is refused here.
      size_t eq = cur.find('=');
      if (eq == std::string::npos || eq == 0) fail("expected field=value, got '" + cur + "'");
      std::string path = cur.substr(0, eq);
      while (!path.empty() && path.back() == ' ') path.pop_back();
      while (!path.empty() && path.front() == ' ') path.erase(0, 1);
      s.conditions.push_back({path, ParseValue(cur.substr(eq + 1))});
      cur.clear();
    };
    for (; i < text.size(); ++i) {
      char c = text[i];
      // Inside quotes a comma or bracket is ordinary text. The quote marks stay in cur because
      // ParseValue needs them to tell a string from a number.
      if (quote) {
        if (c == quote) quote = 0;
        cur += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
        cur += c;
      } else if (c == '[') {
        // Brackets within a condition are counted so that the ']' of a path such as a[0] does not
        // end the list.
        ++depth;
        cur += c;
      } else if (c == ']' && depth > 0) {
        --depth;
        cur += c;
      } else if (c == ']') {
        // An empty cur is accepted here, so #StoneArea[] simply has no conditions.
        if (!cur.empty()) flush();
        closed = true;
        ++i;
        break;
      } else if (c == ',') {
        flush();
      } else {
        cur += c;
      }
    }
    if (!closed) fail("missing ']'");
  }
  if (i < text.size() && text[i] == '#') {
    size_t j = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // Nine digits at most keep the value at 999999999 or below, which fits a 32-bit int, so
    // std::stoi cannot overflow.
    if (i == j || i - j > 9) fail("expected a number (of at most 9 digits) after the second '#'");
    s.index = std::stoi(text.substr(j, i - j));
  }
  if (i < text.size() && text[i] == '/') {
    s.childPath = text.substr(i + 1);
    i = text.size();
  }
  if (i != text.size()) fail("unexpected '" + text.substr(i) + "'");
  return s;
}

// The value a condition looks at; false when this object does not have it.
bool ConditionValue(GameObject& g, Component* c, const std::string& path, json& out) {
  if (path.rfind("GameObject.", 0) == 0 || path.rfind("Transform.", 0) == 0) {
    try {
      out = ReadOnObject(g, g.name, path);
    } catch (const StepError&) {
      return false;
    }
    return true;
  }
  return ReadComponentPath(*c, path, out);
}

// For a reference, only an object with the single key "asset" or "object" is compared by name;
// other values go through Matches.
bool SameValue(const json& want, const json& have) {
  // A reference matches the name it refers to: [_mainDataSO=MainDataSO].
  if (have.is_object() && have.size() == 1 && want.is_string()) {
    if (have.contains("asset")) return have["asset"] == want;
    if (have.contains("object")) return have["object"] == want;
  }
  return Matches(want, have);
}

// Visits a parent before its children, which fixes the numbering that '#2' relies on. An object
// queued for destruction is skipped together with everything below it.
void Walk(GameObject& g, const Selector& s, std::vector<GameObject*>& out, std::vector<bool>& pathSeen) {
  if (g.destroyQueued()) return;
  for (auto& cp : g.components()) {
    Component* c = cp.get();
    if (s.type != c->TypeName()) continue;
    bool all = true;
    for (size_t k = 0; k < s.conditions.size(); ++k) {
      json v;
      if (!ConditionValue(g, c, s.conditions[k].path, v)) {
        all = false;
        // Goes on to the other conditions although this one failed, so that pathSeen is also
        // filled in for them.
        continue;
      }
      pathSeen[k] = true;
      if (!SameValue(s.conditions[k].value, v)) all = false;
    }
    if (all) {
      out.push_back(&g);
      // One hit per object: a second matching component must not list it twice and shift the
      // numbers.
      break;
    }
  }
  for (auto& ch : g.children()) Walk(*ch, s, out, pathSeen);
}

// Fills `why`, when given, with the likeliest reason for an empty result.
std::vector<GameObject*> Select(World& w, const Selector& s, std::string* why) {
  if (!TypeRegistry::Get().HasComponent(s.type)) throw StepError{"selector '" + s.text + "': no component type '" + s.type + "'"};
  std::vector<GameObject*> all;
  std::vector<bool> pathSeen(s.conditions.size(), false);
  for (auto& r : w.scene().roots()) Walk(*r, s, all, pathSeen);
  if (why && all.empty()) {
    for (size_t k = 0; k < s.conditions.size(); ++k)
      if (!pathSeen[k]) {
        *why = " (no " + s.type + " has '" + s.conditions[k].path + "')";
        break;
      }
  }
  if (s.index >= 0) {
    // With two matches, '#2' asks for the third: 2 >= 2, so the result is empty and the reason
    // reads "(2 match)".
    if (static_cast<size_t>(s.index) >= all.size()) {
      if (why && !all.empty()) *why = " (" + std::to_string(all.size()) + " match)";
      return {};
    }
    all = {all[static_cast<size_t>(s.index)]};
  }
  if (!s.childPath.empty()) {
    std::vector<GameObject*> children;
    // Matches without such a child drop out silently. The number was applied before this, so it
    // counts matches, not children.
    for (GameObject* g : all)
      if (GameObject* ch = g->FindChild(s.childPath)) children.push_back(ch);
    if (why && children.empty() && !all.empty()) *why = " (the match has no child '" + s.childPath + "')";
    all = std::move(children);
  }
  return all;
}

}  // namespace

bool IsSelector(const std::string& text) { return !text.empty() && text[0] == '#'; }

// Finding nothing is a valid answer here, but a malformed selector or an unknown type still
// throws.
std::vector<GameObject*> SelectAll(World& w, const std::string& selector) { return Select(w, Parse(selector), nullptr); }

// `step` must not be null; an empty string leaves the prefix off the message. When several objects
// match, the first in tree order is used.
GameObject* FindObject(World& w, const std::string& text, const char* step) {
  std::string prefix = *step ? std::string(step) + ": " : std::string();
  if (IsSelector(text)) {
    std::string why;
    auto found = Select(w, Parse(text), &why);
    if (found.empty()) throw StepError{prefix + "selector '" + text + "' matches nothing" + why};
    return found.front();
  }
  GameObject* g = w.Find(text);
  if (!g) throw StepError{prefix + "no object at '" + text + "'"};
  return g;
}

}  // namespace tw::app
