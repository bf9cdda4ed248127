#pragma once
// Draws a world with OpenGL 3.3 core (the GLES 3 / WebGL2 subset): instanced flat-coloured
// primitives lit by one directional light with a shadow map, a sky gradient, the sea, distance
// fog, then world-space and screen-space UI canvases. Every frame goes into an offscreen target,
// so screenshots read back the same pixels with or without a display.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace tw {

class World;

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;      // primitives drawn in the main pass
  int shadowCasters = 0;  // primitives drawn into the shadow map
  double gatherMs = 0;    // CPU time to collect and upload the instances (no driver work)
};

// Negative values pick by the GL driver: full quality on a GPU, cheaper on a software renderer
// (Mesa llvmpipe), where multisampling and a large shadow map cost most of a frame.
struct RendererOptions {
  int shadowMapSize = -1;  // 2048 on a GPU, 1024 in software
  int samples = -1;        // multisampling: 4 on a GPU, off in software; 0 or 1 turns it off
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current GL 3.3 core context; `getProc` is SDL_GL_GetProcAddress. False and a
  // message naming what is missing when the context cannot do it.
  bool Init(void* (*getProc)(const char*), std::string& error, const RendererOptions& options = {});

  // One frame of `width` x `height` pixels. Screen canvases are laid out in `screenSize`
  // units (window pixels), scaled to the frame.
  void Render(World& world, int width, int height, Vec2 screenSize);
  // Copies the last frame to the window's framebuffer (drawable size).
  void Present(int drawableWidth, int drawableHeight);
  // The last frame as RGBA8 rows from the top.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

  const RenderStats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

// Writes RGBA8 rows from the top as a PNG file.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace tw
