/*
 * Draws a world and its UI with instanced primitives into an offscreen frame. Init loads the GL
 * functions, links the programs and builds one vertex buffer per mesh slot. Render sorts visible
 * shapes into batches per slot, uploads them as a single instance array and draws ranges of it:
 * shadow map, sky, solid shapes, world canvases, faded shapes, screen canvases. The result is
 * resolved into a single-sample buffer that Present and ReadPixels copy from, so both need an
 * earlier Render. The passes share the instance order and GL state left by earlier ones, so they
 * cannot be reordered freely.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/GL.h"
#include "engine/render/Meshes.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/Light.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/render/components/SceneSettings.h"
#include "engine/ui/DrawList.h"

namespace tw {

namespace {

// Mesh slots: one per primitive kind, then rings by inner radius in steps of 1/20.
constexpr int kRingSteps = 20;
// Slots below this are indexed directly by the enum value of the shape, so a shape added to the
// enum must keep its value below this number or the number must grow.
constexpr int kRingBase = 7;
constexpr int kMeshSlots = kRingBase + kRingSteps;

// Rounds a ring's inner radius to the nearest prebuilt mesh. A radius of 0.7 gives q = 14 and slot
// 21, which BuildMeshes fills with 14 / 20 = 0.7; radii of 0.95 and above share slot 26, the last
// one.
int MeshSlot(PrimitiveShape s, float innerRadius) {
  if (s != PrimitiveShape::ring) return static_cast<int>(s);
  int q = static_cast<int>(std::lround(glm::clamp(innerRadius, 0.0f, 0.95f) * kRingSteps));
  return kRingBase + std::clamp(q, 0, kRingSteps - 1);
}

// Copied to the GPU as it stands: four matrix columns, then the colour, read as attributes 2 to 6.
// Changing the fields means changing BindInstances and the shader locations too.
struct Instance {
  Mat4 model;
  Vec4 color;
};

// The model matrix arrives as four column vectors because one vertex attribute holds at most four
// floats. Location 1, the vertex normal, is not read here.
const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec4 vColor;
out vec3 vWorld;
out vec4 vLight;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vColor = iColor;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

// Faces are flat, so the normal comes from the screen-space slope of the surface: exact under any
// scale and no per-vertex matrix inverse. Culling leaves only faces towards the camera.
const char* kMeshFS = R"(
in vec4 vColor;
in vec3 vWorld;
in vec4 vLight;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform highp sampler2DShadow uShadow;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
out vec4 oColor;
void main() {
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (dot(n, uCamPos - vWorld) < 0.0) n = -n;
  float ndl = max(dot(n, -uLightDir), 0.0);
  float lit = 1.0;
  if (uShadowOn > 0.5 && ndl > 0.0) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
      float bias = 0.0015 + 0.002 * (1.0 - ndl);
      float s = 0.0;
      s += texture(uShadow, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
      s += texture(uShadow, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
      s += texture(uShadow, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
      s += texture(uShadow, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
      lit = mix(1.0, s * 0.25, uShadowStrength);
    }
  }
  vec3 c = vColor.rgb * (uAmbient + uLightColor * ndl * lit);
  if (uFog.z > 0.5) {
    float d = distance(vWorld, uCamPos);
    float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  oColor = vec4(c, vColor.a);
}
)";

// Uses the same attribute locations as the mesh shader, so the same vertex arrays and instance
// buffer serve both passes.
const char* kShadowVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0); }
)";

// The shadow framebuffer has no colour buffer, so this output is discarded and depth alone is
// kept.
const char* kShadowFS = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// A full-screen triangle; the gradient follows the height of the view ray.
const char* kSkyVS = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes to get the view ray. Rays at or below the
// horizon take the horizon colour. The power of 0.6 lifts the blend quickly above it: a ray height
// of 0.25 already gives about 0.44 of the top colour.
const char* kSkyFS = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 oColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = pow(clamp(d.y, 0.0, 1.0), 0.6);
  oColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
)";

// One shader serves both kinds of canvas: `uMvp` holds either the screen projection or the camera
// matrices times the canvas transform.
const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uMvp * vec4(aPos, 0.0, 1.0);
}
)";

const char* kUiFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor; }
)";

// Returns 0 and fills `error` on failure. The version line is passed as a separate first string
// because it has to precede the shader code, so the bodies must not carry their own.
GLuint Compile(GLenum kind, const char* body, std::string& error) {
  const char* parts[] = {"#version 330 core\nprecision highp float;\n", body};
  GLuint s = gl::CreateShader(kind);
  gl::ShaderSource(s, 2, parts, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

// Returns 0 on failure with no shader or program left behind.
GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    gl::DeleteShader(v);
    return 0;
  }
  GLuint p = gl::CreateProgram();
  gl::AttachShader(p, v);
  gl::AttachShader(p, f);
  gl::LinkProgram(p);
  // Attached shaders are merely marked for deletion here; GL frees them together with the program.
  gl::DeleteShader(v);
  gl::DeleteShader(f);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader program does not link: ") + log;
    gl::DeleteProgram(p);
    return 0;
  }
  return p;
}

// Caches uniform locations by name. A name the linker dropped is cached as -1, which the uniform
// calls ignore silently, so a misspelt name shows up as a missing effect and not as an error.
struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  GLint operator[](const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint l = gl::GetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
  }
};

// Uniform calls write to the program in use, so UseProgram(p.id) must come first; the same holds
// for SetVec3. glm stores columns first as GL does, hence no transpose.
void SetMat(Program& p, const char* name, const Mat4& m) {
  gl::UniformMatrix4fv(p[name], 1, GL_FALSE, glm::value_ptr(m));
}
void SetVec3(Program& p, const char* name, const Vec3& v) { gl::Uniform3f(p[name], v.x, v.y, v.z); }
Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

// Owns the GL objects and the batches reused from frame to frame. A name of 0 means the object has
// not been created.
struct Renderer::Impl {
  RendererOptions options;
  Program mesh, shadow, sky, ui;
  struct Mesh {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
  };
  std::array<Mesh, kMeshSlots> meshes{};
  GLuint instanceVbo = 0;
  // Counted in instances, not bytes.
  size_t instanceCapacity = 0;
  // The core profile refuses to draw without a bound vertex array, even for the sky triangle,
  // which reads no attributes.
  GLuint emptyVao = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  // Bound for UI commands without a usable image: sampling it yields 1, so the vertex colour
  // passes through unchanged.
  GLuint whiteTex = 0;

  GLuint shadowFbo = 0, shadowTex = 0;

  // Offscreen target: multisampled colour + depth, resolved into a plain colour buffer.
  int width = 0, height = 0;
  // The sample count actually used, after the driver's limit; 0 means no multisampling.
  int samples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;

  // Version and size describe the last upload and decide when Texture must upload again;
  // `lastUsed` is a frame number for EvictTextures.
  struct UiTexture {
    GLuint id = 0;
    uint64_t version = 0;
    int w = 0, h = 0;
    int64_t lastUsed = 0;
  };
  // Keyed by image address. Eviction works from the stored entry and does not follow the pointer,
  // so an image may be destroyed before its texture is dropped.
  std::unordered_map<const UIImage*, UiTexture> uiTextures;
  int64_t frame = 0;

  // Per-frame batches, laid out per slot as [faded casters | casters | others | faded others]:
  // the shadow pass draws the prefix of casters, the solid pass the middle, the see-through
  // pass the two ends.
  struct Batch {
    std::vector<Instance> fadedCasters, casters, others, fadedOthers;
  };
  std::array<Batch, kMeshSlots> batches;
  // The batches laid end to end in slot order, as copied to the instance buffer.
  std::vector<Instance> upload;

  ~Impl() {
    if (!mesh.id) return;  // never initialised: no GL calls without a context
    // After an Init that failed part of the way, some names are still 0; the delete calls ignore
    // those. The GL context must still be current here.
    for (auto& m : meshes) {
      gl::DeleteVertexArrays(1, &m.vao);
      gl::DeleteBuffers(1, &m.vbo);
    }
    gl::DeleteBuffers(1, &instanceVbo);
    gl::DeleteVertexArrays(1, &emptyVao);
    gl::DeleteVertexArrays(1, &uiVao);
    gl::DeleteBuffers(1, &uiVbo);
    gl::DeleteBuffers(1, &uiIbo);
    gl::DeleteTextures(1, &whiteTex);
    gl::DeleteFramebuffers(1, &shadowFbo);
    gl::DeleteTextures(1, &shadowTex);
    DeleteTarget();
    for (auto& [k, t] : uiTextures) gl::DeleteTextures(1, &t.id);
    for (Program* p : {&mesh, &shadow, &sky, &ui}) gl::DeleteProgram(p->id);
  }

  // Zeroing the names lets this run twice and makes EnsureTarget rebuild even when the size has
  // not changed.
  void DeleteTarget() {
    gl::DeleteFramebuffers(1, &msFbo);
    gl::DeleteRenderbuffers(1, &msColor);
    gl::DeleteRenderbuffers(1, &msDepth);
    gl::DeleteFramebuffers(1, &resolveFbo);
    gl::DeleteRenderbuffers(1, &resolveColor);
    msFbo = msColor = msDepth = resolveFbo = resolveColor = 0;
  }

  // Recreates both framebuffers when the size changes. Storage is allocated for one exact size, so
  // resizing a window continuously reallocates it for each new size drawn.
  bool EnsureTarget(int w, int h) {
    if (w == width && h == height && msFbo) return true;
    DeleteTarget();
    width = w;
    height = h;
    GLint maxSamples = 0;
    gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request of 1 or less turns multisampling off; a request of 16 on a driver that allows 8
    // gives 8.
    samples = std::min(options.samples > 1 ? options.samples : 0, static_cast<int>(maxSamples));
    gl::GenFramebuffers(1, &msFbo);
    gl::GenRenderbuffers(1, &msColor);
    gl::GenRenderbuffers(1, &msDepth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, msColor);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    gl::BindRenderbuffer(GL_RENDERBUFFER, msDepth);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    gl::BindFramebuffer(GL_FRAMEBUFFER, msFbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::GenFramebuffers(1, &resolveFbo);
    gl::GenRenderbuffers(1, &resolveColor);
    gl::BindRenderbuffer(GL_RENDERBUFFER, resolveColor);
    // Same format and size as the multisampled colour buffer, which GL requires when a blit
    // resolves samples.
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl::BindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
    ok = ok && gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) log::error("renderer: the offscreen frame of {}x{} pixels is incomplete", w, h);
    return ok;
  }

  // Fills every slot once, so drawing never has to build geometry. The capsule slot comes out
  // empty with a count of 0, and the draw loops skip it.
  void BuildMeshes() {
    for (int slot = 0; slot < kMeshSlots; ++slot) {
      std::vector<MeshVertex> v;
      if (slot >= kRingBase)
        v = BuildPrimitive(PrimitiveShape::ring, static_cast<float>(slot - kRingBase) / kRingSteps);
      else
        v = BuildPrimitive(static_cast<PrimitiveShape>(slot));
      Mesh& m = meshes[slot];
      m.count = static_cast<GLsizei>(v.size());
      gl::GenVertexArrays(1, &m.vao);
      gl::GenBuffers(1, &m.vbo);
      gl::BindVertexArray(m.vao);
      gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
      gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(),
                     GL_STATIC_DRAW);
      gl::EnableVertexAttribArray(0);
      gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
      gl::EnableVertexAttribArray(1);
      gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      // A divisor of 1 advances these attributes once per instance instead of once per vertex.
      // Their pointers are left to BindInstances, since the offset differs from draw to draw.
      for (int i = 0; i < 5; ++i) {
        gl::EnableVertexAttribArray(2 + i);
        gl::VertexAttribDivisor(2 + i, 1);
      }
    }
    gl::BindVertexArray(0);
  }

  // Points the instance attributes of a mesh at `first` in the instance buffer.
  void BindInstances(const Mesh& m, size_t first) {
    gl::BindVertexArray(m.vao);
    // Must be bound before the pointer calls: each of them records the array buffer bound at that
    // moment.
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // GL 3.3 has no draw call with a starting instance, so the start is moved into the attribute
    // offsets. With 80 bytes per instance, `first` = 10 starts reading at byte 800.
    size_t base = first * sizeof(Instance);
    for (int i = 0; i < 4; ++i)
      gl::VertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + sizeof(Vec4) * i));
    gl::VertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, color)));
  }

  // Returns the texture for an image, uploading it on first use or when its version or size has
  // changed. Pixels edited without a new version keep showing the old texture. An upload leaves
  // the texture bound on the active unit.
  GLuint Texture(const UIImage* img) {
    // A missing, empty or undersized image falls back to white, so TexImage2D cannot read past the
    // end of the pixels.
    if (!img || img->width <= 0 || img->height <= 0 ||
        img->rgba.size() < static_cast<size_t>(img->width) * img->height * 4)
      return whiteTex;
    // Inserts a blank entry for a new image; its id of 0 leads to the creation below.
    UiTexture& t = uiTextures[img];
    t.lastUsed = frame;
    if (t.id && t.version == img->version && t.w == img->width && t.h == img->height) return t.id;
    if (!t.id) gl::GenTextures(1, &t.id);
    gl::BindTexture(GL_TEXTURE_2D, t.id);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   img->rgba.data());
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and not sample properly.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = img->version;
    t.w = img->width;
    t.h = img->height;
    return t.id;
  }

  // Textures of images not drawn for a while are dropped (the image may be gone).
  void EvictTextures() {
    // Runs every 60th frame, so an unused texture goes 121 to 180 frames after its last use. One
    // last drawn in frame 30 survives the check at 120 (age 90) and goes at 180 (age 150).
    for (auto it = uiTextures.begin(); it != uiTextures.end();) {
      if (frame - it->second.lastUsed > 120) {
        gl::DeleteTextures(1, &it->second.id);
        it = uiTextures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// Makes no GL calls, so a Renderer can be created before there is a context; Init does the GL
// work.
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the Impl needs its complete type.
Renderer::~Renderer() = default;

// Needs a current GL context. On false, `error` says why; whatever was created until then stays in
// the Impl for its destructor to delete.
bool Renderer::Init(void* (*getProc)(const char*), std::string& error, const RendererOptions& options) {
  // Has to come first, since the gl functions used below are loaded here.
  if (const char* missing = gl::Load(getProc)) {
    error = std::string("the OpenGL context lacks ") + missing;
    return false;
  }
  Impl& r = *impl_;
  r.options = options;
  const GLubyte* name = gl::GetString(GL_RENDERER);
  std::string device = name ? reinterpret_cast<const char*>(name) : "an unknown GL device";
  // Software rasterisers pay for samples and shadow texels on the CPU, so they get cheaper
  // defaults.
  bool software = device.find("llvmpipe") != std::string::npos || device.find("softpipe") != std::string::npos ||
                  device.find("SwiftShader") != std::string::npos;
  // A negative value asks for the default, while 0 is an explicit request for no multisampling.
  // For the shadow map, 0 and below both ask for the default.
  if (r.options.samples < 0) r.options.samples = software ? 0 : 4;
  if (r.options.shadowMapSize <= 0) r.options.shadowMapSize = software ? 1024 : 2048;
  struct {
    Program* p;
    const char* vs;
    const char* fs;
  } programs[] = {{&r.mesh, kMeshVS, kMeshFS}, {&r.shadow, kShadowVS, kShadowFS}, {&r.sky, kSkyVS, kSkyFS},
                  {&r.ui, kUiVS, kUiFS}};
  for (auto& p : programs) {
    p.p->id = Link(p.vs, p.fs, error);
    if (!p.p->id) return false;
  }
  gl::GenBuffers(1, &r.instanceVbo);
  r.BuildMeshes();
  gl::GenVertexArrays(1, &r.emptyVao);

  gl::GenVertexArrays(1, &r.uiVao);
  gl::GenBuffers(1, &r.uiVbo);
  gl::GenBuffers(1, &r.uiIbo);
  gl::BindVertexArray(r.uiVao);
  gl::BindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
  // The vertex array remembers the index buffer binding, so it must be bound before this line and
  // unbound before other index buffers are touched.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.uiIbo);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), nullptr);
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(offsetof(UIVertex, uv)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
  gl::BindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  gl::GenTextures(1, &r.whiteTex);
  gl::BindTexture(GL_TEXTURE_2D, r.whiteTex);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // The same minimum of 256 is applied again in Render for the viewport, the texel size and the
  // snapping. These must agree, or shadows would be drawn to and read from different areas.
  int s = std::max(r.options.shadowMapSize, 256);
  gl::GenTextures(1, &r.shadowTex);
  gl::BindTexture(GL_TEXTURE_2D, r.shadowTex);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, s, s, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling through a sampler2DShadow needs compare mode: a lookup returns 1 where the given
  // depth is at or before the stored one, meaning lit. Linear filtering lets the driver blend
  // neighbouring comparisons into softer edges.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl::GenFramebuffers(1, &r.shadowFbo);
  gl::BindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowTex, 0);
  // With no colour attachment, drawing and reading colour must be switched off for this
  // framebuffer to be complete. Both settings belong to the framebuffer, so the others are
  // unaffected.
  GLenum none = GL_NONE;
  gl::DrawBuffers(1, &none);
  gl::ReadBuffer(GL_NONE);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the OpenGL context cannot render a shadow map";
    return false;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  log::info("renderer: {} ({}), {} samples, shadow map {}", device,
            gl::GetString(GL_VERSION) ? reinterpret_cast<const char*>(gl::GetString(GL_VERSION)) : "?", r.options.samples, r.options.shadowMapSize);
  return true;
}

// `width` and `height` are the frame in pixels; `screenSize` is the same area in UI units and
// falls back to the pixel size when not positive. Without a camera the 3-D passes are skipped, but
// the frame is still cleared and screen canvases are drawn. An early return leaves the statistics
// at zero.
void Renderer::Render(World& world, int width, int height, Vec2 screenSize) {
  Impl& r = *impl_;
  stats_ = {};
  if (!r.mesh.id || width <= 0 || height <= 0) return;
  ++r.frame;
  if (!r.EnsureTarget(width, height)) return;
  if (screenSize.x <= 0 || screenSize.y <= 0) screenSize = Vec2(width, height);

  Camera* cam = Camera::Main(world);
  Light* light = Light::Find(world);
  SceneSettings* settings = SceneSettings::Find(world);
  float aspect = static_cast<float>(width) / static_cast<float>(height);

  Mat4 view(1.0f), proj(1.0f);
  Vec3 camPos(0), camFwd(0, 0, 1);
  if (cam) {
    view = cam->ViewMatrix();
    proj = cam->ProjectionMatrix(aspect);
    camPos = cam->transform()->position();
    camFwd = cam->transform()->forward();
  }
  Mat4 viewProj = proj * view;

  // ---- gather instances
  auto gatherStart = std::chrono::steady_clock::now();
  // Clearing keeps the vectors' memory, so a steady scene stops allocating after the first frames.
  for (auto& b : r.batches) {
    b.fadedCasters.clear();
    b.casters.clear();
    b.others.clear();
    b.fadedOthers.clear();
  }
  // Sorts one instance into its slot and list. Fade below 0.999 makes it see-through and scales
  // its alpha: alpha 0.8 at fade 0.5 becomes 0.4. The colour's own alpha does not choose the list,
  // so a translucent colour with full fade is drawn in the solid pass, without blending.
  auto add = [&](int slot, const Mat4& m, const Color& c, bool casts, float fade = 1.0f) {
    auto& b = r.batches[slot];
    Vec4 col = c.vec();
    if (fade < 0.999f) {
      col.w *= std::max(fade, 0.0f);
      (casts ? b.fadedCasters : b.fadedOthers).push_back({m, col});
      return;
    }
    (casts ? b.casters : b.others).push_back({m, col});
  };
  if (cam) {
    for (MeshRenderer* mr : MeshRenderer::All()) {
      GameObject* g = mr->gameObject();
      // The list is not tied to one world, so objects of other worlds are filtered out here.
      if (!g || g->world() != &world || !g->live() || !mr->ShouldDraw()) continue;
      bool casts = mr->castShadows && light && light->shadows;
      if (mr->shape == PrimitiveShape::capsule) {
        // A cylinder between two spheres keeps the caps round at any proportion.
        Vec3 e = mr->Extents();
        // Extents of (1, 3, 1) give caps of diameter 1 and a body of height 2, with sphere centres
        // at -1 and +1, so the whole spans -1.5 to 1.5. If the height is less than the diameter,
        // the body becomes 0 and both spheres sit at the centre, squashed to that height.
        float d = std::max(e.x, e.z);
        float body = std::max(e.y - d, 0.0f);
        Mat4 base = mr->transform()->localToWorld() * glm::translate(Mat4(1.0f), mr->offset) *
                    glm::mat4_cast(mr->offsetRotation);
        add(MeshSlot(PrimitiveShape::cylinder, 0), glm::scale(base, Vec3(e.x, body, e.z)), mr->color, casts, mr->fade);
        for (float side : {-1.0f, 1.0f})
          add(MeshSlot(PrimitiveShape::sphere, 0),
              glm::scale(glm::translate(base, Vec3(0, side * body * 0.5f, 0)), Vec3(e.x, std::min(d, e.y), e.z)),
              mr->color, casts, mr->fade);
        continue;
      }
      add(MeshSlot(mr->shape, mr->innerRadius), mr->WorldMatrix(), mr->color, casts, mr->fade);
    }
    // Particles: small unlit-looking spheres in their own colours, no shadows.
    for (ParticleEffect* pe : ParticleEffect::All()) {
      GameObject* g = pe->gameObject();
      if (!g || g->world() != &world || !g->live() || !pe->isActiveAndEnabled()) continue;
      // The minimum size keeps the matrix from collapsing to zero scale.
      for (const auto& p : pe->particles())
        add(MeshSlot(PrimitiveShape::sphere, 0),
            glm::scale(glm::translate(Mat4(1.0f), p.position), Vec3(std::max(p.size, 0.001f))), p.color, false);
    }
    if (settings && settings->water) {
      // The water square follows the camera in x and z. A far clip of 100 gives a side of 250,
      // reaching 125 from the camera along each axis, so its edge ahead lies beyond the far plane.
      float side = std::max(cam->farClip, 50.0f) * 2.5f;
      Mat4 m = glm::scale(glm::translate(Mat4(1.0f), Vec3(camPos.x, settings->waterLevel, camPos.z)),
                          Vec3(side, 1, side));
      add(MeshSlot(PrimitiveShape::plane, 0), m, settings->waterColor, false);
    }
  }
  r.upload.clear();
  std::array<size_t, kMeshSlots> first{};
  for (int s = 0; s < kMeshSlots; ++s) {
    // Start of the slot in the upload; later passes add list sizes to it. With 1 faded caster, 3
    // casters, 2 others and 1 faded other starting at 0, shadows draw 0 to 3, the solid pass 1 to
    // 5, the faded pass 0 and 6, and the next slot starts at 7.
    first[s] = r.upload.size();
    auto& b = r.batches[s];
    for (auto* part : {&b.fadedCasters, &b.casters, &b.others, &b.fadedOthers})
      r.upload.insert(r.upload.end(), part->begin(), part->end());
  }
  gl::BindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
  // Grows by half again to avoid reallocating for small increases: 300 instances reserve 450, and
  // 100 reserve the minimum of 256. The buffer does not shrink.
  if (r.upload.size() > r.instanceCapacity) {
    r.instanceCapacity = std::max<size_t>(r.upload.size() * 3 / 2, 256);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.instanceCapacity * sizeof(Instance)), nullptr,
                   GL_DYNAMIC_DRAW);
  }
  if (!r.upload.empty())
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(r.upload.size() * sizeof(Instance)),
                      r.upload.data());
  stats_.gatherMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gatherStart).count();

  // ---- shadow map around where the camera looks
  Mat4 lightViewProj(1.0f);
  bool shadows = cam && light && light->shadows;
  // Points the way the light travels; the shader negates it to get the direction towards the
  // light. The fixed direction is used when the world has no light.
  Vec3 lightDir = light ? light->Direction() : glm::normalize(Vec3(0.4f, -1.0f, 0.3f));
  if (shadows) {
    // The shadow box is a square of side 2 * `half` across the light. By default its centre is
    // `half` ahead of the camera.
    float half = std::max(light->shadowDistance, 5.0f) * 0.5f;
    Vec3 focus = camPos + camFwd * half;
    // A camera looking down is better served by centring on the point where its view meets y = 0:
    // from height 10 with a forward y of -0.5, t = 20. Nearly level views would hit very far away,
    // and a camera below the plane gives a negative t, so both keep the default centre.
    if (camFwd.y < -0.05f) {
      float t = -camPos.y / camFwd.y;
      if (t > 0 && t < half * 4) focus = camPos + camFwd * t;
    }
    // lookAt breaks down when the up vector is parallel to the view direction, as it would be for
    // a light shining straight down.
    Vec3 up = std::fabs(lightDir.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    // The light's eye sits half the depth back from the focus, leaving about equal room for
    // casters before and behind it. With `half` = 25 the depth is 160 and the eye is 80 away.
    float depth = half * 4 + 60;
    Mat4 lv = glm::lookAt(focus - lightDir * (depth * 0.5f), focus, up);
    Mat4 lp = glm::ortho(-half, half, -half, half, 0.1f, depth);
    lightViewProj = lp * lv;
    // Snap to whole shadow texels so edges do not crawl as the camera moves.
    float texels = static_cast<float>(std::max(r.options.shadowMapSize, 256));
    // Measures where the world origin lands in texels; clip space is 2 wide, hence half the map
    // size. If it lands at 307.6, the projection shifts by 0.4 texel to 308. The projection is
    // orthographic, so adding the shift to the translation column moves everything equally.
    Vec4 o = lightViewProj * Vec4(0, 0, 0, 1) * (texels * 0.5f);
    Vec2 off = (glm::round(Vec2(o)) - Vec2(o)) / (texels * 0.5f);
    lightViewProj[3][0] += off.x;
    lightViewProj[3][1] += off.y;

    int s = std::max(r.options.shadowMapSize, 256);
    gl::BindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    gl::Viewport(0, 0, s, s);
    // The scissor test and the depth mask also limit Clear, so both must be reset before clearing.
    gl::Disable(GL_SCISSOR_TEST);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_BLEND);
    // With culling off, both sides write depth, so a flat plane casts a shadow whichever side
    // faces the light.
    gl::Disable(GL_CULL_FACE);
    gl::ClearDepthf(1.0f);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    // Pushes stored depths slightly away from the light, so surfaces do not shadow themselves in
    // stripes. It works together with the bias in the mesh shader.
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 2.0f);
    gl::UseProgram(r.shadow.id);
    SetMat(r.shadow, "uLightViewProj", lightViewProj);
    for (int sl = 0; sl < kMeshSlots; ++sl) {
      // Faded casters are counted too, so a fading object keeps its full shadow.
      auto n = static_cast<GLsizei>(r.batches[sl].fadedCasters.size() + r.batches[sl].casters.size());
      if (!n || !r.meshes[sl].count) continue;
      r.BindInstances(r.meshes[sl], first[sl]);
      gl::DrawArraysInstanced(GL_TRIANGLES, 0, r.meshes[sl].count, n);
      ++stats_.drawCalls;
      stats_.shadowCasters += n;
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
  }

  // ---- main pass
  gl::BindFramebuffer(GL_FRAMEBUFFER, r.msFbo);
  gl::Viewport(0, 0, width, height);
  gl::Disable(GL_SCISSOR_TEST);
  Color clear = cam ? cam->clearColor : Color(0.2f, 0.2f, 0.22f, 1);
  // The horizon colour replaces the camera's clear colour when there are settings; with a camera
  // the sky then covers it.
  if (settings) clear = settings->skyHorizon;
  gl::ClearColor(clear.r, clear.g, clear.b, 1);
  gl::DepthMask(GL_TRUE);
  gl::ClearDepthf(1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (cam && settings) {
    // The sky neither tests nor writes depth, so whatever is drawn later covers it at any
    // distance.
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_CULL_FACE);
    gl::UseProgram(r.sky.id);
    SetMat(r.sky, "uInvViewProj", glm::inverse(viewProj));
    SetVec3(r.sky, "uTop", Rgb(settings->skyTop));
    SetVec3(r.sky, "uHorizon", Rgb(settings->skyHorizon));
    gl::BindVertexArray(r.emptyVao);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }

  // Draws `count` instances of a slot, starting at an absolute index in the instance buffer. The
  // program must be in use and culling enabled by the caller, because culling is switched back on
  // after a plane.
  auto drawRange = [&](int sl, size_t start, size_t count) {
    if (!count || !r.meshes[sl].count) return;
    // The flat plane (the sea, floors) shows from below too.
    if (sl == static_cast<int>(PrimitiveShape::plane)) gl::Disable(GL_CULL_FACE);
    r.BindInstances(r.meshes[sl], start);
    gl::DrawArraysInstanced(GL_TRIANGLES, 0, r.meshes[sl].count, static_cast<GLsizei>(count));
    if (sl == static_cast<int>(PrimitiveShape::plane)) gl::Enable(GL_CULL_FACE);
    ++stats_.drawCalls;
    stats_.instances += static_cast<int>(count);
  };
  if (cam) {
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    // The view mirrors z (see Camera::ViewMatrix), so outward faces wind clockwise on screen.
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);
    Program& p = r.mesh;
    gl::UseProgram(p.id);
    SetMat(p, "uViewProj", viewProj);
    SetMat(p, "uLightViewProj", lightViewProj);
    SetVec3(p, "uLightDir", lightDir);
    // Without a light, a white one of intensity 0.8 and an ambient of 0.45 keep the scene visible.
    Color lc = light ? light->color : Color(1, 1, 1, 1);
    float li = light ? light->intensity : 0.8f;
    SetVec3(p, "uLightColor", Rgb(lc) * li);
    SetVec3(p, "uAmbient", light ? Rgb(light->ambientColor) : Vec3(0.45f));
    gl::Uniform1f(p["uShadowOn"], shadows ? 1.0f : 0.0f);
    gl::Uniform1f(p["uShadowStrength"], light ? Clamp01(light->shadowStrength) : 0.0f);
    float texel = 1.0f / static_cast<float>(std::max(r.options.shadowMapSize, 256));
    gl::Uniform2f(p["uShadowTexel"], texel, texel);
    SetVec3(p, "uCamPos", camPos);
    bool fog = settings && settings->fog;
    SetVec3(p, "uFogColor", fog ? Rgb(settings->fogColor) : Vec3(0));
    gl::Uniform3f(p["uFog"], fog ? settings->fogStart : 0, fog ? settings->fogEnd : 1, fog ? 1.0f : 0.0f);
    gl::ActiveTexture(GL_TEXTURE0);
    // Texture unit 0 is shared with the UI, so the faded pass has to bind the shadow map again.
    gl::BindTexture(GL_TEXTURE_2D, r.shadowTex);
    gl::Uniform1i(p["uShadow"], 0);
    for (int sl = 0; sl < kMeshSlots; ++sl) {
      const auto& b = r.batches[sl];
      // Skips the faded casters at the front of the slot. Casters and others are neighbours, so
      // one draw covers both.
      drawRange(sl, first[sl] + b.fadedCasters.size(), b.casters.size() + b.others.size());
    }
    gl::Disable(GL_CULL_FACE);
    gl::FrontFace(GL_CCW);
  }

  // ---- UI: world canvases in the 3-D view, then screen canvases over it
  auto& canvases = UIFrame::Current().canvases;
  std::vector<const UICanvasDraw*> screen, worldSpace;
  // Holds pointers into the canvas list, which must therefore stay unchanged until the UI is
  // drawn.
  for (auto& c : canvases) (c.worldSpace ? worldSpace : screen).push_back(&c);
  // The stable sort keeps canvases of equal order in the sequence they were added.
  std::stable_sort(screen.begin(), screen.end(),
                   [](const UICanvasDraw* a, const UICanvasDraw* b) { return a->sortOrder < b->sortOrder; });
  // Far world canvases first so nearer panels blend over them.
  std::stable_sort(worldSpace.begin(), worldSpace.end(), [&](const UICanvasDraw* a, const UICanvasDraw* b) {
    return glm::distance(Vec3(a->world[3]), camPos) > glm::distance(Vec3(b->world[3]), camPos);
  });
  // Converts UI units to frame pixels for the scissor, which GL takes in pixels: a 2560-pixel
  // frame over 1280 units gives 2.
  Vec2 pixelScale(width / screenSize.x, height / screenSize.y);
  // Uploads one list and draws its commands in order, so later ones blend over earlier ones. The
  // UI program must be in use, with blending and depth state already set.
  auto drawList = [&](const UIDrawList& list, const Mat4& mvp, bool screenClip) {
    if (list.vertices.empty() || list.indices.empty()) return;
    gl::BindVertexArray(r.uiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
    // Replacing the whole storage lets the driver hand out fresh memory instead of waiting for
    // earlier draws from this buffer.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UIVertex)),
                   list.vertices.data(), GL_STREAM_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.uiIbo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                   list.indices.data(), GL_STREAM_DRAW);
    SetMat(r.ui, "uMvp", mvp);
    for (const UIDrawCmd& cmd : list.cmds) {
      // Skips commands that would read beyond the index list. The sum is taken in 64 bits so that
      // it cannot wrap around and pass the test.
      if (!cmd.indexCount || cmd.firstIndex + static_cast<uint64_t>(cmd.indexCount) > list.indices.size()) continue;
      gl::ActiveTexture(GL_TEXTURE0);
      gl::BindTexture(GL_TEXTURE_2D, r.Texture(cmd.image));
      // A scissor is an upright rectangle in frame pixels, which cannot follow a canvas tilted in
      // 3-D, so world canvases are drawn unclipped.
      if (cmd.clip && screenClip) {
        gl::Enable(GL_SCISSOR_TEST);
        int x = static_cast<int>(std::floor(cmd.clipRect.x * pixelScale.x));
        // UI y runs down from the top while the scissor's runs up from the bottom. With a height
        // of 720, a clip at y = 100 of height 50 and a scale of 2, the lower edge is (720 - 150) *
        // 2 = 1140.
        int y = static_cast<int>(std::floor((screenSize.y - cmd.clipRect.y - cmd.clipRect.h) * pixelScale.y));
        // Negative sizes are raised to 0 because GL rejects them and would keep the previous
        // rectangle.
        gl::Scissor(x, y, static_cast<GLsizei>(std::ceil(std::max(cmd.clipRect.w, 0.0f) * pixelScale.x)),
                    static_cast<GLsizei>(std::ceil(std::max(cmd.clipRect.h, 0.0f) * pixelScale.y)));
      } else {
        gl::Disable(GL_SCISSOR_TEST);
      }
      gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
      ++stats_.drawCalls;
    }
    gl::Disable(GL_SCISSOR_TEST);
  };
  gl::UseProgram(r.ui.id);
  gl::Uniform1i(r.ui["uTex"], 0);
  gl::Enable(GL_BLEND);
  // Alpha uses its own factors so that coverage adds up correctly. Half-transparent UI over an
  // opaque frame keeps alpha 0.5 + 0.5 = 1; with the colour factors it would fall to 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::Disable(GL_CULL_FACE);
  if (cam && !worldSpace.empty()) {
    // Solid shapes hide world panels behind them, but panels write no depth, so their far-to-near
    // order decides how they overlap each other.
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    for (auto* c : worldSpace) drawList(c->list, viewProj * c->world, false);
  }
  // See-through shapes last in the 3-D view, so world panels behind them show through too. Their
  // depth goes in first so only the nearest surface of each blends: a faded tree shows as one
  // veil, not as every cone inside it.
  bool anyFaded = false;
  for (const auto& b : r.batches) anyFaded = anyFaded || !b.fadedCasters.empty() || !b.fadedOthers.empty();
  if (cam && anyFaded) {
    // Draws both ends of every slot; it runs twice, first for depth and then for colour.
    auto drawFaded = [&] {
      for (int sl = 0; sl < kMeshSlots; ++sl) {
        const auto& b = r.batches[sl];
        drawRange(sl, first[sl], b.fadedCasters.size());
        drawRange(sl, first[sl] + b.fadedCasters.size() + b.casters.size() + b.others.size(), b.fadedOthers.size());
      }
    };
    gl::UseProgram(r.mesh.id);  // its uniforms are still those of the solid pass
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, r.shadowTex);
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);
    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_TRUE);
    // First run: depth is written with colour masked off, leaving the nearest faded surface at
    // each pixel.
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawFaded();
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::Enable(GL_BLEND);
    gl::DepthMask(GL_FALSE);
    // Second run: only fragments matching the stored depth blend. This relies on the same program,
    // matrices and instances giving identical depths in both runs, so a different vertex shader in
    // one of them could leave holes.
    gl::DepthFunc(GL_EQUAL);
    drawFaded();
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_CULL_FACE);
    gl::FrontFace(GL_CCW);
    // The screen canvases below expect the UI program, with blending still on.
    gl::UseProgram(r.ui.id);
  }
  gl::Disable(GL_DEPTH_TEST);
  // Bottom and top are swapped so that (0, 0) is the upper left corner and y grows downwards.
  Mat4 ortho = glm::ortho(0.0f, screenSize.x, screenSize.y, 0.0f, -1.0f, 1.0f);
  // Drawn without a depth test, so `sortOrder` alone decides what lies on top.
  for (auto* c : screen) drawList(c->list, ortho, true);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
  if (r.frame % 60 == 0) r.EvictTextures();

  // ---- resolve the multisampled frame
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, r.msFbo);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, r.resolveFbo);
  // Averages the samples into the plain buffer. Source and target rectangles are the same size
  // because GL does not allow scaling while resolving.
  gl::BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies the last resolved frame to the window's framebuffer, stretching it with linear filtering
// when the sizes differ, without keeping the aspect ratio. It does nothing before the first frame
// has created the target; swapping the window's buffers is left to the caller.
void Renderer::Present(int drawableWidth, int drawableHeight) {
  Impl& r = *impl_;
  if (!r.resolveFbo || drawableWidth <= 0 || drawableHeight <= 0) return;
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, r.resolveFbo);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::BlitFramebuffer(0, 0, r.width, r.height, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the last resolved frame as tightly packed RGBA with the top row first, and sets `width`
// and `height` to its size. If no frame has been created, it returns false and leaves the
// arguments untouched. Reading back waits for the GPU to finish the frame.
bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  Impl& r = *impl_;
  if (!r.resolveFbo) return false;
  width = r.width;
  height = r.height;
  rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, r.resolveFbo);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL rows run bottom-up.
  size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 trade
  // places, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + row * y;
    uint8_t* b = rgba.data() + row * (height - 1 - y);
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  return gl::GetError() == GL_NO_ERROR;
}

}  // namespace tw
