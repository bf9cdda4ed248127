#pragma once
// The content database: data assets, templates and scenes read from data/.
//
//   data/assets/NAME.json     {"type": "PriceTable", ...fields}           one shared asset
//   data/templates/NAME.json  an object tree                             copied by Instantiate
//   data/scenes/NAME.json     {"objects": [object trees]}                 loaded by name
//   data/scenes/DIR/PART.json {"objects": [...]}  a scene part, placed by {"include": "DIR/PART.json"}
//
// Every problem is a ContentError naming the file, the JSON path and what was expected.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Asset.h"
#include "engine/content/Fields.h"
#include "engine/core/World.h"

namespace tw {

// Asked for a scene that does not exist; the message lists those that do.
class UnknownSceneError : public ContentError {
 public:
  using ContentError::ContentError;
};

struct Template {
  std::string name;
  std::string file;
  Json root;
};

class ContentDB : public ReferenceResolver {
 public:
  ContentDB();
  explicit ContentDB(std::filesystem::path dataDir);
  ~ContentDB() override;
  static ContentDB* Current() { return current_; }

  // Reads every asset and template under the data directory, validates them and builds each
  // template once to catch errors at start-up rather than in play.
  void Load();

  // Content given directly (tests, tools). Assets added this way are read and validated by
  // FinishAssets().
  void AddAsset(const std::string& name, const Json& j, const std::string& file = "");
  void FinishAssets();
  void AddTemplate(const std::string& name, const Json& j, const std::string& file = "");
  void AddScene(const std::string& name, const Json& j, const std::string& file = "");

  Asset* FindAsset(std::string_view name) override;
  const Template* FindTemplate(std::string_view name) override;
  template <class T> T* Get(std::string_view name) { return dynamic_cast<T*>(FindAsset(name)); }
  template <class T> std::vector<T*> All() const {
    std::vector<T*> out;
    for (auto& [n, a] : assets_)
      if (auto* t = dynamic_cast<T*>(a.get())) out.push_back(t);
    return out;
  }
  TemplateRef TemplateNamed(std::string_view name) { return TemplateRef{FindTemplate(name)}; }

  bool HasScene(const std::string& name) const { return scenes_.count(name) > 0; }
  std::vector<std::string> SceneNames() const;
  // Replaces the world's scene with the named one: builds, binds references, validates,
  // then runs Awake/OnEnable in scene order.
  void LoadScene(World& w, const std::string& name);
  // Makes World::LoadScene go through this database.
  void InstallSceneLoader(World& w);

  GameObject* Instantiate(World& w, const Template& t, const Vec3* pos, const Quat* rot, Transform* parent);
  GameObject* Clone(World& w, GameObject* original, const Vec3* pos, const Quat* rot, Transform* parent);

  // An object tree as JSON, in the content format (references inside it relative to it).
  static Json Serialize(const GameObject& root);

  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  struct Pending {
    std::string file;
    Json json;
  };
  std::unique_ptr<GameObject> BuildNode(const Json& node, ReadContext& ctx, int depth);
  // Builds an object list; {"include": "Folder/part.json"} entries are replaced by that part's
  // objects. `add` gets each object and, for one that came from a part, the part's file.
  void BuildList(const Json& list, ReadContext& ctx, int depth,
                 const std::function<void(std::unique_ptr<GameObject>, const std::string*)>& add);
  const Json& ReadPart(const std::string& rel, ReadContext& ctx);
  void ReadComponent(GameObject& g, const Json& cj, ReadContext& ctx);
  void ApplyOverrides(GameObject& root, const Json& node, ReadContext& ctx, int depth);
  void ResolveFixups(World* w, ReadContext& ctx);
  void ValidateTree(const GameObject& g, const std::string& file, std::vector<std::string>& errors);
  GameObject* Spawn(World& w, const Json& node, const std::string& file, const Vec3* pos, const Quat* rot,
                    Transform* parent, const std::string& templateName);

  static inline ContentDB* current_ = nullptr;
  ContentDB* previous_ = nullptr;
  std::filesystem::path dataDir_;
  std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
  std::map<std::string, Pending> pendingAssets_;
  std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
  std::map<std::string, Pending> scenes_;
  // While a scene builds: parts read so far, the files being included, and which objects a part
  // brought (so validation names the part's file).
  std::map<std::string, Json> parts_;
  std::vector<std::string> including_;
  std::map<const GameObject*, std::string> partFile_;
};

// Short forms for game code.
GameObject* Instantiate(const TemplateRef& t, const Vec3& pos, const Quat& rot, Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& t, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vec3& pos, const Quat& rot, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

// Reads a JSON file; a syntax error names the file, line and column.
Json ReadJsonFile(const std::filesystem::path& p);

}  // namespace tw
