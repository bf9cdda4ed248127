#pragma once
// One entry of the sound manager's list: which clip a sound plays.
#include <string>

#include "engine/content/Fields.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct SoundData {
  SoundType soundType = SoundType::not_;
  std::string audioSource;  // clip name in the clip library
  void Reflect(Fields& f) { f("soundType", soundType)("audioSource", audioSource); }
};

}  // namespace tw::game
