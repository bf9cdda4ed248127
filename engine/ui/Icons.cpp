#include "engine/ui/Icons.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {

namespace {

constexpr int N = IconAtlas::kCell;
constexpr float kPi = 3.14159265f;

struct Pt {
  float x, y;
};

Color Hex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Draws shapes into one cell, in unit coordinates (x right, y down, 0..1), anti-aliased by 4x4
// supersampling. Colours are kept premultiplied until the cell is written out.
class Painter {
 public:
  Painter() { px_.fill(0); }

  // Fills where `inside` holds. A pixel whose corners and centre agree is taken as wholly in or
  // out; only edge pixels pay for 4x4 samples.
  template <class F> void Shape(float x0, float y0, float x1, float y1, Color c, F&& inside) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 * N)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 * N)) - 1);
    int ix1 = std::min(N - 1, static_cast<int>(std::ceil(x1 * N)) + 1);
    int iy1 = std::min(N - 1, static_cast<int>(std::ceil(y1 * N)) + 1);
    constexpr float u = 1.0f / N;
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        float fx = static_cast<float>(x) * u, fy = static_cast<float>(y) * u;
        int quick = inside(fx, fy) + inside(fx + u, fy) + inside(fx, fy + u) + inside(fx + u, fy + u) +
                    inside(fx + u / 2, fy + u / 2);
        int hits = quick == 5 ? 16 : 0;
        if (quick > 0 && quick < 5)
          for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
              if (inside(fx + (static_cast<float>(sx) + 0.5f) * u / 4, fy + (static_cast<float>(sy) + 0.5f) * u / 4))
                ++hits;
        if (!hits) continue;
        float a = c.a * static_cast<float>(hits) / 16.0f;
        float* p = &px_[static_cast<size_t>(y * N + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
      }
  }

  void Circle(float cx, float cy, float r, Color c) {
    Shape(cx - r, cy - r, cx + r, cy + r, c,
          [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }
  void Ellipse(float cx, float cy, float rx, float ry, Color c) {
    Shape(cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float x, float y) {
      float dx = (x - cx) / rx, dy = (y - cy) / ry;
      return dx * dx + dy * dy <= 1;
    });
  }
  void Ring(float cx, float cy, float r0, float r1, Color c) {
    Shape(cx - r1, cy - r1, cx + r1, cy + r1, c, [=](float x, float y) {
      float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      return d <= r1 * r1 && d >= r0 * r0;
    });
  }
  void Rect(float x0, float y0, float x1, float y1, Color c) {
    Shape(x0, y0, x1, y1, c, [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
  }
  void RoundRect(float x0, float y0, float x1, float y1, float r, Color c) {
    Shape(x0, y0, x1, y1, c, [=](float x, float y) {
      if (x < x0 || x > x1 || y < y0 || y > y1) return false;
      float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    });
  }
  // Even-odd filled polygon.
  void Poly(std::vector<Pt> pts, Color c) {
    float x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    for (auto& p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    Shape(x0, y0, x1, y1, c, [pts = std::move(pts)](float x, float y) {
      bool in = false;
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Pt &a = pts[i], &b = pts[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
      }
      return in;
    });
  }
  // A thick segment with round ends.
  void Line(float ax, float ay, float bx, float by, float w, Color c) {
    float r = w / 2;
    Shape(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r, c,
          [=](float x, float y) {
            float dx = bx - ax, dy = by - ay;
            float len2 = dx * dx + dy * dy;
            float t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f) : 0;
            float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
            return ex * ex + ey * ey <= r * r;
          });
  }
  // A rectangle of the given length and width centred on (cx, cy), turned by deg.
  void Bar(float cx, float cy, float len, float w, float deg, Color c) {
    float a = deg * kPi / 180, ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
    float l = len / 2, h = w / 2;
    Poly({{cx - ux * l - vx * h, cy - uy * l - vy * h},
          {cx + ux * l - vx * h, cy + uy * l - vy * h},
          {cx + ux * l + vx * h, cy + uy * l + vy * h},
          {cx - ux * l + vx * h, cy - uy * l + vy * h}},
         c);
  }
  // Pie slice from angle a0 to a1 (degrees, 0 = right, clockwise on screen).
  void Pie(float cx, float cy, float r, float a0, float a1, Color c) {
    std::vector<Pt> pts{{cx, cy}};
    for (int i = 0; i <= 24; ++i) {
      float a = (a0 + (a1 - a0) * static_cast<float>(i) / 24) * kPi / 180;
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    Poly(std::move(pts), c);
  }

  // A dark rim under everything drawn so far, so icons read on any background.
  void Outline(float radiusPx, Color c) {
    int r = static_cast<int>(std::ceil(radiusPx));
    std::vector<float> kernel;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        kernel.push_back(std::clamp(radiusPx + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f));
    std::array<float, N * N> alpha{};
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        if (px_[static_cast<size_t>(y * N + x) * 4 + 3] >= 0.999f) continue;  // covered: no rim shows
        float m = 0;
        const float* k = kernel.data();
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx, ++k) {
            int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= N || sy >= N) continue;
            m = std::max(m, px_[static_cast<size_t>(sy * N + sx) * 4 + 3] * *k);
          }
        alpha[static_cast<size_t>(y * N + x)] = m * c.a;
      }
    for (int i = 0; i < N * N; ++i) {
      float* p = &px_[static_cast<size_t>(i) * 4];
      float under = alpha[static_cast<size_t>(i)] * (1 - p[3]);
      p[0] += c.r * under;
      p[1] += c.g * under;
      p[2] += c.b * under;
      p[3] += under;
    }
  }

  void WriteTo(UIImage& img, int cellX, int cellY) const {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const float* p = &px_[static_cast<size_t>(y * N + x) * 4];
        uint8_t* o = &img.rgba[(static_cast<size_t>(cellY * N + y) * img.width + cellX * N + x) * 4];
        float a = std::clamp(p[3], 0.0f, 1.0f);
        for (int k = 0; k < 3; ++k)
          o[k] = static_cast<uint8_t>(std::lround(std::clamp(a > 0 ? p[k] / a : 1.0f, 0.0f, 1.0f) * 255));
        o[3] = static_cast<uint8_t>(std::lround(a * 255));
      }
  }

 private:
  std::array<float, N * N * 4> px_;
};

