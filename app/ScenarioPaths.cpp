// Paths of the scenario language: reading and writing what a scenario checks and sets.
#include <algorithm>
#include <cmath>

#include "app/Scenario.h"
#include "app/ScenarioInternal.h"
#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"

namespace tw::app {

namespace {

// Resolves the text paths by which a scenario reads and changes prefs, assets, objects, event
// counts and log lines. ReadPath and WritePath cut the kind off at the first colon and hand the
// rest to the code for that kind. Reflected fields pass through JSON: the top field is written
// out, the remaining path is walked inside that copy, and for a nested write the changed copy is
// read back into the field. A data asset reference met on the way moves the walk into that asset.
// Problems with a path or value are thrown as StepError, which ReadScenarioPath turns into a false
// result and a message.
const WriteContext kExact{nullptr, true};

// The object must have "asset" as its single key, so a record that merely has an asset field among
// others is not taken for a reference.
bool IsAssetRef(const json& j) {
  return j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string();
}

// Null also when no content database is current, so callers have one case to check.
Asset* AssetNamed(const std::string& name) {
  ContentDB* db = ContentDB::Current();
  return db ? db->FindAsset(name) : nullptr;
}

// The result is a snapshot: changing the JSON does not change the asset. Writes have to go through
// WriteAssetPath.
json SerializeAsset(Asset& a) {
  json o = json::object();
  WriteContext w = kExact;
  Fields f = Fields::Writer(o, w);
  a.Reflect(f);
  return o;
}

void SplitHead(const std::string& path, std::string& head, std::string& rest) {
  std::string_view h, r;
  SplitFieldPath(path, h, r);
  head = std::string(h);
  rest = std::string(r);
}

// Walks ".a[1].b" from a value; references to data assets are followed into the asset. A
// malformed path is a step error; a missing part is false.
bool Descend(json value, std::string_view rest, json& out) {
  // Replaces a reference by the fields of its asset and leaves other values as they are. False,
  // for an asset that cannot be found, stops the walk as a missing part.
  auto follow = [](json& v) {
    if (!IsAssetRef(v)) return true;
    Asset* a = AssetNamed(v["asset"].get<std::string>());
    if (!a) return false;
    v = SerializeAsset(*a);
    return true;
  };
  std::string problem;
  if (DescendFieldPath(std::move(value), rest, out, follow, &problem)) return true;
  // A filled problem text means the path itself is malformed; without one the part is just absent,
  // and the caller words the error.
  if (!problem.empty()) throw StepError{problem};
  return false;
}

// Declared early because the calls form a loop: PlaceIn enters an asset through WriteAssetPath,
// which goes through WriteNested back to PlaceIn.
void WriteAssetPath(Asset& a, const std::string& path, const json& value);

// Reads one named field of a reflected thing from `value` (content form), binding object
// references through paths or selectors.
template <class T> void WriteNamed(T& target, const std::string& name, const json& value, World* w) {
  ReadContext ctx;
  ctx.file = "set";
  ctx.resolver = ContentDB::Current();
  // The finder is given a value and no output, so Reflect reads the value into the field called
  // name.
  Fields f = Fields::Finder(name, nullptr, &value, &ctx);
  try {
    target.Reflect(f);
  } catch (const ContentError& e) {
    throw StepError{std::string("set: ") + e.what()};
  }
  // Reflect does not report an unknown name by itself here; found() is what tells a write from a
  // misspelt field.
  if (!f.found()) throw StepError{std::string("set: ") + target.TypeName() + " has no field '" + name + "'"};
  for (auto& fx : ctx.fixups) {
    // The world is needed just for object references, so plain fields of an asset can be set
    // without a running game.
    if (!w) throw StepError{"set: object references need a running game"};
    std::string e = fx.bind(FindObject(*w, fx.objectPath, "set"));
    if (!e.empty()) throw StepError{"set: " + fx.where + ": " + e};
  }
}

// Places `value` at `rest` inside `node`. False when the path led into a data asset and the value
// was written there instead (the reference itself is unchanged).
bool PlaceIn(json& node, std::string_view rest, const json& value, const std::string& whole) {
  // This comes before the asset test, so a path that ends at a reference replaces the reference
  // and not the asset behind it.
  if (rest.empty()) {
    node = value;
    return true;
  }
  // Captures rest by reference, and rest is never advanced, so the message shows the part of the
  // path that could not be resolved.
  auto missing = [&] { return StepError{"set: no '" + std::string(rest) + "' in '" + whole + "'"}; };
  // A dot after a reference means a field of the asset. The dot is removed because WriteAssetPath
  // expects a path that starts with a field name.
  if (rest.front() == '.' && IsAssetRef(node)) {
    Asset* a = AssetNamed(node["asset"].get<std::string>());
    if (!a) throw StepError{"set: no asset named '" + node["asset"].get<std::string>() + "'"};
    WriteAssetPath(*a, std::string(rest.substr(1)), value);
    // Tells WriteNested not to write the owner's field back, since only the asset changed.
    return false;
  }
  // Steps are taken from a copy of the view. With "[2].cost" the first call takes index 2 and
  // passes on ".cost", the second takes the name cost, and the third finds nothing left and stores
  // the value.
  std::string_view after = rest;
  FieldPathStep step;
  std::string problem;
  if (!TakeFieldPathStep(after, step, problem)) throw StepError{"set " + whole + ": " + problem};
  if (step.isIndex) {
    // The element must already exist, so a write cannot lengthen an array. To change the length,
    // set the whole field.
    if (!node.is_array() || step.index >= node.size()) throw missing();
    return PlaceIn(node[step.index], after, value, whole);
  }
  // New members are refused too, which catches misspelt names inside a record.
  if (!node.is_object() || !node.contains(step.name)) throw missing();
  return PlaceIn(node[step.name], after, value, whole);
}

// Nested writes read the whole top field, change the part and write the field back.
template <class T, class ReadTop>
void WriteNested(T& target, const std::string& path, const json& value, World* w, ReadTop readTop) {
  std::string head, rest;
  SplitHead(path, head, rest);
  // Without a nested part the old value is not needed, so the field is written directly.
  if (rest.empty()) return WriteNamed(target, head, value, w);
  json top;
  if (!readTop(head, top)) throw StepError{std::string("set: ") + target.TypeName() + " has no field '" + head + "'"};
  // Until this point only the JSON copy has changed, so a path that leads nowhere leaves the
  // target as it was.
  if (PlaceIn(top, rest, value, path)) WriteNamed(target, head, top, w);
}

void WriteAssetPath(Asset& a, const std::string& path, const json& value) {
  // An asset path carries no world of its own, so the current one is used for binding object
  // references. It may be null, which WriteNamed checks when it has a reference to bind.
  WriteNested(a, path, value, World::Current(), [&](const std::string& head, json& out) {
    // Here the finder has an output and no value, so Reflect writes the named field out to JSON.
    Fields f = Fields::Finder(head, &out, nullptr, nullptr, &kExact);
    a.Reflect(f);
    return f.found();
  });
}

// Names are compared whole, so "position.x" is a name of its own and not a walk into position.
// Single axes exist for the world position alone, and "scale" means the local scale.
bool ReadTransform(const Transform& t, const std::string& field, json& out) {
  WriteContext w;
  if (field == "position") out = Codec<Vec3>::Write(t.position(), w);
  else if (field == "localPosition") out = Codec<Vec3>::Write(t.localPosition(), w);
  else if (field == "rotation" || field == "eulerAngles") out = Codec<Vec3>::Write(t.eulerAngles(), w);
  else if (field == "localScale" || field == "scale") out = Codec<Vec3>::Write(t.localScale(), w);
  else if (field == "position.x") out = t.position().x;
  else if (field == "position.y") out = t.position().y;
  else if (field == "position.z") out = t.position().z;
  else return false;
  return true;
}

// Converts before the caller touches the object, so a value of the wrong type changes nothing. The
// codec's own error is replaced by one that shows the path and the value.
template <class T> T Convert(const json& j, const std::string& path, const char* expected) {
  T v{};
  ReadContext ctx;
  try {
    Codec<T>::Read(j, v, ctx);
  } catch (const ContentError&) {
    throw StepError{"set " + path + ": expected " + expected + ", got " + Show(j)};
  }
  return v;
}

// The component named in a field path on an object; throws naming what is missing.
Component& ComponentOf(GameObject& g, const std::string& objText, const std::string& comp) {
  Component* c = g.GetComponentByTypeName(comp);
  if (!c) throw StepError{"object '" + objText + "' has no component " + comp};
  return *c;
}

// Behaviour and Collider are asked through their accessors; other components may have a reflected
// field called enabled. The result is true in every case, so out is always set.
bool ReadEnabled(Component& c, json& out) {
  if (auto* b = dynamic_cast<Behaviour*>(&c)) out = b->enabled();
  else if (auto* col = dynamic_cast<Collider*>(&c)) out = col->enabled();
  else if (!ReadField(c, "enabled", out)) out = true;  // a component with no such flag is always on
  return true;
}

json ReadPrefs(const std::string& key) {
  const PrefStore::Value* v = Prefs::Store().Get(key);
  // A missing key reads as null, which lets a scenario check that a pref is not set.
  if (!v) return nullptr;
  if (auto* i = std::get_if<int>(v)) return *i;
  // Widening keeps the float's rounding: a stored 0.1 reads as about 0.1000000015, which the
  // default tolerance of Matches accepts.
  if (auto* f = std::get_if<float>(v)) return static_cast<double>(*f);
  return std::get<std::string>(*v);
}

// The JSON type chooses the stored type: 5 is kept as an int, 5.0 as a float, true as 1, and null
// deletes the key. An object or array is stored as its JSON text.
void WritePrefs(const std::string& key, const json& v) {
  int whole = 0;
  // WholeNumberFits also fills whole, which is stored below. Both range checks run before anything
  // is written, so a number out of range leaves the old pref in place.
  if (v.is_number_integer() && !WholeNumberFits(v, whole))
    throw StepError{"prefs: " + key + ": expected a whole number from -2147483648 to 2147483647, got " + Show(v)};
  if (v.is_number_float() && !NumberFits<float>(v))
    throw StepError{"prefs: " + key + ": expected a finite number within the range of a float, got " + Show(v)};
  if (v.is_number_integer()) Prefs::SetInt(key, whole);
  else if (v.is_number()) Prefs::SetFloat(key, static_cast<float>(v.get<double>()));
  else if (v.is_string()) Prefs::SetString(key, v.get<std::string>());
  else if (v.is_boolean()) Prefs::SetInt(key, v.get<bool>() ? 1 : 0);
  else if (v.is_null()) Prefs::DeleteKey(key);
  else Prefs::SetString(key, v.dump());  // a JSON list value
}

void CountTemplate(const GameObject& g, const std::string& name, int64_t& n) {
  // Skips the children as well, so nothing below an object waiting to be destroyed is counted.
  // Inactive objects do count.
  if (g.destroyQueued()) return;
  if (g.templateName == name) ++n;
  for (auto& ch : g.children()) CountTemplate(*ch, name, n);
}

}  // namespace

// Text such as "A[x:y]/B:Transform.position" splits into "A[x:y]/B" and "Transform.position",
// because the first colon is inside brackets. On false the two outputs are left untouched.
bool SplitObjectAndField(const std::string& text, std::string& object, std::string& compField) {
  int depth = 0;
  size_t cut = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    else if (text[i] == ']') --depth;
    else if (text[i] == ':' && depth == 0) cut = i;
  }
  if (cut == std::string::npos) return false;
  object = text.substr(0, cut);
  compField = text.substr(cut + 1);
  return true;
}

