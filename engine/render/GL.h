/*
 * Gives the renderer its OpenGL calls as function pointers, all generated from a single list of
 * type and name pairs. This header expands the list into extern declarations, and GL.cpp expands
 * the same list into null definitions and into the body of Load, so the three cannot drift apart.
 * Load has to return nullptr before the pointers are used, since each one starts null and a call
 * through a null pointer is undefined. Code inside tw can then write gl::Clear(mask), which goes
 * through the pointer looked up as glClear.
 */
#pragma once
// The OpenGL entry points the renderer uses, loaded from the current context at start-up.
// Only calls that OpenGL ES 3 / WebGL2 also have.
#include <GL/glcorearb.h>

namespace tw::gl {

// Each row is X(pointer type, name without the gl prefix); the macro passed as X must bring its
// own semicolons, because the rows have none. A new row is enough to declare, define and load a
// call, and it also makes that call mandatory, as Load stops at the first lookup that yields null:
// without glEnable, the three rows above it are set and it returns "glEnable". Type and name must
// belong together, since the cast in Load lets a mismatch compile and the call then uses the wrong
// signature. Every row but the last needs its trailing backslash.
#define TW_GL_FUNCTIONS(X)                                                        \
  X(PFNGLGETERRORPROC, GetError)                                                  \
  X(PFNGLGETSTRINGPROC, GetString)                                                \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                            \
  X(PFNGLENABLEPROC, Enable)                                                      \
  X(PFNGLDISABLEPROC, Disable)                                                    \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                \
  X(PFNGLCOLORMASKPROC, ColorMask)                                                \
  X(PFNGLCULLFACEPROC, CullFace)                                                  \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                        \
  X(PFNGLVIEWPORTPROC, Viewport)                                                  \
  X(PFNGLSCISSORPROC, Scissor)                                                    \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                              \
  X(PFNGLCLEARDEPTHFPROC, ClearDepthf)                                            \
  X(PFNGLCLEARPROC, Clear)                                                        \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                              \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                            \
  X(PFNGLFINISHPROC, Finish)                                                      \
  X(PFNGLCREATESHADERPROC, CreateShader)                                          \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                          \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                        \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                            \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                  \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                          \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                        \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                          \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                              \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                            \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                          \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                        \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                              \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                              \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                                \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                                \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                                \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                  \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                              \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                        \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                              \
  X(PFNGLBUFFERDATAPROC, BufferData)                                              \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                        \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                    \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                              \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                    \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                    \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                            \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                            \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                              \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                            \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                          \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                            \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                      \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                            \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                        \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                              \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                        \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                    \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                              \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                    \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                          \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                    \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                      \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                  \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                            \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                  \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                            \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample)      \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                    \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                            \
  X(PFNGLREADBUFFERPROC, ReadBuffer)

#define TW_GL_DECLARE(type, name) extern type name;
// Expanded inside tw::gl, so short names such as Enable or Finish stay out of the global
// namespace. The list macro stays defined after this because GL.cpp expands it again; only the
// helper is removed. A row entered twice passes here, as extern declarations may repeat, but fails
// to compile in GL.cpp, where the variable would be defined twice.
TW_GL_FUNCTIONS(TW_GL_DECLARE)
#undef TW_GL_DECLARE

// Loads every entry point through `getProc` (SDL_GL_GetProcAddress). Returns the name of the
// first one missing, or nullptr when all are there.
const char* Load(void* (*getProc)(const char*));

}  // namespace tw::gl