const Color kInk = Hex(0x2a1e16);
const Color kWood = Hex(0xa0652d), kWoodLight = Hex(0xe0b070), kWoodDark = Hex(0x6b3f1a);
const Color kStone = Hex(0x8c8f96), kStoneLight = Hex(0xc4c7cc), kStoneDark = Hex(0x5d6066);
const Color kSteel = Hex(0xb8c4d0), kSteelDark = Hex(0x76828e);
const Color kGold = Hex(0xf4c430), kGoldLight = Hex(0xffe680), kGoldDark = Hex(0xc08a10);
const Color kGreen = Hex(0x3fae49), kRed = Hex(0xd83a34), kWhite = Color::White(), kSkin = Hex(0xf2c29b);

// ----- building blocks shared by several icons

void Log(Painter& p, float cx, float cy, float s, Color bark, Color cut) {
  p.RoundRect(cx - 0.36f * s, cy - 0.17f * s, cx + 0.30f * s, cy + 0.17f * s, 0.08f * s, bark);
  p.Line(cx - 0.28f * s, cy - 0.05f * s, cx + 0.15f * s, cy - 0.05f * s, 0.03f * s, Shade(bark, 0.75f));
  p.Line(cx - 0.20f * s, cy + 0.07f * s, cx + 0.20f * s, cy + 0.07f * s, 0.03f * s, Shade(bark, 0.75f));
  p.Ellipse(cx + 0.30f * s, cy, 0.11f * s, 0.17f * s, cut);
  p.Ellipse(cx + 0.30f * s, cy, 0.06f * s, 0.10f * s, Shade(cut, 0.8f));
  p.Ellipse(cx + 0.30f * s, cy, 0.025f * s, 0.04f * s, Shade(cut, 0.65f));
}

