/*
 * Keeps a table of named drawing recipes and paints them into a square atlas on demand. Register()
 * gives a name its index and sizes the atlas from the count, and Find() works out texture
 * coordinates from those two alone. Pixels are made when image() or Pixels() is called after a
 * registration; until then the buffer may lag behind the stated width and height.
 */
#include "engine/ui/Icons.h"

#include "engine/ui/IconPainter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {

namespace {

// WriteTo() places cells by N and Find() by kCell, so the two must agree.
static_assert(IconPainter::N == IconAtlas::kCell);
const Color kWhite = Color::White();
const Color kInk = IconHex(0x2a1e16);

// The engine's own sprites: the joystick and plain shapes to tint.
const IconAtlas::Recipe kBuiltIn[] = {
    {"joystick_base", false,
     [](IconPainter& p) {
       p.Circle(0.5f, 0.5f, 0.48f, Color(0, 0, 0, 0.25f));
       p.Ring(0.5f, 0.5f, 0.42f, 0.48f, Color(1, 1, 1, 0.7f));
     }},
    {"joystick_knob", false,
     [](IconPainter& p) {
       p.Circle(0.5f, 0.5f, 0.46f, Color(0.85f, 0.85f, 0.88f, 1));
       p.Circle(0.46f, 0.44f, 0.38f, kWhite);
     }},
    // ----- plain shapes to tint
    {"white", false, [](IconPainter& p) { p.Rect(0, 0, 1, 1, kWhite); }},
    {"circle", false, [](IconPainter& p) { p.Circle(0.5f, 0.5f, 0.49f, kWhite); }},
    {"ring", false, [](IconPainter& p) { p.Ring(0.5f, 0.5f, 0.36f, 0.49f, kWhite); }},
    {"rounded", false, [](IconPainter& p) { p.RoundRect(0, 0, 1, 1, 0.25f, kWhite); }},
};

}  // namespace

IconAtlas& IconAtlas::Get() {
  static IconAtlas a;
  return a;
}

IconAtlas::IconAtlas() {
  for (const Recipe& r : kBuiltIn) Register(r);
}

void IconAtlas::Register(const Recipe& r) {
  if (auto it = index_.find(r.name); it != index_.end()) {
    recipes_[static_cast<size_t>(it->second)] = r;  // a later recipe of a name replaces it
  } else {
    // The count is read before the name is pushed, which makes it the new entry's index in both
    // vectors.
    index_[r.name] = static_cast<int>(names_.size());
    names_.push_back(r.name);
    recipes_.push_back(r);
  }
  int rows = (static_cast<int>(names_.size()) + kColumns - 1) / kColumns;
  // Eight columns of 64 give a side of 512, which lasts for 64 sprites. The 65th needs a ninth
  // row, 576 pixels, so the side doubles to 1024 and rectangles from an earlier Find() no longer
  // fit.
  int side = 1;
  while (side < std::max(kColumns * kCell, rows * kCell)) side *= 2;
  image_.width = side;
  image_.height = side;
  drawn_ = false;
}

int IconAtlas::IndexOf(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

bool IconAtlas::Has(std::string_view name) const { return IndexOf(name) >= 0; }

bool IconAtlas::Find(std::string_view name, Vec4& uv) const {
  int i = IndexOf(name);
  if (i < 0) return false;
  // Index 10 is column 2, row 1, so its cell starts at (128, 64).
  float cx = static_cast<float>(i % kColumns * kCell), cy = static_cast<float>(i / kColumns * kCell);
  float w = static_cast<float>(image_.width), h = static_cast<float>(image_.height);
  // Half a texel in, so filtering never reads the neighbouring icon.
  uv = {(cx + 0.5f) / w, (cy + 0.5f) / h, (cx + kCell - 0.5f) / w, (cy + kCell - 0.5f) / h};
  return true;
}

void IconAtlas::Draw() {
  image_.rgba.assign(static_cast<size_t>(image_.width) * image_.height * 4, 0);
  for (size_t i = 0; i < names_.size(); ++i) {
    IconPainter p;
    recipes_[i].draw(p);
    // Must follow draw(), because the rim is made from the alpha already in the cell.
    if (recipes_[i].outline) p.Outline(2.0f, Color(kInk.r, kInk.g, kInk.b, 0.9f));
    p.WriteTo(image_, static_cast<int>(i) % kColumns, static_cast<int>(i) / kColumns);
  }
  ++image_.version;
  drawn_ = true;
}

const UIImage& IconAtlas::image() {
  if (!drawn_) Draw();
  return image_;
}

std::vector<uint8_t> IconAtlas::Pixels(std::string_view name) {
  std::vector<uint8_t> out;
  int i = IndexOf(name);
  if (i < 0) return out;
  const UIImage& img = image();
  int cx = i % kColumns * kCell, cy = i / kColumns * kCell;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      for (int k = 0; k < 4; ++k) out.push_back(img.rgba[(static_cast<size_t>(cy + y) * img.width + cx + x) * 4 + k]);
  return out;
}

}  // namespace tw
