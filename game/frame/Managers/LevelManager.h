#pragma once
// The menu scene's index keeper: which scene (by build index) plays next, and the level number the
// menu shows. Saved as "Level" and "LevelUI".
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "game/frame/Singleton.h"

namespace tw::game::Managers {

class LevelManager : public Singleton<LevelManager> {
 public:
  static constexpr const char* kTypeName = "Managers.LevelManager";
  const char* TypeName() const override { return kTypeName; }

  // Scenes by build index.
  static const std::vector<std::string>& BuildScenes();

  int LevelIndex() const { return levelIndex_; }
  void SetLevelIndex(int v) { levelIndex_ = v; }
  int LevelUiIndex() const { return levelUiIndex_; }
  void SetLevelUiIndex(int v) { levelUiIndex_ = v; }

  void Reflect(Fields& f) override;

  // Loads the saved scene index, or a random loaded one when it is out of range.
  void SceneLoad();
  void SaveSceneIndex();
  // The build index SceneLoad picks with `loadedScenes` scenes loaded.
  int PickSceneIndex(int loadedScenes);

 private:
  int levelIndex_ = 0;
  int levelUiIndex_ = 0;
};

}  // namespace tw::game::Managers
