/*
 * Creates components and assets from factories looked up by name. An unregistered name gives null,
 * and the name lists come out sorted because the maps are ordered.
 */
#include "engine/content/Registry.h"

namespace tw {

// Built on first use, so static initialisers in other source files can register safely.
TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry r;
  return r;
}

std::unique_ptr<Component> TypeRegistry::CreateComponent(const std::string& name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : it->second();
}

std::unique_ptr<Asset> TypeRegistry::CreateAsset(const std::string& name) const {
  auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : it->second();
}

std::vector<std::string> TypeRegistry::ComponentNames() const {
  std::vector<std::string> out;
  for (auto& [n, f] : components_) out.push_back(n);
  return out;
}

std::vector<std::string> TypeRegistry::AssetNames() const {
  std::vector<std::string> out;
  for (auto& [n, f] : assets_) out.push_back(n);
  return out;
}

}  // namespace tw
