#pragma once
// The icon atlas: every resource, tool and upgrade icon plus the HUD symbols, drawn from simple
// coloured shapes at start-up (no image files). Sprites are looked up by name; the names of the
// game's resources, tools and upgrades are their enumeration member names ("wood", "axe",
// "playerPack", ...). A few plain white shapes ("white", "circle", "ring", "rounded") serve as
// tintable backgrounds, fills and rings.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace tw {

class IconAtlas {
 public:
  static constexpr int kCell = 64;
  static constexpr int kColumns = 8;

  static IconAtlas& Get();

  // The atlas pixels; drawn on first call.
  const UIImage& image();
  // Texture rectangle (u0, v0, u1, v1; v0 is the top row) of a sprite; false if unknown.
  // Needs no pixels, so layout and tests never pay for drawing.
  bool Find(std::string_view name, Vec4& uv) const;
  bool Has(std::string_view name) const;
  const std::vector<std::string>& names() const { return names_; }
  // The pixels of one sprite (row-major RGBA8), for tests and tools.
  std::vector<uint8_t> Pixels(std::string_view name);

 private:
  IconAtlas();
  int IndexOf(std::string_view name) const;
  void Draw();

  std::vector<std::string> names_;
  std::map<std::string, int, std::less<>> index_;
  UIImage image_;
  bool drawn_ = false;
};

}  // namespace tw
