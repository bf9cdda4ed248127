#pragma once
// One tutorial step; its member name is the step's saved flag.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Transform.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct TutorialData {
  TutorialType playerPrefKey = TutorialType::not_;
  ObjectRef<Transform> cameraLookTransform;  // may be empty
  std::string text;
  bool statue = false;  // shown
  void Reflect(Fields& f) {
    f("playerPrefKey", playerPrefKey)("cameraLookTransform", cameraLookTransform)("text", text)("statue", statue);
  }
};

}  // namespace tw::game