// False means an unknown field or a missing part; a malformed path throws from Descend instead.
bool ReadComponentPath(Component& c, const std::string& path, json& out) {
  std::string head, rest;
  SplitHead(path, head, rest);
  json top;
  if (!ReadField(c, head, top, &kExact)) return false;
  return Descend(std::move(top), rest, out);
}

bool ReadAssetPath(Asset& a, const std::string& path, json& out) {
  std::string head, rest;
  SplitHead(path, head, rest);
  json top;
  Fields f = Fields::Finder(head, &top, nullptr, nullptr, &kExact);
  a.Reflect(f);
  if (!f.found()) return false;
  return Descend(std::move(top), rest, out);
}

json ReadOnObject(GameObject& g, const std::string& objText, const std::string& compField) {
  // Cuts at the first dot, so "Transform.position.x" gives the component Transform and the field
  // "position.x". Without a dot the field is empty and is normally reported as unknown further
  // down.
  size_t dot = compField.find('.');
  std::string comp = compField.substr(0, dot);
  std::string field = dot == std::string::npos ? "" : compField.substr(dot + 1);
  json out;
  // GameObject and Transform are answered from accessors here, before the lookup by component type
  // name.
  if (comp == "GameObject") {
    if (field == "active" || field == "activeSelf") out = g.activeSelf();
    else if (field == "activeInHierarchy") out = g.activeInHierarchy();
    else if (field == "name") out = g.name;
    else if (field == "tag") out = g.tag;
    else if (field == "layer") out = g.layer;
    else if (field == "template") out = g.templateName;
    else if (field == "path") out = g.path();
    else throw StepError{"GameObject has no field '" + field + "' (active, activeInHierarchy, name, tag, layer, template, path)"};
    return out;
  }
  if (comp == "Transform") {
    if (ReadTransform(g.transform(), field, out)) return out;
    throw StepError{"Transform has no field '" + field + "' (position, localPosition, rotation, scale)"};
  }
  Component& c = ComponentOf(g, objText, comp);
  // Tested before the reflected fields, since a component may keep this flag behind an accessor or
  // not have one at all.
  if (field == "enabled") {
    ReadEnabled(c, out);
    return out;
  }
  if (!ReadComponentPath(c, field, out)) throw StepError{comp + " has no field '" + field + "'"};
  return out;
}

