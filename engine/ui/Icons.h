#pragma once
// The icon atlas: sprites drawn from simple coloured shapes at start-up (no image files) and looked
// up by name. The engine brings the joystick ("joystick_base", "joystick_knob") and a few plain
// white shapes ("white", "circle", "ring", "rounded") as tintable backgrounds, fills and rings; a
// game registers its own icons (a coin, a key, ...) before the first frame:
//
//   IconAtlas::Get().Register({"key", true, [](IconPainter& p) { p.Circle(0.3f, 0.5f, 0.2f, c); }});
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace tw {

class IconPainter;

class IconAtlas {
 public:
  struct Recipe {
    const char* name;  // a static string
    bool outline;      // a dark rim so the icon reads on any background
    void (*draw)(IconPainter&);
  };
  static constexpr int kCell = 64;
  static constexpr int kColumns = 8;

  static IconAtlas& Get();

  // Adds a sprite; a recipe of a name already known replaces the earlier one.
  void Register(const Recipe& recipe);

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
  std::vector<Recipe> recipes_;
  std::map<std::string, int, std::less<>> index_;
  UIImage image_;
  bool drawn_ = false;
};

}  // namespace tw
