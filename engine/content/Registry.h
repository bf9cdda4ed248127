/*
 * Maps names to factories, so content can ask for a component or asset by name and get a new
 * object it owns. The macros at the end fill the maps while a static bool is being initialised.
 * Creation later looks up the name and calls the stored factory.
 */
#pragma once
// Registry of component and asset types by the names content files use.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Asset.h"
#include "engine/core/Component.h"

namespace tw {

class TypeRegistry {
 public:
  using ComponentFactory = std::function<std::unique_ptr<Component>()>;
  using AssetFactory = std::function<std::unique_ptr<Asset>()>;

  static TypeRegistry& Get();

  // Registering a name again replaces its earlier factory. The result is always true; it gives the
  // macro a value to initialise its static from.
  template <class T> bool RegisterComponent(const char* name) {
    components_[name] = [] { return std::unique_ptr<Component>(new T()); };
    return true;
  }
  template <class T> bool RegisterAsset(const char* name) {
    assets_[name] = [] { return std::unique_ptr<Asset>(new T()); };
    return true;
  }
  std::unique_ptr<Component> CreateComponent(const std::string& name) const;
  std::unique_ptr<Asset> CreateAsset(const std::string& name) const;
  bool HasComponent(const std::string& name) const { return components_.count(name) > 0; }
  std::vector<std::string> ComponentNames() const;
  std::vector<std::string> AssetNames() const;

 private:
  std::map<std::string, ComponentFactory> components_;
  std::map<std::string, AssetFactory> assets_;
};

}  // namespace tw

// The second level lets __LINE__ expand before ## pastes it; pasted directly, every use would
// declare the same name.
#define TW_CONCAT_INNER(a, b) a##b
#define TW_CONCAT(a, b) TW_CONCAT_INNER(a, b)
// In the component's .cpp: makes the type known to content files by its class name.
#define TW_REGISTER_COMPONENT(Type) \
  static const bool TW_CONCAT(tw_registered_, __LINE__) = ::tw::TypeRegistry::Get().RegisterComponent<Type>(Type::kTypeName)
#define TW_REGISTER_ASSET(Type) \
  static const bool TW_CONCAT(tw_registered_, __LINE__) = ::tw::TypeRegistry::Get().RegisterAsset<Type>(Type::kTypeName)