json ReadPath(World* w, const std::string& path, const PathContext& ctx) {
  // The first colon ends the kind; later ones belong to the rest, as in
  // field:Object:Component.field.
  size_t colon = path.find(':');
  if (colon == std::string::npos)
    throw StepError{"unknown path '" + path + "' (expected prefs:, field:, asset:, count:, events: or log:)"};
  std::string kind = path.substr(0, colon), rest = path.substr(colon + 1);
  if (kind == "prefs") return ReadPrefs(rest);
  if (kind == "events") {
    size_t br = rest.find('[');
    std::string name = CanonicalEventName(rest.substr(0, br));
    if (br == std::string::npos) {
      // Events outside the table are accepted as well once the statistics know them, but their
      // arguments cannot be read below.
      if (!KnownEvent(name) && !EventStats::Snapshot().count(name))
        throw StepError{"no event named '" + name + "' (events are named by their raise method)"};
      auto b = ctx.eventBase.find(name);
      // Counts from the base taken earlier: a total of 7 with a base of 5 reads as 2. An event
      // without a base gives its full total.
      return EventStats::Get(name) - (b == ctx.eventBase.end() ? 0 : b->second);
    }
    std::string_view index = std::string_view(rest).substr(br);
    FieldPathStep step;
    std::string problem;
    // Exactly one index may follow the name, so anything left after the bracket is refused.
    if (!TakeFieldPathStep(index, step, problem) || !step.isIndex || !index.empty())
      throw StepError{"expected events:Name[index] in '" + path + "'" + (problem.empty() ? "" : ": " + problem)};
    if (!KnownEvent(name)) throw StepError{"no event named '" + name + "' (events are named by their raise method)"};
    const size_t i = step.index;
    // Recorder stores one entry per parameter, so an index below the arity is valid in every
    // recorded raise. The check also reports a wrong index when there were no raises at all.
    if (i >= static_cast<size_t>(std::max(0, EventArity(name))))
      throw StepError{name + " has " + std::to_string(EventArity(name)) + " argument(s), no [" + std::to_string(i) + "]"};
    json list = json::array();
    // Collects one argument across all raises: after [1, "a"] and [2, "b"], index 1 gives ["a",
    // "b"].
    for (const json& args : EventArguments(name)) list.push_back(args[i]);
    return list;
  }
  if (kind == "log") {
    const std::vector<std::string>* lines = rest == "warn" ? ctx.warnings : rest == "error" ? ctx.errors : nullptr;
    if (rest != "warn" && rest != "error") throw StepError{"expected log:warn or log:error, got '" + path + "'"};
    json list = json::array();
    // A context without captured lines gives an empty list and no error.
    if (lines)
      for (auto& l : *lines) list.push_back(l);
    return list;
  }
  if (kind == "asset") {
    size_t cut = rest.find_first_of(".[");
    std::string name = rest.substr(0, cut);
    Asset* a = AssetNamed(name);
    if (!a) throw StepError{"no asset named '" + name + "'"};
    // The name alone returns all the asset's fields as one object.
    if (cut == std::string::npos) return SerializeAsset(*a);
    json out;
    if (!ReadAssetPath(*a, rest.substr(cut + 1), out))
      throw StepError{"asset " + name + " (" + a->TypeName() + ") has no field '" + rest.substr(cut + 1) + "'"};
    return out;
  }
  // The kinds above work without a world and stay readable after quit; those below dereference w.
  if (!w) throw StepError{"no running game (after quit) to read '" + path + "'"};
  if (kind == "count") {
    // A selector counts the objects it matches, while any other text is taken as a template name
    // and counted through the whole scene.
    if (IsSelector(rest)) return static_cast<int64_t>(SelectAll(*w, rest).size());
    int64_t n = 0;
    for (auto& r : w->scene().roots()) CountTemplate(*r, rest, n);
    return n;
  }
  if (kind == "field") {
    std::string objText, compField;
    if (!SplitObjectAndField(rest, objText, compField))
      throw StepError{"expected field:Object/Path:Component.field in '" + path + "'"};
    return ReadOnObject(*FindObject(*w, objText, ""), objText, compField);
  }
  throw StepError{"unknown path kind '" + kind + "' in '" + path +
                  "' (expected prefs, field, asset, count, events or log)"};
}