void Coin(Painter& p, float cx, float cy, float r) {
  p.Circle(cx, cy, r, kGoldDark);
  p.Circle(cx - r * 0.06f, cy - r * 0.06f, r * 0.9f, kGold);
  p.Ring(cx - r * 0.06f, cy - r * 0.06f, r * 0.62f, r * 0.72f, kGoldDark);
  p.Bar(cx - r * 0.06f, cy - r * 0.06f, r * 0.7f, r * 0.2f, 90, kGoldLight);
}

void Gem(Painter& p, float cx, float cy, float w, float h, Color c) {
  p.Poly({{cx - w / 2, cy - h * 0.2f}, {cx - w * 0.25f, cy - h / 2}, {cx + w * 0.25f, cy - h / 2},
          {cx + w / 2, cy - h * 0.2f}, {cx, cy + h / 2}},
         c);
  p.Poly({{cx - w * 0.25f, cy - h / 2}, {cx + w * 0.25f, cy - h / 2}, {cx + w * 0.12f, cy - h * 0.2f},
          {cx - w * 0.12f, cy - h * 0.2f}},
         Shade(c, 1.35f));
  p.Poly({{cx - w * 0.12f, cy - h * 0.2f}, {cx + w * 0.12f, cy - h * 0.2f}, {cx, cy + h / 2}}, Shade(c, 1.15f));
  p.Poly({{cx - w / 2, cy - h * 0.2f}, {cx - w * 0.12f, cy - h * 0.2f}, {cx, cy + h / 2}}, Shade(c, 0.8f));
}

void Axe(Painter& p, float s, float ox, float oy, Color blade) {
  auto X = [&](float v) { return ox + v * s; };
  auto Y = [&](float v) { return oy + v * s; };
  p.Line(X(0.25f), Y(0.85f), X(0.70f), Y(0.18f), 0.09f * s, kWood);
  p.Poly({{X(0.52f), Y(0.20f)}, {X(0.66f), Y(0.32f)}, {X(0.80f), Y(0.50f)}, {X(0.92f), Y(0.30f)}, {X(0.84f), Y(0.10f)},
          {X(0.66f), Y(0.06f)}},
         blade);
  p.Line(X(0.70f), Y(0.11f), X(0.86f), Y(0.44f), 0.035f * s, Shade(blade, 1.25f));
}

void Pick(Painter& p, float s, float ox, float oy, Color head) {
  auto X = [&](float v) { return ox + v * s; };
  auto Y = [&](float v) { return oy + v * s; };
  p.Line(X(0.22f), Y(0.88f), X(0.62f), Y(0.26f), 0.09f * s, kWood);
  p.Poly({{X(0.16f), Y(0.24f)}, {X(0.40f), Y(0.10f)}, {X(0.62f), Y(0.14f)}, {X(0.84f), Y(0.30f)}, {X(0.92f), Y(0.52f)},
          {X(0.74f), Y(0.34f)}, {X(0.56f), Y(0.26f)}, {X(0.36f), Y(0.20f)}},
         head);
  p.Circle(X(0.60f), Y(0.22f), 0.06f * s, Shade(head, 0.8f));
}

void UpBadge(Painter& p) {
  p.Circle(0.76f, 0.76f, 0.2f, kGreen);
  p.Poly({{0.76f, 0.62f}, {0.88f, 0.78f}, {0.80f, 0.78f}, {0.80f, 0.90f}, {0.72f, 0.90f}, {0.72f, 0.78f}, {0.64f, 0.78f}},
         kWhite);
}

