#pragma once
// One HUD counter row: the resource, its number and its icon (the icon's object is the row).
#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct StoneTypesForText {
  StoneType stoneType = StoneType::not_;
  ObjectRef<Text> counterText;
  Vec3 position{0, 0, 0};  // where the icon was at start
  ObjectRef<Image> coinImage;
  int id = 0;
  ObjectRef<Slider> slider;
  int dropCount = 0;

  StoneTypesForText() = default;
  StoneTypesForText(StoneType type, Text* counter, Vec3 pos, Image* image, int id, Slider* s, int drop)
      : stoneType(type), counterText(counter), position(pos), coinImage(image), id(id), slider(s), dropCount(drop) {}

  void Reflect(Fields& f) {
    f("stoneType", stoneType)("counterText", counterText)("position", position)("coinImage", coinImage);
    f("id", id)("slider", slider)("dropCount", dropCount);
  }
};

}  // namespace tw::game
