#pragma once
// The UI font: DejaVu Sans baked once into an atlas (printable ASCII and Latin-1), laid out at
// any size by scaling the baked glyphs. Without the font file, text still measures (with a
// fixed advance) and draws nothing: a missing font is logged, never fatal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace tw {

class Font {
 public:
  // One line of laid-out text: [begin, end) byte range of the source and its width.
  struct Line {
    size_t begin = 0, end = 0;
    float width = 0;
  };
  // A glyph quad in text space: x right, y down from the top of the first line.
  struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
  };

  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The shared UI font, loaded on first use.
  static Font& Default();

  explicit Font(const std::string& ttfPath, float bakePixels = 64);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool ok() const { return ok_; }
  const UIImage& atlas() const { return atlas_; }

  float LineHeight(float size) const { return lineHeight_ * size; }
  float Ascent(float size) const { return ascent_ * size; }
  float Advance(uint32_t codepoint, float size) const;
  // Breaks text into lines: at '\n' always, and at spaces (or inside a long word) when a
  // line would be wider than wrapWidth (0: no wrapping).
  std::vector<Line> Lines(std::string_view text, float size, float wrapWidth) const;
  // Width of the widest line and height of all lines.
  Vec2 Measure(std::string_view text, float size, float wrapWidth = 0) const;
  // Quads of one line starting at pen (x, baseline y), text space y down.
  void LineQuads(std::string_view line, float size, float x, float baseline, std::vector<Quad>& out) const;

  // Next code point of UTF-8 text (invalid bytes read as Latin-1).
  static uint32_t NextCodepoint(std::string_view s, size_t& i);

 private:
  struct Glyph {
    uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0, advance = 0;
    bool present = false;
  };
  const Glyph* Find(uint32_t cp) const;

  bool ok_ = false;
  float bake_ = 64;
  // Metrics per unit of font size.
  float lineHeight_ = 1.2f, ascent_ = 0.95f;
  std::vector<Glyph> glyphs_;  // code points 0..255
  UIImage atlas_;
};

}  // namespace tw