void Person(Painter& p, Color shirt, Color hat, bool helmet) {
  p.RoundRect(0.24f, 0.56f, 0.76f, 0.94f, 0.16f, shirt);
  p.Circle(0.5f, 0.40f, 0.18f, kSkin);
  p.Circle(0.44f, 0.40f, 0.025f, kInk);
  p.Circle(0.56f, 0.40f, 0.025f, kInk);
  if (helmet) {
    p.Pie(0.5f, 0.32f, 0.2f, 180, 360, hat);
    p.Rect(0.28f, 0.30f, 0.72f, 0.34f, Shade(hat, 0.8f));
    p.Circle(0.5f, 0.20f, 0.04f, kGoldLight);
  } else {
    p.Ellipse(0.5f, 0.28f, 0.30f, 0.06f, hat);
    p.RoundRect(0.36f, 0.10f, 0.64f, 0.28f, 0.06f, hat);
  }
}

void House(Painter& p, Color wall) {
  p.Poly({{0.10f, 0.46f}, {0.5f, 0.12f}, {0.90f, 0.46f}}, kRed);
  p.Rect(0.18f, 0.44f, 0.82f, 0.88f, wall);
  p.Rect(0.42f, 0.62f, 0.58f, 0.88f, kWoodDark);
}

// Two curved arrows chasing each other: an exchange.
void Cycle(Painter& p, Color c) {
  auto at = [](float deg, float r) {
    float a = deg * kPi / 180;
    return Pt{0.5f + r * std::cos(a), 0.5f + r * std::sin(a)};
  };
  for (float start : {200.0f, 20.0f}) {
    for (int i = 0; i < 12; ++i) {
      Pt a = at(start + 11.0f * i, 0.36f), b = at(start + 11.0f * (i + 1), 0.36f);
      p.Line(a.x, a.y, b.x, b.y, 0.09f, c);
    }
    float end = start + 132;
    Pt tip = at(end + 14, 0.36f), in = at(end, 0.24f), out = at(end, 0.48f);
    p.Poly({tip, in, out}, c);
  }
}

void ArrowShape(Painter& p, float s, float ox, float oy) {
  auto X = [&](float v) { return ox + v * s; };
  auto Y = [&](float v) { return oy + v * s; };
  p.Line(X(0.18f), Y(0.82f), X(0.74f), Y(0.26f), 0.06f * s, kWood);
  p.Poly({{X(0.88f), Y(0.12f)}, {X(0.62f), Y(0.22f)}, {X(0.78f), Y(0.38f)}}, kSteelDark);
  p.Poly({{X(0.12f), Y(0.72f)}, {X(0.24f), Y(0.70f)}, {X(0.30f), Y(0.76f)}, {X(0.20f), Y(0.92f)}}, kRed);
  p.Poly({{X(0.28f), Y(0.88f)}, {X(0.30f), Y(0.76f)}, {X(0.24f), Y(0.70f)}, {X(0.08f), Y(0.80f)}}, Shade(kRed, 0.8f));
}

struct Recipe {
  const char* name;
  bool outline;
  void (*draw)(Painter&);
};

