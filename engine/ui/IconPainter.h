#pragma once
// Draws shapes into one icon cell, in unit coordinates (x right, y down, 0..1), anti-aliased by 4x4
// supersampling. Colours are kept premultiplied until the cell is written out. Icons are recipes
// of these shapes registered with the IconAtlas.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace tw {

// A colour from 0xRRGGBB; a colour darkened (k < 1) or lightened (k > 1).
inline Color IconHex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
inline Color IconShade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

class IconPainter {
 public:
  static constexpr int N = 64;  // pixels per side of a cell
  struct Pt {
    float x, y;
  };

  IconPainter() { px_.fill(0); }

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
    float a = deg * 3.14159265f / 180, ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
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
      float a = (a0 + (a1 - a0) * static_cast<float>(i) / 24) * 3.14159265f / 180;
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

}  // namespace tw
