/*
 * Keeps the menu's scene index and level number, and loads scenes by name. SceneLoad gets an index
 * from PickSceneIndex and looks its name up in BuildScenes; SaveSceneIndex advances both numbers
 * and stores them.
 */
#include "game/frame/Managers/LevelManager.h"

#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/SaveKeys.h"

namespace tw::game::Managers {

TW_REGISTER_COMPONENT(LevelManager);

// A name's position is its build index, so the order matters: 0 is Starter.
const std::vector<std::string>& LevelManager::BuildScenes() {
  static const std::vector<std::string> scenes = {"Starter", "MainScene"};
  return scenes;
}

void LevelManager::Reflect(Fields& f) {
  f.Method("SceneLoad", this, &LevelManager::SceneLoad);
  f.Method("SaveSceneIndex", this, &LevelManager::SaveSceneIndex);
}

int LevelManager::PickSceneIndex(int loadedScenes) {
  levelIndex_ = Prefs::GetInt(SaveKeys::Level(), 0);
  // The upper bound is at least 1, so the range is not empty even when loadedScenes is 0.
  if (levelIndex_ >= loadedScenes || levelIndex_ < 0) levelIndex_ = Random::Global().Range(0, std::max(1, loadedScenes));
  return levelIndex_;
}

void LevelManager::SceneLoad() {
  // One scene is loaded at a time here.
  const int index = PickSceneIndex(1);
  const auto& scenes = BuildScenes();
  if (index < 0 || index >= static_cast<int>(scenes.size())) {
    log::warn("menu: no scene with build index {}", index);
    return;
  }
  world().LoadScene(scenes[static_cast<size_t>(index)]);
}

void LevelManager::SaveSceneIndex() {
  levelIndex_ += 1;
  levelUiIndex_ += 1;
  Prefs::SetInt(SaveKeys::Level(), levelIndex_);
  Prefs::SetInt(SaveKeys::LevelUI(), levelUiIndex_);
}

}  // namespace tw::game::Managers