const Recipe kRecipes[] = {
    // ----- resources
    {"wood", true, [](Painter& p) { Log(p, 0.48f, 0.5f, 1.2f, kWood, kWoodLight); }},
    {"stone", true,
     [](Painter& p) {
       p.Poly({{0.12f, 0.70f}, {0.22f, 0.38f}, {0.44f, 0.22f}, {0.70f, 0.26f}, {0.88f, 0.50f}, {0.84f, 0.78f},
               {0.50f, 0.86f}},
              kStone);
       p.Poly({{0.26f, 0.42f}, {0.44f, 0.28f}, {0.64f, 0.32f}, {0.50f, 0.46f}}, kStoneLight);
       p.Poly({{0.56f, 0.84f}, {0.84f, 0.76f}, {0.86f, 0.54f}, {0.70f, 0.66f}}, kStoneDark);
     }},
    {"metal", true,
     [](Painter& p) {
       p.Poly({{0.10f, 0.74f}, {0.26f, 0.40f}, {0.74f, 0.40f}, {0.90f, 0.74f}}, kSteelDark);
       p.Poly({{0.26f, 0.40f}, {0.74f, 0.40f}, {0.66f, 0.28f}, {0.34f, 0.28f}}, kSteel);
       p.Poly({{0.18f, 0.70f}, {0.30f, 0.44f}, {0.70f, 0.44f}, {0.82f, 0.70f}}, Shade(kSteel, 0.9f));
       p.Line(0.34f, 0.52f, 0.52f, 0.52f, 0.04f, kWhite);
     }},
    {"gold", true, [](Painter& p) { Coin(p, 0.5f, 0.5f, 0.38f); }},
    {"woodblock", true,
     [](Painter& p) {
       p.Poly({{0.14f, 0.36f}, {0.50f, 0.18f}, {0.86f, 0.36f}, {0.50f, 0.54f}}, kWoodLight);
       p.Poly({{0.14f, 0.36f}, {0.50f, 0.54f}, {0.50f, 0.88f}, {0.14f, 0.70f}}, kWood);
       p.Poly({{0.86f, 0.36f}, {0.50f, 0.54f}, {0.50f, 0.88f}, {0.86f, 0.70f}}, kWoodDark);
       p.Line(0.22f, 0.52f, 0.42f, 0.62f, 0.025f, kWoodDark);
       p.Line(0.58f, 0.66f, 0.78f, 0.56f, 0.025f, Shade(kWoodDark, 0.7f));
     }},
    {"arrow", true, [](Painter& p) { ArrowShape(p, 1, 0, 0); }},
    {"amatis", true,
     [](Painter& p) {
       Gem(p, 0.36f, 0.58f, 0.34f, 0.50f, Hex(0x8e44ad));
       Gem(p, 0.60f, 0.48f, 0.46f, 0.70f, Hex(0x9b59b6));
     }},
    {"azure", true,
     [](Painter& p) {
       p.Poly({{0.50f, 0.08f}, {0.66f, 0.34f}, {0.60f, 0.90f}, {0.40f, 0.90f}, {0.34f, 0.34f}}, Hex(0x2e86de));
       p.Poly({{0.50f, 0.08f}, {0.66f, 0.34f}, {0.50f, 0.40f}}, Hex(0x8fd3ff));
       p.Poly({{0.24f, 0.40f}, {0.34f, 0.56f}, {0.32f, 0.90f}, {0.18f, 0.90f}, {0.14f, 0.56f}}, Hex(0x1b6fc2));
       p.Poly({{0.76f, 0.36f}, {0.86f, 0.54f}, {0.82f, 0.90f}, {0.68f, 0.90f}, {0.66f, 0.54f}}, Hex(0x1b6fc2));
     }},
    {"oldtree", true,
     [](Painter& p) {
       p.Poly({{0.40f, 0.92f}, {0.44f, 0.56f}, {0.56f, 0.56f}, {0.60f, 0.92f}}, kWoodDark);
       p.Circle(0.34f, 0.44f, 0.20f, Hex(0x4f6b2a));
       p.Circle(0.66f, 0.44f, 0.20f, Hex(0x4f6b2a));
       p.Circle(0.50f, 0.28f, 0.22f, Hex(0x5f7f34));
       p.Circle(0.44f, 0.24f, 0.06f, Hex(0x86a84e));
     }},
    {"npc", true,
     [](Painter& p) {
       p.Poly({{0.18f, 0.30f}, {0.24f, 0.06f}, {0.36f, 0.26f}}, kStoneLight);
       p.Poly({{0.82f, 0.30f}, {0.76f, 0.06f}, {0.64f, 0.26f}}, kStoneLight);
       p.Circle(0.5f, 0.54f, 0.36f, Hex(0xc0392b));
       p.Poly({{0.26f, 0.42f}, {0.46f, 0.50f}, {0.44f, 0.56f}, {0.26f, 0.50f}}, kInk);
       p.Poly({{0.74f, 0.42f}, {0.54f, 0.50f}, {0.56f, 0.56f}, {0.74f, 0.50f}}, kInk);
       p.Rect(0.36f, 0.70f, 0.64f, 0.76f, kInk);
     }},
    {"customCoin1", true,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.38f, Hex(0x138d75));
       p.Circle(0.48f, 0.48f, 0.33f, Hex(0x1abc9c));
       p.Bar(0.48f, 0.48f, 0.34f, 0.09f, 90, kWhite);
     }},
    {"customCoin2", true,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.38f, Hex(0xa93270));
       p.Circle(0.48f, 0.48f, 0.33f, Hex(0xe84393));
       p.Bar(0.41f, 0.48f, 0.34f, 0.08f, 90, kWhite);
       p.Bar(0.56f, 0.48f, 0.34f, 0.08f, 90, kWhite);
     }},
    // ----- tools
    {"axe", true, [](Painter& p) { Axe(p, 1, 0, 0, kSteel); }},
    {"pickAxe", true, [](Painter& p) { Pick(p, 1, 0, 0, kSteel); }},
    {"pickAxee", true, [](Painter& p) { Pick(p, 1, 0, 0, Hex(0x48d1e0)); }},
    {"sword", true,
     [](Painter& p) {
       p.Poly({{0.84f, 0.10f}, {0.86f, 0.18f}, {0.40f, 0.66f}, {0.32f, 0.58f}}, kSteel);
       p.Line(0.84f, 0.12f, 0.38f, 0.60f, 0.015f, kWhite);
       p.Line(0.24f, 0.54f, 0.46f, 0.76f, 0.07f, kGoldDark);
       p.Line(0.34f, 0.66f, 0.16f, 0.84f, 0.07f, kWoodDark);
       p.Circle(0.14f, 0.86f, 0.05f, kGold);
     }},
    // ----- upgrades
    {"axeUpgrade", true,
     [](Painter& p) {
       Axe(p, 0.85f, 0, 0, kSteel);
       UpBadge(p);
     }},
    {"pickaxeUpgrade", true,
     [](Painter& p) {
       Pick(p, 0.85f, 0, 0, kSteel);
       UpBadge(p);
     }},
    {"woodFarmer", true, [](Painter& p) { Person(p, kGreen, Hex(0xe8c75a), false); }},
    {"stoneFarmer", true, [](Painter& p) { Person(p, Hex(0x2f6690), Hex(0xf0a030), true); }},
    {"exchangeWood", true,
     [](Painter& p) {
       Cycle(p, kGreen);
       Log(p, 0.5f, 0.5f, 0.55f, kWood, kWoodLight);
     }},
    {"exchangeStone", true,
     [](Painter& p) {
       Cycle(p, kGreen);
       p.Poly({{0.34f, 0.62f}, {0.38f, 0.42f}, {0.52f, 0.34f}, {0.66f, 0.42f}, {0.66f, 0.62f}, {0.50f, 0.68f}}, kStone);
     }},
    {"exchangeArrow", true,
     [](Painter& p) {
       Cycle(p, kGreen);
       ArrowShape(p, 0.5f, 0.25f, 0.25f);
     }},
    {"train", true,
     [](Painter& p) {
       p.Poly({{0.10f, 0.30f}, {0.90f, 0.30f}, {0.80f, 0.70f}, {0.20f, 0.70f}}, Hex(0x7f8c8d));
       p.Rect(0.14f, 0.26f, 0.86f, 0.34f, Hex(0x95a5a6));
       Log(p, 0.5f, 0.22f, 0.5f, kWood, kWoodLight);
       p.Circle(0.30f, 0.76f, 0.11f, kInk);
       p.Circle(0.70f, 0.76f, 0.11f, kInk);
       p.Circle(0.30f, 0.76f, 0.04f, kStoneLight);
       p.Circle(0.70f, 0.76f, 0.04f, kStoneLight);
     }},
    {"storage", true,
     [](Painter& p) {
       p.Rect(0.14f, 0.18f, 0.86f, 0.86f, kWood);
       p.Rect(0.14f, 0.18f, 0.86f, 0.28f, kWoodDark);
       p.Rect(0.14f, 0.76f, 0.86f, 0.86f, kWoodDark);
       p.Rect(0.14f, 0.18f, 0.24f, 0.86f, kWoodDark);
       p.Rect(0.76f, 0.18f, 0.86f, 0.86f, kWoodDark);
       p.Bar(0.5f, 0.52f, 0.74f, 0.09f, 45, kWoodDark);
     }},
    {"towerUpgrade", true,
     [](Painter& p) {
       p.Rect(0.24f, 0.30f, 0.76f, 0.92f, kStone);
       for (int i = 0; i < 3; ++i) p.Rect(0.24f + 0.2f * i, 0.14f, 0.36f + 0.2f * i, 0.30f, kStone);
       p.Rect(0.22f, 0.30f, 0.78f, 0.36f, kStoneDark);
       p.RoundRect(0.42f, 0.60f, 0.58f, 0.92f, 0.08f, kWoodDark);
       p.Rect(0.46f, 0.42f, 0.54f, 0.52f, kInk);
       UpBadge(p);
     }},
    {"playerPack", true,
     [](Painter& p) {
       p.RoundRect(0.18f, 0.22f, 0.70f, 0.88f, 0.12f, kWood);
       p.RoundRect(0.18f, 0.22f, 0.70f, 0.46f, 0.10f, kWoodDark);
       p.Ring(0.44f, 0.22f, 0.08f, 0.13f, kWoodDark);
       UpBadge(p);
     }},
    {"farmerWood", true,
     [](Painter& p) {
       House(p, kWoodLight);
       Log(p, 0.70f, 0.80f, 0.45f, kWood, kWoodLight);
     }},
    {"farmerStone", true,
     [](Painter& p) {
       House(p, kStoneLight);
       p.Poly({{0.58f, 0.92f}, {0.62f, 0.74f}, {0.74f, 0.68f}, {0.88f, 0.74f}, {0.90f, 0.92f}}, kStoneDark);
     }},
    // ----- HUD symbols
    {"backpack", true,
     [](Painter& p) {
       p.RoundRect(0.20f, 0.22f, 0.80f, 0.90f, 0.14f, kWood);
       p.RoundRect(0.20f, 0.22f, 0.80f, 0.50f, 0.12f, kWoodDark);
       p.RoundRect(0.32f, 0.60f, 0.68f, 0.80f, 0.05f, kWoodLight);
       p.Rect(0.46f, 0.44f, 0.54f, 0.56f, kGold);
       p.Ring(0.5f, 0.22f, 0.09f, 0.14f, kWoodDark);
     }},
    {"coin", true,
     [](Painter& p) {
       p.Ellipse(0.42f, 0.78f, 0.32f, 0.12f, kGoldDark);
       p.Ellipse(0.42f, 0.72f, 0.32f, 0.12f, kGold);
       p.Ellipse(0.46f, 0.60f, 0.32f, 0.12f, kGoldDark);
       p.Ellipse(0.46f, 0.54f, 0.32f, 0.12f, kGold);
       Coin(p, 0.62f, 0.36f, 0.26f);
     }},
    {"settings", true,
     [](Painter& p) {
       for (int i = 0; i < 4; ++i) p.Bar(0.5f, 0.5f, 0.86f, 0.15f, 45.0f * i, kStone);
       p.Circle(0.5f, 0.5f, 0.30f, kStone);
       p.Ring(0.5f, 0.5f, 0.12f, 0.18f, kStoneDark);
       p.Circle(0.5f, 0.5f, 0.12f, kInk);
     }},
    {"close", true,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.42f, kRed);
       p.Bar(0.5f, 0.5f, 0.52f, 0.13f, 45, kWhite);
       p.Bar(0.5f, 0.5f, 0.52f, 0.13f, -45, kWhite);
     }},
    {"lock", true,
     [](Painter& p) {
       p.Ring(0.5f, 0.38f, 0.14f, 0.22f, kSteelDark);
       p.Rect(0.28f, 0.38f, 0.36f, 0.50f, kSteelDark);
       p.Rect(0.64f, 0.38f, 0.72f, 0.50f, kSteelDark);
       p.RoundRect(0.20f, 0.46f, 0.80f, 0.90f, 0.08f, kGold);
       p.Circle(0.5f, 0.62f, 0.06f, kInk);
       p.Rect(0.47f, 0.62f, 0.53f, 0.76f, kInk);
     }},
    {"check", true,
     [](Painter& p) {
       p.Line(0.18f, 0.52f, 0.40f, 0.76f, 0.16f, kGreen);
       p.Line(0.40f, 0.76f, 0.82f, 0.24f, 0.16f, kGreen);
     }},
    {"hand", true,
     [](Painter& p) {
       p.Line(0.42f, 0.14f, 0.42f, 0.56f, 0.14f, kSkin);
       p.RoundRect(0.30f, 0.46f, 0.80f, 0.90f, 0.14f, kSkin);
       p.Line(0.56f, 0.50f, 0.56f, 0.60f, 0.12f, kSkin);
       p.Line(0.68f, 0.52f, 0.68f, 0.62f, 0.12f, kSkin);
       p.Line(0.30f, 0.60f, 0.20f, 0.50f, 0.12f, kSkin);
       p.Line(0.56f, 0.54f, 0.56f, 0.64f, 0.02f, Shade(kSkin, 0.75f));
       p.Line(0.68f, 0.56f, 0.68f, 0.66f, 0.02f, Shade(kSkin, 0.75f));
     }},
    {"joystick_base", false,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.48f, Color(0, 0, 0, 0.25f));
       p.Ring(0.5f, 0.5f, 0.42f, 0.48f, Color(1, 1, 1, 0.7f));
     }},
    {"joystick_knob", false,
     [](Painter& p) {
       p.Circle(0.5f, 0.5f, 0.46f, Color(0.85f, 0.85f, 0.88f, 1));
       p.Circle(0.46f, 0.44f, 0.38f, kWhite);
     }},
    // ----- plain shapes to tint
    {"white", false, [](Painter& p) { p.Rect(0, 0, 1, 1, kWhite); }},
    {"circle", false, [](Painter& p) { p.Circle(0.5f, 0.5f, 0.49f, kWhite); }},
    {"ring", false, [](Painter& p) { p.Ring(0.5f, 0.5f, 0.36f, 0.49f, kWhite); }},
    {"rounded", false, [](Painter& p) { p.RoundRect(0, 0, 1, 1, 0.25f, kWhite); }},
};

}  // namespace

