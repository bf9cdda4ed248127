/*
 * Reads JSON files into stores of assets, templates and scenes, and builds object trees from the
 * stored JSON. Assets are created empty and filled later by FinishAssets; templates and scenes
 * stay JSON until BuildNode turns them into objects. References between objects are collected in
 * the ReadContext while building and bound by ResolveFixups once the tree is complete, and only
 * then is the tree published to the world. Cloning takes the same road, by serialising an object
 * and building the result. The maps of parts, included files and part owners are scratch state
 * shared by all builds of one database.
 */
#include "engine/content/Content.h"

#include <fstream>
#include <functional>
#include <utility>
#include <sstream>

#include "engine/content/Registry.h"
#include "engine/core/Log.h"

namespace tw {

namespace fs = std::filesystem;

Json ReadJsonFile(const fs::path& p) {
  std::error_code ec;
  // A failed size query is let through, so a missing file is reported by the open check below.
  if (auto size = fs::file_size(p, ec); !ec && size > kJsonMaxBytes)
    throw ContentError(p.string() + ": the file is " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(kJsonMaxBytes) + " a content file may have");
  std::ifstream in(p, std::ios::binary);
  if (!in) throw ContentError(p.string() + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  Json j;
  std::string problem;
  if (!ParseJson(text, j, problem, /*comments=*/true)) throw ContentError(p.string() + ": " + problem);
  return j;
}

// Databases nest like a stack: the newest is current and its destructor brings back the one
// before. Destroy them in reverse order of creation.
ContentDB::ContentDB() {
  previous_ = current_;
  current_ = this;
}

ContentDB::ContentDB(fs::path dataDir) : ContentDB() { dataDir_ = std::move(dataDir); }

ContentDB::~ContentDB() {
  if (current_ == this) current_ = previous_;
}

template <class Iterator> static std::vector<fs::path> JsonFilesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  if (!fs::is_directory(dir)) return out;
  for (auto& e : Iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
  // Directory iteration has no defined order; sorting makes the load order, and so the first error
  // thrown, the same on each machine.
  std::sort(out.begin(), out.end());
  return out;
}
// Assets and templates may sit in sub-folders; in scenes/ a sub-folder holds parts, not scenes.
static std::vector<fs::path> JsonFiles(const fs::path& dir) { return JsonFilesIn<fs::recursive_directory_iterator>(dir); }
static std::vector<fs::path> TopJsonFiles(const fs::path& dir) { return JsonFilesIn<fs::directory_iterator>(dir); }

// Gives the path relative to the folder above `base`, so the data folder's own name stays in
// messages: with base /game/data, /game/data/scenes/a.json becomes data/scenes/a.json. ReadPart
// also uses the result as its cache key, so BuildList must form it the same way.
static std::string Rel(const fs::path& p, const fs::path& base) {
  std::error_code ec;
  auto r = fs::relative(p, base.parent_path(), ec);
  return ec ? p.string() : r.string();
}

void ContentDB::Load() {
  // The file stem alone is the name, so files called Sword.json in two sub-folders of assets/
  // clash and AddAsset throws.
  for (auto& p : JsonFiles(dataDir_ / "assets")) AddAsset(p.stem().string(), ReadJsonFile(p), Rel(p, dataDir_));
  for (auto& p : JsonFiles(dataDir_ / "templates"))
    AddTemplate(p.stem().string(), ReadJsonFile(p), Rel(p, dataDir_));
  // Scenes are only stored here. Mistakes inside their objects or parts show when LoadScene builds
  // them.
  for (auto& p : TopJsonFiles(dataDir_ / "scenes")) AddScene(p.stem().string(), ReadJsonFile(p), Rel(p, dataDir_));
  // Templates are already stored, so an asset can refer to one by name, and assets are filled
  // before the template builds below look them up.
  FinishAssets();
  // Build each template once, unattached, so its errors show at start-up.
  std::vector<std::string> errors;
  for (auto& [name, t] : templates_) {
    try {
      ReadContext ctx;
      ctx.file = t->file;
      ctx.resolver = this;
      auto root = BuildNode(t->root, ctx, 0);
      ctx.base = root.get();
      // Without a world, only relative references that carry a base are looked up and bound; the
      // rest wait until the template is placed.
      ResolveFixups(nullptr, ctx);
      ValidateTree(*root, t->file, errors);
    } catch (const ContentError& e) {
      errors.push_back(e.what());
    }
    // The keys are addresses of objects that died with `root`. Left in, they could match a later
    // object at the same address and give it the wrong file name.
    partFile_.clear();
  }
  // The cache lasts through the whole loop, so a part used by several templates is read once.
  parts_.clear();
  if (!errors.empty()) {
    std::string all;
    for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
    throw ContentError(all);
  }
}

// Creates the asset empty and queues its JSON. It can be found by name from here on, but its
// fields hold defaults until FinishAssets runs.
void ContentDB::AddAsset(const std::string& name, const Json& j, const std::string& file) {
  std::string f = file.empty() ? "assets/" + name + ".json" : file;
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
    throw ContentError(f + ": (top): expected an object with a \"type\" naming the asset type");
  std::string type = j["type"].get<std::string>();
  auto a = TypeRegistry::Get().CreateAsset(type);
  if (!a) {
    std::string known;
    for (auto& n : TypeRegistry::Get().AssetNames()) known += (known.empty() ? "" : ", ") + n;
    throw ContentError(f + ": type: unknown asset type '" + type + "' (known: " + known + ")");
  }
  if (auto it = assets_.find(name); it != assets_.end())
    throw ContentError(f + ": two assets are named '" + name + "': " + it->second->file + " and " + f);
  a->name = name;
  a->file = f;
  assets_[name] = std::move(a);
  pendingAssets_[name] = {f, j};
}

void ContentDB::FinishAssets() {
  // All assets exist before any is read, so they may refer to each other in any order.
  std::vector<std::string> errors;
  // Taking the queue out first means a call that throws does not leave its entries to be read
  // again, and a later call handles only assets added since.
  auto pending = std::move(pendingAssets_);
  pendingAssets_.clear();
  for (auto& [name, p] : pending) {
    Asset* a = assets_[name].get();
    try {
      ReadContext ctx;
      ctx.file = p.file;
      ctx.resolver = this;
      Fields f = Fields::Reader(p.json, ctx);
      a->Reflect(f);
      // "type" is exempt because AddAsset has already used it.
      f.CheckUnknown(a->TypeName(), {"type"});
    } catch (const ContentError& e) {
      errors.push_back(e.what());
    }
  }
  // Validation also covers assets whose reading failed above, so Validate must cope with default
  // or half-read fields. In return, one start-up reports the problems of all files together.
  for (auto& [name, p] : pending) {
    ContentIssues issues(p.file);
    assets_[name]->Validate(issues);
    for (auto& e : issues.errors()) errors.push_back(e);
  }
  if (!errors.empty()) {
    std::string all;
    for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
    throw ContentError(all);
  }
  // Reached only when no asset had an error. Assets run in name order, so OnLoaded must not count
  // on another asset's OnLoaded having run unless its name sorts earlier.
  for (auto& [name, p] : pending) assets_[name]->OnLoaded();
}

void ContentDB::AddTemplate(const std::string& name, const Json& j, const std::string& file) {
  auto t = std::make_unique<Template>();
  t->name = name;
  t->file = file.empty() ? "templates/" + name + ".json" : file;
  t->root = j;
  if (!j.is_object()) throw ContentError(t->file + ": (top): expected an object tree");
  if (auto it = templates_.find(name); it != templates_.end())
    throw ContentError(t->file + ": two templates are named '" + name + "': " + it->second->file + " and " + t->file);
  templates_[name] = std::move(t);
}

// Checks just the outer shape and keeps the JSON, which LoadScene builds afresh each time.
void ContentDB::AddScene(const std::string& name, const Json& j, const std::string& file) {
  std::string f = file.empty() ? "scenes/" + name + ".json" : file;
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
    throw ContentError(f + ": (top): expected an object with an \"objects\" list");
  if (auto it = scenes_.find(name); it != scenes_.end())
    throw ContentError(f + ": two scenes are named '" + name + "': " + it->second.file + " and " + f);
  scenes_[name] = {f, j};
}

Asset* ContentDB::FindAsset(std::string_view name) {
  auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : it->second.get();
}

const Template* ContentDB::FindTemplate(std::string_view name) {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ContentDB::SceneNames() const {
  std::vector<std::string> out;
  for (auto& [n, s] : scenes_) out.push_back(n);
  return out;
}

// ------------------------------------------------------------------ building

static const std::initializer_list<std::string_view> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "template", "set"};

// Applies the keys present in `node` on top of whatever `g` already holds. For an object made from
// a template, a missing key therefore keeps the template's value.
static void ReadObjectHeader(GameObject& g, const Json& node, ReadContext& ctx) {
  auto get = [&](const char* key, auto& value) {
    if (auto it = node.find(key); it != node.end()) {
      ReadContext::Scope s(ctx, key);
      Codec<std::decay_t<decltype(value)>>::Read(*it, value, ctx);
      return true;
    }
    return false;
  };
  get("name", g.name);
  get("tag", g.tag);
  if (get("layer", g.layer) && (g.layer < 0 || g.layer > 31)) {
    ReadContext::Scope s(ctx, "layer");
    ctx.FailText("expected a layer from 0 to 31");
  }
  bool active = g.activeSelf();
  if (get("active", active)) g.SetActive(active);
  Vec3 v;
  Quat q;
  if (v = g.transform().localPosition(); get("position", v)) g.transform().SetLocalPosition(v);
  if (q = g.transform().localRotation(); get("rotation", q)) g.transform().SetLocalRotation(q);
  if (v = g.transform().localScale(); get("scale", v)) g.transform().SetLocalScale(v);
}

void ContentDB::ReadComponent(GameObject& g, const Json& cj, ReadContext& ctx) {
  if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
    ctx.Fail("a component {\"type\": \"Name\", ...fields}", cj);
  std::string type = cj["type"].get<std::string>();
  auto comp = TypeRegistry::Get().CreateComponent(type);
  if (!comp) {
    ReadContext::Scope s(ctx, "type");
    ctx.FailText("unknown component type '" + type + "'");
  }
  // The component joins its object before its fields are read, so Reflect already runs on an
  // attached component.
  Component* c = g.AddComponent(std::move(comp));
  Fields f = Fields::Reader(cj, ctx);
  c->Reflect(f);
  f.CheckUnknown(type, {"type", "enabled"});
  if (auto it = cj.find("enabled"); it != cj.end()) {
    ReadContext::Scope s(ctx, "enabled");
    bool on = true;
    Codec<bool>::Read(*it, on, ctx);
    // Only a Behaviour can be switched. On other components the value is still checked to be a
    // bool and then has no effect.
    if (auto* b = dynamic_cast<Behaviour*>(c)) b->SetEnabled(on);
  }
}

// Builds in layers: the template's tree or a blank object, then this node's header, its extra
// components and its extra children, and "set" last. That order lets "set" reach components and
// children that came from the template as well as those just added.
std::unique_ptr<GameObject> ContentDB::BuildNode(const Json& node, ReadContext& ctx, int depth) {
  // Both child lists and templates add a level, so the limit covers their sum. A template whose
  // root names itself climbs 0, 1, 2 and so on, and fails at 33.
  if (depth > 32) ctx.FailText("templates nest more than 32 deep (a template that contains itself?)");
  if (!node.is_object()) ctx.Fail("an object description", node);
  // Unknown keys are refused before anything is built, so a misspelt "position" is an error rather
  // than an object left at its default place.
  for (auto it = node.begin(); it != node.end(); ++it)
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end()) {
      ReadContext::Scope s(ctx, it.key());
      std::string known;
      for (auto k : kObjectKeys) known += (known.empty() ? "" : ", ") + std::string(k);
      ctx.FailText("unknown field '" + it.key() + "' of an object (known: " + known + ")");
    }

  std::unique_ptr<GameObject> g;
  if (auto it = node.find("template"); it != node.end()) {
    ReadContext::Scope s(ctx, "template");
    if (!it->is_string()) ctx.Fail("a template name", *it);
    const Template* t = FindTemplate(it->get<std::string>());
    if (!t) ctx.FailText("dangling reference: no template named '" + it->get<std::string>() + "'");
    // The template's own content reads with its own file and relative paths.
    ReadContext inner;
    inner.file = t->file;
    inner.resolver = ctx.resolver;
    g = BuildNode(t->root, inner, depth + 1);
    // Set after the inner build, so the outermost name wins: if A's root uses template B, the
    // object is first marked B and then A.
    g->templateName = t->name;
    for (auto& fx : inner.fixups) {
      // References without a base are tied to this template's root, so their relative paths are
      // searched inside this copy. Those from a deeper template already have their base and keep
      // it.
      if (!fx.base) fx.base = g.get();
      ctx.fixups.push_back(std::move(fx));
    }
  } else {
    g = std::make_unique<GameObject>("GameObject");
  }

  ReadObjectHeader(*g, node, ctx);
  if (auto it = node.find("components"); it != node.end()) {
    ReadContext::Scope s(ctx, "components");
    if (!it->is_array()) ctx.Fail("a list of components", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      ReadContext::Scope si(ctx, IndexSegment(i));
      ReadComponent(*g, (*it)[i], ctx);
    }
  }
  if (auto it = node.find("children"); it != node.end()) {
    ReadContext::Scope s(ctx, "children");
    if (!it->is_array()) ctx.Fail("a list of objects", *it);
    BuildList(*it, ctx, depth + 1, [&](std::unique_ptr<GameObject> child, const std::string* part) {
      GameObject* c = g->AddChild(std::move(child));
      // Only the top objects of a part are recorded; ValidateTree hands the file name down to
      // their descendants.
      if (part) partFile_[c] = *part;
    });
  }
  ApplyOverrides(*g, node, ctx, depth);
  return g;
}

// Returns a reference into parts_, which stays valid while nested includes add more parts, because
// a std::map does not move its elements. It ends when parts_ is cleared.
const Json& ContentDB::ReadPart(const std::string& rel, ReadContext& ctx) {
  fs::path rp(rel);
  // Absolute paths, other extensions and any ".." segment are refused: "../assets/x.json" fails,
  // "MainScene/forest.json" passes.
  bool escapes = rp.is_absolute() || rp.extension() != ".json";
  for (auto& seg : rp)
    if (seg == "..") escapes = true;
  if (escapes) ctx.FailText("expected a path to a .json file inside scenes/, like \"MainScene/forest.json\", got '" + rel + "'");
  fs::path full = dataDir_ / "scenes" / rp;
  std::string file = Rel(full, dataDir_);
  auto it = parts_.find(file);
  if (it == parts_.end()) {
    if (!fs::is_regular_file(full)) ctx.FailText("no scene part '" + rel + "' (looked for " + file + ")");
    Json j = ReadJsonFile(full);
    // Faults in the part's content name the part file, while a bad path is reported through ctx at
    // the place of the include.
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
      throw ContentError(file + ": (top): expected an object with an \"objects\" list");
    for (auto k = j.begin(); k != j.end(); ++k)
      if (k.key() != "objects") throw ContentError(file + ": " + k.key() + ": unknown field of a scene part (known: objects)");
    it = parts_.emplace(file, std::move(j)).first;
  }
  return it->second;
}

void ContentDB::BuildList(const Json& list, ReadContext& ctx, int depth,
                          const std::function<void(std::unique_ptr<GameObject>, const std::string*)>& add) {
  for (size_t i = 0; i < list.size(); ++i) {
    ReadContext::Scope si(ctx, IndexSegment(i));
    const Json& entry = list[i];
    auto inc = entry.is_object() ? entry.find("include") : entry.end();
    // An entry that is no object also goes to BuildNode, which reports it.
    if (!entry.is_object() || inc == entry.end()) {
      add(BuildNode(entry, ctx, depth), nullptr);
      continue;
    }
    {
      ReadContext::Scope s(ctx, "include");
      if (entry.size() != 1) ctx.FailText("an include stands alone: {\"include\": \"Folder/part.json\"}");
      if (!inc->is_string()) ctx.Fail("a path relative to scenes/", *inc);
    }
    std::string rel = inc->get<std::string>();
    const Json* part = nullptr;
    {
      ReadContext::Scope s(ctx, "include");
      part = &ReadPart(rel, ctx);
    }
    std::string file = Rel(dataDir_ / "scenes" / fs::path(rel), dataDir_);
    // including_ holds the files around the current one, and ctx.file is the current one, not yet
    // pushed, so both are compared. If scene S includes a, and a includes b, then inside b the
    // list is S, a; including a again is caught by the list and including b by ctx.file.
    if (std::find(including_.begin(), including_.end(), file) != including_.end() || file == ctx.file) {
      std::string chain;
      for (auto& f : including_) chain += f + " -> ";
      ReadContext::Scope s(ctx, "include");
      ctx.FailText("includes go round in a circle: " + chain + file);
    }
    // The part reads with its own file name and paths, so its errors point into it.
    including_.push_back(ctx.file);
    // The same context is reused with file and path swapped, so references found in the part land
    // in the same fixup list as the rest of the scene.
    std::string outerFile = std::exchange(ctx.file, file);
    std::vector<std::string> outerPath = std::exchange(ctx.path, {"objects"});
    struct Restore {
      ContentDB* db;
      ReadContext& c;
      std::string& f;
      std::vector<std::string>& p;
      // Runs on a throw as well. Load catches a template's error and goes on with the next, and a
      // name left in including_ would then look like a circle.
      ~Restore() {
        c.file = std::move(f);
        c.path = std::move(p);
        db->including_.pop_back();
      }
    } restore{this, ctx, outerFile, outerPath};
    const std::string& partName = parts_.find(file)->first;
    // The innermost part wins: an object from a part included by this part keeps that file's name.
    // Depth stays the same, since the objects take the place of the include entry.
    BuildList((*part)["objects"], ctx, depth, [&](std::unique_ptr<GameObject> g, const std::string* inner) {
      add(std::move(g), inner ? inner : &partName);
    });
  }
}

void ContentDB::ApplyOverrides(GameObject& root, const Json& node, ReadContext& ctx, int) {
  auto it = node.find("set");
  if (it == node.end()) return;
  ReadContext::Scope s(ctx, "set");
  if (!it->is_object()) ctx.Fail("an object of \"Child/Path:Component\" to fields", *it);
  for (auto e = it->begin(); e != it->end(); ++e) {
    ReadContext::Scope se(ctx, e.key());
    std::string key = e.key();
    // Splits at the last colon: "Body/Arm:Collider" means component Collider of child Body/Arm,
    // while plain "Collider" means the component on the root itself.
    size_t colon = key.rfind(':');
    std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
    std::string type = colon == std::string::npos ? key : key.substr(colon + 1);
    GameObject* target = path.empty() ? &root : root.FindChild(path);
    if (!target) ctx.FailText("no child '" + path + "' in this object");
    Component* c = target->GetComponentByTypeName(type);
    if (!c) ctx.FailText("object '" + target->name + "' has no component " + type);
    if (!e->is_object()) ctx.Fail("an object of fields", *e);
    Fields f = Fields::Reader(*e, ctx);
    c->Reflect(f);
    f.CheckUnknown(type, {"enabled"});
    if (auto en = e->find("enabled"); en != e->end())
      if (auto* b = dynamic_cast<Behaviour*>(c)) {
        ReadContext::Scope sen(ctx, "enabled");
        bool on = true;
        Codec<bool>::Read(*en, on, ctx);
        b->SetEnabled(on);
      }
  }
}

// Binds each stored reference to its object. A relative path with a base is searched below that
// base, and a path with a leading "/" or without a base is searched in the whole world. Call it
// once every object that may be referred to exists.
void ContentDB::ResolveFixups(World* w, ReadContext& ctx) {
  for (auto& fx : ctx.fixups) {
    const std::string& p = fx.objectPath;
    GameObject* target = nullptr;
    bool absolute = !p.empty() && p.front() == '/';
    if (fx.base && !absolute) {
      target = fx.base->FindChild(p);
    } else if (w) {
      target = w->Find(p);
    } else if (!fx.base || absolute) {
      continue;  // checking a template alone: scene paths are bound when it is placed
    }
    const std::string& file = fx.file.empty() ? ctx.file : fx.file;
    if (!target) throw ContentError(file + ": " + fx.where + ": dangling reference: no object at '" + p + "'");
    // `bind` answers with an error text, and an empty one means success.
    std::string err = fx.bind(target);
    if (!err.empty()) throw ContentError(file + ": " + fx.where + ": '" + p + "': " + err);
  }
  ctx.fixups.clear();
}

// Validates `g` and everything below it. An object with no entry in partFile_ takes its parent's
// file, so errors deep in a part still name that part.
void ContentDB::ValidateTree(const GameObject& g, const std::string& outerFile, std::vector<std::string>& errors) {
  auto part = partFile_.find(&g);
  const std::string& file = part == partFile_.end() ? outerFile : part->second;
  ContentIssues issues(file);
  for (auto& c : g.components()) c->Validate(issues);
  for (auto& e : issues.errors()) errors.push_back(e + " (object " + g.path() + ")");
  for (auto& ch : g.children()) ValidateTree(*ch, file, errors);
}

void ContentDB::LoadScene(World& w, const std::string& name) {
  auto it = scenes_.find(name);
  // The name is checked before NewScene, so asking for an unknown scene leaves the current one in
  // place.
  if (it == scenes_.end()) {
    std::string known;
    for (auto& [n, sc] : scenes_) known += (known.empty() ? "" : ", ") + n;
    throw UnknownSceneError("no scene named '" + name + "' (scenes: " + (known.empty() ? "none" : known) + ")");
  }
  const Pending& sc = it->second;
  w.NewScene(name);
  ReadContext ctx;
  ctx.file = sc.file;
  ctx.resolver = this;
  std::vector<GameObject*> roots;
  // Earlier builds may have left entries, and stale object addresses must not match the new
  // objects.
  partFile_.clear();
  including_.clear();
  // Clears on every way out, errors included. Parts are thus read from disk again at the next
  // load, while the scene's own JSON stays as it was stored.
  struct ForgetParts {
    ContentDB* db;
    ~ForgetParts() {
      db->partFile_.clear();
      db->parts_.clear();
    }
  } forget{this};
  {
    ReadContext::Scope s(ctx, "objects");
    BuildList(sc.json["objects"], ctx, 0, [&](std::unique_ptr<GameObject> g, const std::string* part) {
      GameObject* r = w.Insert(std::move(g));
      if (part) partFile_[r] = *part;
      roots.push_back(r);
    });
  }
  // All roots are in the world by now, so an object may refer to one listed after it. Validation
  // follows so that it sees bound references.
  ResolveFixups(&w, ctx);
  std::vector<std::string> errors;
  for (GameObject* r : roots) ValidateTree(*r, sc.file, errors);
  if (!errors.empty()) {
    std::string all;
    for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
    throw ContentError(all);
  }
  // A separate pass, so that no Awake runs before the whole scene is bound and valid. Awake may
  // itself spawn objects, which clears partFile_ and parts_; neither is needed any more.
  for (GameObject* r : roots) w.Publish(r);
  log::info("scene {} loaded ({} root objects)", name, roots.size());
}

void ContentDB::InstallSceneLoader(World& w) {
  // The loader keeps a bare `this`, so the database must outlive the world's use of it.
  w.sceneLoader = [this](World& world, const std::string& name) { LoadScene(world, name); };
}

// Shared path of Instantiate and Clone. Null `pos` or `rot` keeps the local placement from the
// JSON. Unlike LoadScene, it does not run ValidateTree.
GameObject* ContentDB::Spawn(World& w, const Json& node, const std::string& file, const Vec3* pos, const Quat* rot,
                             Transform* parent, const std::string& templateName) {
  ReadContext ctx;
  ctx.file = file;
  ctx.resolver = this;
  auto root = BuildNode(node, ctx, 0);
  GameObject* g = root.get();
  if (!templateName.empty()) g->templateName = templateName;
  // References without a base are searched inside the new object, so each copy points at its own
  // children and not at those of another copy.
  for (auto& fx : ctx.fixups)
    if (!fx.base) fx.base = g;
  // The parent is set before the placement, because `pos` and `rot` are not local values and
  // depend on it.
  w.Insert(std::move(root), parent);
  if (pos) g->transform().SetPosition(*pos);
  if (rot) g->transform().SetRotation(*rot);
  // Cleared before Publish, which can run game code that spawns again and uses the same maps.
  partFile_.clear();
  parts_.clear();
  ResolveFixups(&w, ctx);
  w.Publish(g);
  return g;
}

GameObject* ContentDB::Instantiate(World& w, const Template& t, const Vec3* pos, const Quat* rot, Transform* parent) {
  return Spawn(w, t.root, t.file, pos, rot, parent, t.name);
}

// Copies by way of JSON, so a component carries over only the fields its Reflect lists, plus its
// enabled flag. The root's templateName is passed on by hand, as Serialize does not write it.
GameObject* ContentDB::Clone(World& w, GameObject* original, const Vec3* pos, const Quat* rot, Transform* parent) {
  Json node = Serialize(*original);
  return Spawn(w, node, "copy of " + original->path(), pos, rot, parent, original->templateName);
}

static Json SerializeNode(const GameObject& g, const WriteContext& wc) {
  Json n = Json::object();
  n["name"] = g.name;
  // Tag, layer, active and enabled are written only when they differ from the default, since a
  // missing key leaves a new object's default alone.
  if (g.tag != "Untagged") n["tag"] = g.tag;
  if (g.layer) n["layer"] = g.layer;
  if (!g.activeSelf()) n["active"] = false;
  WriteContext w = wc;
  n["position"] = Codec<Vec3>::Write(g.transform().localPosition(), w);
  n["rotation"] = Codec<Quat>::Write(g.transform().localRotation(), w);
  n["scale"] = Codec<Vec3>::Write(g.transform().localScale(), w);
  Json comps = Json::array();
  for (auto& c : g.components()) {
    // The transform is already written as position, rotation and scale above, so listing it again
    // as a component would duplicate it.
    if (dynamic_cast<const Transform*>(c.get())) continue;
    Json cj = Json::object();
    cj["type"] = c->TypeName();
    if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
    Fields f = Fields::Writer(cj, w);
    c->Reflect(f);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) n["components"] = std::move(comps);
  Json kids = Json::array();
  for (auto& ch : g.children()) kids.push_back(SerializeNode(*ch, wc));
  if (!kids.empty()) n["children"] = std::move(kids);
  return n;
}

Json ContentDB::Serialize(const GameObject& root) {
  WriteContext wc;
  // References are written relative to this root, which is what lets Spawn bind them inside a
  // copy.
  wc.base = &root;
  return SerializeNode(root, wc);
}

// ------------------------------------------------------------------ short forms

GameObject* Instantiate(const TemplateRef& t, const Vec3& pos, const Quat& rot, Transform* parent) {
  // Gives null when the reference is empty or when no database or world is current. Content errors
  // during the build still throw.
  if (!t.ptr || !ContentDB::Current() || !World::Current()) return nullptr;
  return ContentDB::Current()->Instantiate(*World::Current(), *t.ptr, &pos, &rot, parent);
}
GameObject* Instantiate(const TemplateRef& t, Transform* parent) {
  if (!t.ptr || !ContentDB::Current() || !World::Current()) return nullptr;
  // Null position and rotation keep the placement written in the template, taken relative to
  // `parent`.
  return ContentDB::Current()->Instantiate(*World::Current(), *t.ptr, nullptr, nullptr, parent);
}
GameObject* Instantiate(GameObject* original, const Vec3& pos, const Quat& rot, Transform* parent) {
  if (!original || !ContentDB::Current() || !World::Current()) return nullptr;
  return ContentDB::Current()->Clone(*World::Current(), original, &pos, &rot, parent);
}
GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!original || !ContentDB::Current() || !World::Current()) return nullptr;
  // The copy keeps the original's local placement, so under a different parent it can end up
  // elsewhere in the world.
  return ContentDB::Current()->Clone(*World::Current(), original, nullptr, nullptr, parent);
}

}  // namespace tw
