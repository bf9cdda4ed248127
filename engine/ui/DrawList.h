#pragma once
// What the UI hands the renderer each frame: textured, coloured triangles per canvas.
// The UI builds these without any GL; the renderer uploads images and draws the lists.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace tw {

// A CPU-side RGBA8 image (font atlas, icon atlas, sprite sheet). Bump `version` after a change.
struct UIImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint64_t version = 1;
};

struct UIVertex {
  Vec2 pos;  // pixels from the top-left of the screen (screen canvases) or canvas units (world)
  Vec2 uv;
  Color color;
};

struct UIRect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct UIDrawCmd {
  const UIImage* image = nullptr;  // null: untextured
  uint32_t firstIndex = 0, indexCount = 0;
  bool clip = false;
  UIRect clipRect;  // pixels, for scroll views
};

struct UIDrawList {
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UIDrawCmd> cmds;
  void Clear() {
    vertices.clear();
    indices.clear();
    cmds.clear();
  }
};

struct UICanvasDraw {
  bool worldSpace = false;
  Mat4 world{1.0f};      // world canvases: canvas units to world, already facing the camera
  int sortOrder = 0;     // screen canvases draw in increasing order
  UIDrawList list;
};

// Filled by the UI system every frame, read by the renderer.
struct UIFrame {
  std::vector<UICanvasDraw> canvases;
  static UIFrame& Current();
};

}  // namespace tw