IconAtlas& IconAtlas::Get() {
  static IconAtlas a;
  return a;
}

IconAtlas::IconAtlas() {
  for (auto& r : kRecipes) {
    index_[r.name] = static_cast<int>(names_.size());
    names_.push_back(r.name);
  }
  int rows = (static_cast<int>(names_.size()) + kColumns - 1) / kColumns;
  int side = 1;
  while (side < std::max(kColumns * kCell, rows * kCell)) side *= 2;
  image_.width = side;
  image_.height = side;
}

int IconAtlas::IndexOf(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

bool IconAtlas::Has(std::string_view name) const { return IndexOf(name) >= 0; }

bool IconAtlas::Find(std::string_view name, Vec4& uv) const {
  int i = IndexOf(name);
  if (i < 0) return false;
  float cx = static_cast<float>(i % kColumns * kCell), cy = static_cast<float>(i / kColumns * kCell);
  float w = static_cast<float>(image_.width), h = static_cast<float>(image_.height);
  // Half a texel in, so filtering never reads the neighbouring icon.
  uv = {(cx + 0.5f) / w, (cy + 0.5f) / h, (cx + kCell - 0.5f) / w, (cy + kCell - 0.5f) / h};
  return true;
}

void IconAtlas::Draw() {
  image_.rgba.assign(static_cast<size_t>(image_.width) * image_.height * 4, 0);
  for (size_t i = 0; i < names_.size(); ++i) {
    Painter p;
    kRecipes[i].draw(p);
    if (kRecipes[i].outline) p.Outline(2.0f, Color(kInk.r, kInk.g, kInk.b, 0.9f));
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
