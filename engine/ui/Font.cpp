/*
 * Bakes code points 32 to 255 of a TrueType file into one atlas and lays out UTF-8 text from the
 * result. The constructor does the baking and stores metrics divided by the bake size, so the
 * layout methods get pixels by multiplying with the wanted size. Lines() splits text into byte
 * ranges with widths, Measure() combines those, and LineQuads() turns one range into textured
 * rectangles. Measuring and drawing share the same decoder and glyph table, so their widths agree.
 */
#include "engine/ui/Font.h"

#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace tw {

namespace {
constexpr uint32_t kFirst = 32;
constexpr uint32_t kCount = 256 - kFirst;
constexpr float kFallbackAdvance = 0.55f;  // per unit of size, when there is no font
}  // namespace

Font& Font::Default() {
  static Font f(kDefaultPath);
  return f;
}

Font::Font(const std::string& ttfPath, float bakePixels) : bake_(bakePixels) {
  glyphs_.resize(256);
  std::ifstream in(ttfPath, std::ios::binary);
  // The font info keeps pointing into this buffer, so it has to outlive the last stbtt call below.
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    log::error("UI font '{}' cannot be read: texts will not be drawn (install fonts-dejavu-core)", ttfPath);
    return;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  float scale = stbtt_ScaleForPixelHeight(&info, bake_);
  ascent_ = static_cast<float>(ascent) * scale / bake_;
  // descent is negative below the baseline, so subtracting it adds height: 0.9, -0.2 and a gap of
  // 0 per unit give 1.1.
  lineHeight_ = static_cast<float>(ascent - descent + gap) * scale / bake_;

  std::vector<stbtt_packedchar> packed(kCount);
  // Tries the smallest atlas first; if the range does not fit whole, it is packed again from
  // scratch at twice the side.
  for (int side : {512, 1024, 2048}) {
    std::vector<unsigned char> alpha(static_cast<size_t>(side) * side);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 2, nullptr)) break;
    int done = stbtt_PackFontRange(&pc, ttf.data(), 0, bake_, kFirst, kCount, packed.data());
    stbtt_PackEnd(&pc);
    if (!done) continue;
    atlas_.width = atlas_.height = side;
    atlas_.rgba.assign(alpha.size() * 4, 255);
    for (size_t i = 0; i < alpha.size(); ++i) atlas_.rgba[i * 4 + 3] = alpha[i];
    for (uint32_t i = 0; i < kCount; ++i) {
      const auto& p = packed[i];
      Glyph& g = glyphs_[kFirst + i];
      g.x0 = p.x0, g.y0 = p.y0, g.x1 = p.x1, g.y1 = p.y1;
      g.xoff = p.xoff / bake_, g.yoff = p.yoff / bake_, g.xoff2 = p.xoff2 / bake_, g.yoff2 = p.yoff2 / bake_;
      g.advance = p.xadvance / bake_;
      // The packer can fill a box for code points the font lacks, so presence is asked separately.
      // Space counts as present regardless.
      g.present = stbtt_FindGlyphIndex(&info, static_cast<int>(kFirst + i)) != 0 || kFirst + i == ' ';
    }
    ok_ = true;
    return;
  }
  log::error("UI font '{}': glyphs do not fit an atlas", ttfPath);
}

Font::~Font() = default;

// Needs i < s.size() and moves i by at least one byte, so the loops built on it end even on broken
// input. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (b < 0x80) {
    ++i;
    return b;
  }
  if ((b & 0xE0) == 0xC0 && cont(1)) {
    uint32_t cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
    i += 2;
    return cp;
  }
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    uint32_t cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                  (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
    i += 3;
    return cp;
  }
  if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    i += 4;
    return '?';  // beyond the baked range anyway
  }
  ++i;
  return b;
}

const Font::Glyph* Font::Find(uint32_t cp) const {
  if (cp == '\t') cp = ' ';
  // Control codes, code points past Latin-1 and glyphs the font lacks become '?', so callers need
  // no null check.
  if (cp < kFirst || cp >= 256 || !glyphs_[cp].present) cp = '?';
  return &glyphs_[cp];
}

float Font::Advance(uint32_t cp, float size) const {
  if (cp == '\n') return 0;
  if (!ok_) return kFallbackAdvance * size;
  return Find(cp)->advance * size;
}

std::vector<Font::Line> Font::Lines(std::string_view text, float size, float wrapWidth) const {
  std::vector<Line> lines;
  Line cur;
  // The last space seen on this line: where a wrap breaks, and the width before it.
  size_t spaceAt = std::string_view::npos;
  float widthBeforeSpace = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t at = i;
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      cur.end = at;
      lines.push_back(cur);
      cur = Line{i, i, 0};
      spaceAt = std::string_view::npos;
      continue;
    }
    float adv = Advance(cp, size);
    if (cp == ' ') {
      spaceAt = at;
      widthBeforeSpace = cur.width;
    } else if (wrapWidth > 0 && cur.width + adv > wrapWidth + 1e-3f && at > cur.begin) {
      if (spaceAt != std::string_view::npos) {
        // Break at the last space; the word in progress moves to the next line.
        Line done{cur.begin, spaceAt, widthBeforeSpace};
        lines.push_back(done);
        size_t start = spaceAt + 1;
        cur = Line{start, start, 0};
        // The moved word was measured as part of the old line, so its width is summed afresh,
        // without the current character. With advances of 10 and a wrap width of 45, "ab cd"
        // overflows at 'd': the first line ends at byte 2 with width 20, and the next starts at
        // byte 3 with width 10 before 'd' is added.
        for (size_t k = start; k < at;) cur.width += Advance(NextCodepoint(text, k), size);
      } else {
        cur.end = at;
        lines.push_back(cur);
        cur = Line{at, at, 0};
      }
      spaceAt = std::string_view::npos;
    }
    cur.width += adv;
    cur.end = i;
  }
  // Also reached for empty text, so the result has at least one line; a final '\n' leaves an empty
  // last line.
  cur.end = text.size();
  lines.push_back(cur);
  // Trailing spaces do not count towards a line's width (they would shift centred text).
  for (auto& l : lines)
    while (l.end > l.begin && text[l.end - 1] == ' ') {
      --l.end;
      l.width -= Advance(' ', size);
    }
  return lines;
}

Vec2 Font::Measure(std::string_view text, float size, float wrapWidth) const {
  auto lines = Lines(text, size, wrapWidth);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  return {w, LineHeight(size) * static_cast<float>(lines.size())};
}

void Font::LineQuads(std::string_view line, float size, float x, float baseline, std::vector<Quad>& out) const {
  if (!ok_) return;
  float iw = 1.0f / static_cast<float>(atlas_.width), ih = 1.0f / static_cast<float>(atlas_.height);
  size_t i = 0;
  while (i < line.size()) {
    uint32_t cp = NextCodepoint(line, i);
    if (cp == '\n') continue;
    const Glyph* g = Find(cp);
    if (g->x1 > g->x0 && cp != ' ') {
      out.push_back({x + g->xoff * size, baseline + g->yoff * size, x + g->xoff2 * size, baseline + g->yoff2 * size,
                     g->x0 * iw, g->y0 * ih, g->x1 * iw, g->y1 * ih});
    }
    x += g->advance * size;
  }
}

}  // namespace tw
