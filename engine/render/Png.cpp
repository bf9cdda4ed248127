/*
 * Compiles the stb image writer into this translation unit and wraps it for tightly packed RGBA
 * pixels, reporting failure through `error`.
 */
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tw {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  // Casting to size_t first keeps the product out of int range limits; a buffer larger than needed
  // is accepted.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    error = "no image to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write the PNG file '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace tw