void WritePath(World* world, const std::string& path, const json& value) {
  size_t colon = path.find(':');
  // A path without a colon gets an empty kind and ends in the error for an unsupported kind.
  std::string kind = colon == std::string::npos ? "" : path.substr(0, colon);
  std::string rest = colon == std::string::npos ? "" : path.substr(colon + 1);
  if (kind == "prefs") return WritePrefs(rest, value);
  if (kind == "asset") {
    size_t cut = rest.find_first_of(".[");
    std::string name = rest.substr(0, cut);
    Asset* a = AssetNamed(name);
    if (!a) throw StepError{"set: no asset named '" + name + "'"};
    // An asset cannot be replaced as a whole; a field has to be named.
    if (cut == std::string::npos) throw StepError{"set: expected asset:Name.field, got '" + path + "'"};
    WriteAssetPath(*a, rest.substr(cut + 1), value);
    return;
  }
  if (kind != "field") throw StepError{"set: expected a field:, asset: or prefs: path, got '" + path + "'"};
  // Checked after prefs and assets, which can be set with no game running.
  if (!world) throw StepError{"set: no running game to write '" + path + "'"};
  World& w = *world;
  std::string objText, compField;
  if (!SplitObjectAndField(rest, objText, compField))
    throw StepError{"set: expected field:Object/Path:Component.field in '" + path + "'"};
  GameObject& g = *FindObject(w, objText, "set");
  size_t dot = compField.find('.');
  std::string comp = compField.substr(0, dot);
  std::string field = dot == std::string::npos ? "" : compField.substr(dot + 1);
  if (comp == "GameObject") {
    // Goes through SetActive and not through a plain field; name and tag are assigned directly.
    if (field == "active" || field == "activeSelf") g.SetActive(Convert<bool>(value, path, "true or false"));
    else if (field == "name") g.name = Convert<std::string>(value, path, "a string");
    else if (field == "tag") g.tag = Convert<std::string>(value, path, "a string");
    else throw StepError{"set: GameObject has no settable field '" + field + "' (active, name, tag)"};
    return;
  }
  if (comp == "Transform") {
    Transform& t = g.transform();
    if (field == "position") t.SetPosition(Convert<Vec3>(value, path, "[x, y, z]"));
    else if (field == "localPosition") t.SetLocalPosition(Convert<Vec3>(value, path, "[x, y, z]"));
    else if (field == "rotation" || field == "eulerAngles") t.SetRotation(EulerDegrees(Convert<Vec3>(value, path, "[x, y, z]")));
    else if (field == "scale" || field == "localScale") t.SetLocalScale(Convert<Vec3>(value, path, "[x, y, z]"));
    else throw StepError{"set: Transform has no settable field '" + field + "' (position, localPosition, rotation, scale)"};
    return;
  }
  Component& c = ComponentOf(g, objText, comp);
  if (field == "enabled") {
    // A Behaviour is switched through its setter. For other components enabled is written like any
    // reflected field, and throws if there is none.
    if (auto* b = dynamic_cast<Behaviour*>(&c)) return b->SetEnabled(Convert<bool>(value, path, "true or false"));
  }
  // The reader uses the same exact form as the asset writer, so the parts of the field that are
  // not being set go back as they were read.
  WriteNested(c, field, value, &w, [&](const std::string& head, json& out) { return ReadField(c, head, out, &kExact); });
}

// Reads with an empty context, so event counts are totals and log lists are empty. On failure out
// keeps its old value and error holds the message.
bool ReadScenarioPath(World* w, const std::string& path, json& out, std::string& error) {
  try {
    out = ReadPath(w, path, PathContext{});
  } catch (const StepError& e) {
    error = e.message;
    return false;
  }
  return true;
}

}  // namespace tw::app
