/*
 * Expands the entry-point list twice: to define each pointer as null, then to fill them in list
 * order until one is missing.
 */
#include "engine/render/GL.h"

namespace tw::gl {

#define TW_GL_DEFINE(type, name) type name = nullptr;
TW_GL_FUNCTIONS(TW_GL_DEFINE)
#undef TW_GL_DEFINE

const char* Load(void* (*getProc)(const char*)) {
#define TW_GL_LOAD(type, name)                                 \
  name = reinterpret_cast<type>(getProc("gl" #name));          \
  if (!name) return "gl" #name;
  TW_GL_FUNCTIONS(TW_GL_LOAD)
#undef TW_GL_LOAD
  return nullptr;
}

}  // namespace tw::gl
