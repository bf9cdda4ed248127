#pragma once
// Data assets: shared balance tables and records, loaded once from data/assets and shared by
// pointer for the whole run.
#include <string>
#include <vector>

#include "engine/content/Fields.h"

namespace tw {

// Collected problems of authored content; each names where it is and what was expected.
class ContentIssues {
 public:
  explicit ContentIssues(std::string file) : file_(std::move(file)) {}
  void Error(const std::string& jsonPath, const std::string& message) {
    errors_.push_back(file_ + ": " + jsonPath + ": " + message);
  }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::vector<std::string> errors_;
};

class Asset {
 public:
  virtual ~Asset() = default;
  std::string name;
  std::string file;
  virtual const char* TypeName() const = 0;
  virtual void Reflect(Fields&) {}
  // Invariants of authored data, checked after everything is loaded.
  virtual void Validate(ContentIssues&) const {}
  // Runs once after all assets are loaded and validated (build lookups, caches).
  virtual void OnLoaded() {}
};

}  // namespace tw

#define TW_ASSET(Type)                                          \
 public:                                                        \
  static constexpr const char* kTypeName = #Type;              \
  const char* TypeName() const override { return kTypeName; } \
                                                                \
 private:
