/*
 * Draws cameras, shadows, particles, text and the overlay with OpenGL 3.3 into an offscreen frame,
 * which is then copied to the window or read back for a screenshot. BeginFrame clears that frame,
 * DrawView adds one camera's view, DrawOverlay lays flat quads on top, and EndFrame presents it
 * and publishes the statistics. Impl holds the GPU copies, keyed by the address of the engine
 * object and checked against owner and version, so uploads happen on first use. Draw code fills
 * one shared ShaderState, and Bind picks the matching program and sends only what changed.
 * GlFlatBatch at the end is a separate single-colour draw that shares just the shader helpers.
 */
#include "engine/platform/gl_backend.h"

#include "engine/render/render_system.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/packages/camera_effects.h"
#include "engine/particles/particle_system.h"
#include "engine/platform/font.h"
#include "engine/platform/png_file.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"


namespace ironshift {
namespace {

// Interleaved vertex of every mesh and of the streamed geometry.
struct Vertex {
  // Twelve floats, 48 bytes a vertex. SetupVertexLayout describes this order to GL through
  // offsetof, and MakeVertex fills it by position, so a field that is added or moved needs both
  // changed too.
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
  float r, g, b, a;
};

// The lit shader's body; each combination of the features below is compiled
// as its own program, since llvmpipe pays for every branch a pixel could take.
const char* kMainVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUvST;
uniform vec4 uColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCamPos;
out vec3 vFromCam;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vShadow;
out vec3 vAmbient;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  // Everything below is linear across a triangle, so it is worked out here
  // once a vertex instead of once a pixel.
  vFromCam = w.xyz - uCamPos;
  vNormal = uNormalMat * aNormal;
  vUv = aUv * uUvST.xy + uUvST.zw;
  vColor = aColor * uColor;
  // The sun's projection is orthographic: no divide.
  vShadow = (uLightViewProj * w).xyz * 0.5 + 0.5;
  float up = dot(vNormal, vNormal) > 0.0 ? normalize(vNormal).y : 0.0;
  vAmbient = mix(uGroundAmbient, uSkyAmbient, up * 0.5 + 0.5);
  gl_Position = uViewProj * w;
}
)";

// The #if switches come from ShaderState::Key by way of ProgramFor. TEXMODE 2 reads no texture, 1
// takes only alpha from a one-channel texture (the font atlas) and 0 samples full colour. FOG 1 is
// linear, 2 exponential and 3 exponential squared, with uFogParams holding density, start and end.
// Linear fog from 10 to 60 gives f = (60 - 35) / 50 = 0.5 at distance 35, an even mix. Fog comes
// after lighting, so the light does not tint it.
const char* kMainFragment = R"(
in vec3 vFromCam;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vShadow;
in vec3 vAmbient;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform float uAlphaCutoff;
out vec4 frag;

#if SHADOW
float Shadow(float ndl) {
  vec3 p = vShadow;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = uShadowTexel * (1.5 + 3.0 * (1.0 - ndl));
  // One linear-filtered compare: the hardware blends the four nearest texels.
  float lit = texture(uShadow, vec3(p.xy, p.z - bias));
  return mix(1.0 - uShadowStrength, 1.0, lit);
}
#endif

void main() {
#if TEXMODE == 2
  vec4 base = vColor;
#elif TEXMODE == 1
  vec4 base = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
#else
  vec4 base = texture(uTex, vUv) * vColor;
#endif
#if ROUND
  float d = length(vUv * 2.0 - 1.0);
  base.a *= clamp(1.0 - d, 0.0, 1.0) * 1.6;
#endif
#if ALPHA_TEST
  if (base.a < uAlphaCutoff) discard;
#endif
  vec3 c = base.rgb;
#if LIT
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, uSunDir), 0.0);
  vec3 sun = uSunColor * ndl;
#if SHADOW
  // Faces turned from the sun get no sunlight to shadow.
  if (ndl > 0.0) sun *= Shadow(ndl);
#endif
  c *= vAmbient + sun;
#endif
#if FOG > 0
  float dist = length(vFromCam);
#if FOG == 1
  float f = (uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 0.001);
#elif FOG == 2
  float f = exp(-uFogParams.x * dist);
#else
  float f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
#endif
  c = mix(uFogColor, c, clamp(f, 0.0, 1.0));
#endif
  frag = vec4(c, base.a);
}
)";

const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Many moving casters in one draw: each vertex carries its caster's model
// matrix, and the product is taken as the one-caster program takes it.
const char* kShadowBatchVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0); }
)";

// The shadow framebuffers have no colour attachment; the depth that GL writes by itself is the
// whole result, so there is nothing to compute per pixel.
const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// A single oversized triangle, (-1,-1), (3,-1), (-1,3), covers the screen. Its corners come from
// gl_VertexID, so no vertex buffer is read. With z = w = 1 it lies on the far plane, which makes
// it pass the depth test only where nothing was drawn; that needs GL_LEQUAL, as DrawSky sets.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is unprojected on the near and the far plane, and the difference of the two points is
// the view ray, whatever the camera's position. The haze is full at the horizon and fades quickly:
// at d.y = 0 the fog colour replaces the sky, while at d.y = 0.5 only 0.5^6, about 0.016, of it is
// mixed in.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
uniform float uFogAmount;
out vec4 frag;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c;
  if (d.y >= 0.0) c = mix(uHorizon, uZenith, pow(d.y, 0.55));
  else c = mix(uHorizon, uGround, clamp(-d.y * 6.0, 0.0, 1.0));
  float s = max(dot(d, uSunDir), 0.0);
  c += uSunColor * (pow(s, 900.0) * 3.0 + pow(s, 12.0) * 0.18);
  float haze = (1.0 - abs(d.y)) * uFogAmount;
  c = mix(c, uFogColor, clamp(pow(haze, 6.0), 0.0, 1.0));
  frag = vec4(c, 1.0);
}
)";

// Returns 0 with the driver's log in error, the shader object already deleted. On success the
// caller owns the shader.
GLuint Compile(GLenum type, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Once linked, the program no longer needs the shader objects. GL only marks them here and drops
  // them when the program goes, so the program's id is all that has to be kept, and the failure
  // path below deletes just that.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader program does not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Writes into whichever vertex array and array buffer are bound, so both must be bound before the
// call. Locations 0 to 3 match the layout qualifiers in kMainVertex.
void SetupVertexLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, px)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
}

// Streamed quads take the default normal. It has no effect on their look, since they are drawn
// with lighting off.
Vertex MakeVertex(Vector3 p, Vector2 uv, Color c, Vector3 n = {0, 0, -1}) {
  return {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
}

// The normal matrix of a model matrix: the inverse transpose of its upper 3x3.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
  // Under uneven scale the model matrix itself would tilt normals: stretching a surface by 2 along
  // x has to halve the x of its normal. The copy below goes column by column, the order
  // glUniformMatrix3fv expects without transposing.
  const Matrix4x4 inv = model.inverse().transpose();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.Get(r, c);
}

// Uniform locations of one program. A variant that does not use a uniform reports -1 for it, and
// GL ignores writes to -1, so Bind needs no knowledge of which features are compiled in. The
// members are filled by position in ProgramFor, so their order must stay in step with the list
// there.
struct Uniforms {
  GLint model, viewProj, lightViewProj, normalMat, uvST, color, shadowStrength, shadowTexel, sunDir, sunColor,
      skyAmbient, groundAmbient, camPos, fogColor, fogParams, alphaCutoff;
};

// What the lit shader is asked to draw with. The features pick the program;
// the values are sent to it only when they differ from what it last had.
struct ShaderState {
  // Plain float arrays in the layout GL takes, so that Bind can compare and copy them as bytes and
  // hand them straight to glUniform.
  float model[16] = {}, viewProj[16] = {}, lightViewProj[16] = {}, normalMat[9] = {};
  float uvST[4] = {1, 1, 0, 0}, color[4] = {1, 1, 1, 1};
  float camPos[3] = {}, sunDir[3] = {}, sunColor[3] = {}, skyAmbient[3] = {}, groundAmbient[3] = {},
        fogColor[3] = {}, fogParams[3] = {};
  float shadowStrength = 0, shadowTexel = 0, alphaCutoff = 0;
  bool lit = false, shadowOn = false, round = false, alphaTest = true;
  int fogMode = 0, texMode = 0;

  // Bit 0 is lit, bit 1 shadow, bit 2 round, bit 3 alpha test, bits 4 and 5 texMode, and fogMode
  // sits from bit 6 up. A lit, shadowed, alpha-tested draw with texMode 0 and fogMode 3 gives 1 +
  // 2 + 8 + 192 = 203. Shadow counts only together with lit, so unlit draws share one program
  // either way. texMode must stay within 0 to 3 or it would run into the fog bits, and ProgramFor
  // unpacks the same layout.
  int Key() const {
    return (lit ? 1 : 0) | (lit && shadowOn ? 2 : 0) | (round ? 4 : 0) | (alphaTest ? 8 : 0) | (texMode << 4) |
           (fogMode << 6);
  }
};

// GL stores uniform values per program, so every program carries its own record of what it was
// last sent; one shared record would be wrong after each switch.
struct MainProgram {
  GLuint id = 0;
  Uniforms u{};
  ShaderState sent;
  // True until the first Bind. GL starts uniforms at zero while sent starts at ShaderState's
  // defaults, such as a white colour, so comparing alone would leave a default value unsent.
  bool fresh = true;
};

}  // namespace

struct GlRenderBackend::Impl {
  // One mesh's copy on the GPU plus what the batching paths need on the CPU. The owner is weak, so
  // the cache does not keep an asset alive, and it tells a new mesh that landed on an old address
  // from the one that was uploaded.
  struct GpuMesh {
    std::weak_ptr<const Asset> owner;
    uint32_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<int, int>> parts;  // first index, count
    // The frame of the last skinning. Only entries of the skinned map use it.
    int frame = 0;
    float minAlpha = 1;  // of the vertex colours
    Vector3 lo, hi;      // the box round the uploaded positions
    // The uploaded positions and indices, for drawing a still mesh with
    // others in one batch.
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    // Where the vertices sit in the shared buffer of still meshes; -1 when
    // they are not there.
    int64_t poolBase = -1;
  };
  struct GpuTexture {
    std::weak_ptr<const Asset> owner;
    uint32_t version = ~0u;
    GLuint texture = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    float minAlpha = 0;  // of the texels
  };
  struct GpuTarget {
    std::weak_ptr<const Asset> owner;
    int width = 0, height = 0;
    GLuint fbo = 0, color = 0, depth = 0;
  };

  GLuint shadowProgram = 0, skyProgram = 0;
  // Keyed by ShaderState::Key. ProgramFor hands out pointers to the entries; these survive later
  // inserts because unordered_map does not move its elements.
  std::unordered_map<int, MainProgram> programs;
  ShaderState state;
  // What glUseProgram was last given, so Bind can skip a repeated switch. Code that changes the
  // program has to record it here, or put the recorded one back as DrawCasterBatch does; otherwise
  // Bind would send uniforms to the wrong program.
  GLuint boundProgram = 0;
  GLint shadowModel = -1, shadowLightViewProj = -1;
  GLuint shadowBatchProgram = 0, shadowBatchVao = 0, shadowBatchVbo = 0, shadowBatchIbo = 0;
  GLint shadowBatchLightViewProj = -1;
  // 19 floats, 76 bytes: the whole matrix is repeated in each vertex of a caster, which buys a
  // single draw call for many casters that move separately.
  struct BatchVertex {
    float p[3];
    float model[16];
  };
  std::vector<BatchVertex> batchVertices;
  std::vector<uint32_t> batchIndices;
  GLint skyInvViewProj = -1, skyZenith = -1, skyHorizon = -1, skyGround = -1, skySunDir = -1, skySunColor = -1,
        skyFogColor = -1, skyFogAmount = -1;
  // A core profile refuses to draw without a vertex array bound, so the sky triangle, which reads
  // no attributes, binds this one.
  GLuint emptyVao = 0;
  GLuint streamVao = 0, streamVbo = 0;
  GLuint whiteTexture = 0, fontTexture = 0;
  int shadowSize = 0;
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
  int frameWidth = 0, frameHeight = 0;
  // While either is zero, EndFrame copies nothing to the window and the frame stays offscreen.
  int presentWidth = 0, presentHeight = 0;
  bool frameReady = false;
  int frameCount = 0;
  // The engine's scene loads as of the last frame drawn: a new scene leaves
  // the copies of the one it replaced unowned.
  uint64_t sceneLoads = 0;

  // Keys are compared and never followed: an entry may outlive its object until Purge, and
  // owner.lock() decides whether it still matches. References to entries stay valid when others
  // are inserted, which DrawView relies on when it holds one mesh's record while looking up the
  // next.
  std::unordered_map<const void*, GpuMesh> meshes;
  // Keyed by renderer and not by mesh, since two renderers that share a mesh can be in different
  // poses.
  std::unordered_map<const void*, GpuMesh> skinned;
  std::unordered_map<const void*, GpuTexture> textures;
  std::unordered_map<const void*, GpuTarget> targets;
  std::shared_ptr<const Font> font;

  // current and drawCalls count the frame being drawn; EndFrame copies them to last and
  // lastDrawCalls, so callers read the numbers of a finished frame.
  RenderStats current, last;
  int drawCalls = 0, lastDrawCalls = 0;
  // Scratch vertices shared by lines, 3D text, particles and the overlay. Each user has to leave
  // it empty, as DrawStream does, or its leftovers would be drawn with the next user's material.
  std::vector<Vertex> stream;

  // A run of overlay pieces drawn in one call, and the boxes of its pieces
  // in pixels.
  struct OverlayRun {
    struct Box {
      float x0, y0, x1, y1;
    };
    GLuint texture = 0;
    int mode = 0;
    std::vector<Vertex> vertices;
    std::vector<Box> boxes;
    // A pixel on the edge of a box may be covered by it, so boxes that
    // only touch, or come within a pixel, count as overlapping.
    bool Overlaps(const Box& b) const {
      for (const Box& a : boxes)
        if (a.x0 <= b.x1 + 1.0f && b.x0 <= a.x1 + 1.0f && a.y0 <= b.y1 + 1.0f && b.y0 <= a.y1 + 1.0f) return true;
      return false;
    }
  };
  // Kept from one overlay to the next so that the vertex storage is reused. Only the first
  // usedRuns entries in DrawOverlay have a meaning at any moment.
  std::vector<OverlayRun> overlayRuns;

  // Everything here is freed through GL, so the context must still be current. GL ignores the name
  // 0 in these calls, so objects that were never made, such as the font texture when no font was
  // found or the pool before its first draw, need no check.
  ~Impl() {
    for (auto& [k, m] : meshes) FreeMesh(m);
    for (auto& [k, m] : skinned) FreeMesh(m);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.texture);
    for (auto& [k, t] : targets) FreeTarget(t);
    for (auto& [k, v] : shadowViews) FreeShadowView(v);
    GLuint tex[] = {whiteTexture, fontTexture, frameColor};
    glDeleteTextures(3, tex);
    glDeleteRenderbuffers(1, &frameDepth);
    glDeleteFramebuffers(1, &frameFbo);
    GLuint vaos[] = {emptyVao, streamVao, shadowBatchVao, poolVao};
    glDeleteVertexArrays(4, vaos);
    GLuint buffers[] = {streamVbo, shadowBatchVbo, shadowBatchIbo, poolVbo, poolIbo};
    glDeleteBuffers(5, buffers);
    glDeleteProgram(shadowBatchProgram);
    for (auto& [k, p] : programs) glDeleteProgram(p.id);
    glDeleteProgram(shadowProgram);
    glDeleteProgram(skyProgram);
  }

  static void FreeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    GLuint b[] = {m.vbo, m.ibo};
    glDeleteBuffers(2, b);
  }
  static void FreeTarget(GpuTarget& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
  }

  // Needs a current context. Returns false with the reason at the first program that fails to
  // build; whatever was made before that is released by ~Impl when Create drops the object.
  bool Init(std::string& error) {
    // The overlay's and the city's programs: a shader that does not build fails here, not mid-frame.
    state.lit = false;
    if (!ProgramFor(state, error)) return false;
    state.lit = true;
    state.shadowOn = true;
    state.fogMode = 3;
    if (!ProgramFor(state, error)) return false;
    // The two trial builds changed the shared state; it goes back to defaults so that no draw
    // inherits their features.
    state = ShaderState{};
    shadowProgram = Link(kShadowVertex, kShadowFragment, error);
    if (!shadowProgram) return false;
    skyProgram = Link(kSkyVertex, kSkyFragment, error);
    if (!skyProgram) return false;
    shadowModel = glGetUniformLocation(shadowProgram, "uModel");
    shadowLightViewProj = glGetUniformLocation(shadowProgram, "uLightViewProj");
    shadowBatchProgram = Link(kShadowBatchVertex, kShadowFragment, error);
    if (!shadowBatchProgram) return false;
    shadowBatchLightViewProj = glGetUniformLocation(shadowBatchProgram, "uLightViewProj");
    glGenVertexArrays(1, &shadowBatchVao);
    glGenBuffers(1, &shadowBatchVbo);
    glGenBuffers(1, &shadowBatchIbo);
    glBindVertexArray(shadowBatchVao);
    glBindBuffer(GL_ARRAY_BUFFER, shadowBatchVbo);
    // The element buffer binding is part of the vertex array, so DrawCasterBatch gets it back by
    // binding the array. The GL_ARRAY_BUFFER binding is not, which is why it is bound again there
    // before the upload.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowBatchIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, p)));
    // A mat4 input takes four consecutive vec4 locations, here 1 to 4, one per matrix column.
    // Column c starts c * 16 bytes into model.
    for (GLuint c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(1 + c);
      glVertexAttribPointer(1 + c, 4, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                            reinterpret_cast<void*>(offsetof(BatchVertex, model) + c * 4 * sizeof(float)));
    }
    glBindVertexArray(0);
    auto sky = [&](const char* n) { return glGetUniformLocation(skyProgram, n); };
    skyInvViewProj = sky("uInvViewProj");
    skyZenith = sky("uZenith");
    skyHorizon = sky("uHorizon");
    skyGround = sky("uGround");
    skySunDir = sky("uSunDir");
    skySunColor = sky("uSunColor");
    skyFogColor = sky("uFogColor");
    skyFogAmount = sky("uFogAmount");


    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &streamVao);
    glGenBuffers(1, &streamVbo);
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    SetupVertexLayout();
    glBindVertexArray(0);

    // A single white texel multiplies to no change, so it serves wherever a draw has no texture of
    // its own.
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture = MakeTexture(1, 1, GL_RGBA, white, false);

    font = Font::Default();
    if (font) {
      // The atlas holds one byte a texel, so its rows are read tightly packed whatever their
      // width. The default of 4 is put back for the RGBA uploads that follow.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      fontTexture = MakeTexture(font->atlasWidth, font->atlasHeight, GL_RED, font->atlas.data(), true);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glGenFramebuffers(1, &frameFbo);
    return true;
  }

  // Finds the program for the features in s, or builds it. Only features matter here; the values
  // are sent by Bind. On failure it returns null with error set and caches nothing, so the same
  // combination is compiled again the next time it is asked for.
  MainProgram* ProgramFor(const ShaderState& s, std::string& error) {
    const int key = s.Key();
    auto it = programs.find(key);
    if (it != programs.end()) return &it->second;
    // GLSL wants #version ahead of everything else, so it opens the generated defines and the two
    // shader bodies carry none. Key 203 becomes LIT 1, SHADOW 1, ROUND 0, ALPHA_TEST 1, TEXMODE 0,
    // FOG 3.
    const std::string defines = "#version 330 core\n#define LIT " + std::to_string(key & 1) + "\n#define SHADOW " +
                                std::to_string((key >> 1) & 1) + "\n#define ROUND " + std::to_string((key >> 2) & 1) +
                                "\n#define ALPHA_TEST " + std::to_string((key >> 3) & 1) + "\n#define TEXMODE " +
                                std::to_string((key >> 4) & 3) + "\n#define FOG " + std::to_string(key >> 6) + "\n";
    const GLuint id = Link((defines + kMainVertex).c_str(), (defines + kMainFragment).c_str(), error);
    if (!id) return nullptr;
    MainProgram& p = programs[key];
    p.id = id;
    auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
    p.u = {loc("uModel"),     loc("uViewProj"),      loc("uLightViewProj"), loc("uNormalMat"),
           loc("uUvST"),      loc("uColor"),         loc("uShadowStrength"), loc("uShadowTexel"),
           loc("uSunDir"),    loc("uSunColor"),      loc("uSkyAmbient"),    loc("uGroundAmbient"),
           loc("uCamPos"),    loc("uFogColor"),      loc("uFogParams"),     loc("uAlphaCutoff")};
    // glUniform acts on the program in use, hence the switch, which boundProgram has to reflect.
    // The units are set once for the life of the program: SetMaterial binds the surface texture on
    // unit 0 and SetFrameUniforms the shadow map on unit 1.
    glUseProgram(id);
    glUniform1i(glGetUniformLocation(id, "uTex"), 0);
    glUniform1i(glGetUniformLocation(id, "uShadow"), 1);
    boundProgram = id;
    return &p;
  }

  // Makes the program for the current state current and brings its uniforms up to date.
  bool Bind() {
    std::string error;
    MainProgram* p = ProgramFor(state, error);
    if (!p) {
      Log::Error(error);
      return false;
    }
    if (boundProgram != p->id) {
      glUseProgram(p->id);
      boundProgram = p->id;
    }
    ShaderState& was = p->sent;
    // Read before the flag is cleared, so that the first pass over the uniforms sends all of them.
    const bool all = p->fresh;
    p->fresh = false;
    // Compares bytes, records the new ones and tells whether to upload. The arguments are
    // references to arrays, so sizeof covers the whole array and not a pointer.
    auto changed = [&](const auto& now, auto& before) {
      if (!all && std::memcmp(&now, &before, sizeof now) == 0) return false;
      std::memcpy(&before, &now, sizeof now);
      return true;
    };
    const Uniforms& u = p->u;
    if (changed(state.model, was.model)) glUniformMatrix4fv(u.model, 1, GL_FALSE, state.model);
    if (changed(state.normalMat, was.normalMat)) glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, state.normalMat);
    if (changed(state.viewProj, was.viewProj)) glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, state.viewProj);
    if (changed(state.lightViewProj, was.lightViewProj))
      glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, state.lightViewProj);
    if (changed(state.uvST, was.uvST)) glUniform4fv(u.uvST, 1, state.uvST);
    if (changed(state.color, was.color)) glUniform4fv(u.color, 1, state.color);
    if (changed(state.camPos, was.camPos)) glUniform3fv(u.camPos, 1, state.camPos);
    if (changed(state.sunDir, was.sunDir)) glUniform3fv(u.sunDir, 1, state.sunDir);
    if (changed(state.sunColor, was.sunColor)) glUniform3fv(u.sunColor, 1, state.sunColor);
    if (changed(state.skyAmbient, was.skyAmbient)) glUniform3fv(u.skyAmbient, 1, state.skyAmbient);
    if (changed(state.groundAmbient, was.groundAmbient)) glUniform3fv(u.groundAmbient, 1, state.groundAmbient);
    if (changed(state.fogColor, was.fogColor)) glUniform3fv(u.fogColor, 1, state.fogColor);
    if (changed(state.fogParams, was.fogParams)) glUniform3fv(u.fogParams, 1, state.fogParams);
    if (changed(state.shadowStrength, was.shadowStrength)) glUniform1f(u.shadowStrength, state.shadowStrength);
    if (changed(state.shadowTexel, was.shadowTexel)) glUniform1f(u.shadowTexel, state.shadowTexel);
    if (changed(state.alphaCutoff, was.alphaCutoff)) glUniform1f(u.alphaCutoff, state.alphaCutoff);
    return true;
  }

  // Leaves the new texture bound on the active unit. GL_RED is stored as one 8-bit channel, any
  // other format as RGBA8. Null pixels only reserve storage, as the render targets need. Edges are
  // clamped so that filtering does not wrap to the opposite side.
  static GLuint MakeTexture(int w, int h, GLenum format, const void* pixels, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
  }

  // Rebuilds the colour texture and the depth buffer when the size changes. A zero or negative
  // size becomes 1, since a framebuffer with an empty attachment is not complete. The new storage
  // has no picture yet, so frameReady drops and Screenshot refuses until the next EndFrame.
  void EnsureFrame(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w == frameWidth && h == frameHeight && frameColor) return;
    if (frameColor) glDeleteTextures(1, &frameColor);
    if (frameDepth) glDeleteRenderbuffers(1, &frameDepth);
    frameColor = MakeTexture(w, h, GL_RGBA, nullptr, false);
    glGenRenderbuffers(1, &frameDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    frameWidth = w;
    frameHeight = h;
    frameReady = false;
  }

  // The GPU side of a render texture, rebuilt when its size changes or when another render texture
  // has taken the same address. For a brand-new entry FreeTarget only passes zero names, which GL
  // ignores.
  GpuTarget* Target(RenderTexture* rt) {
    GpuTarget& t = targets[rt];
    const int w = std::max(1, rt->width()), h = std::max(1, rt->height());
    if (t.owner.lock().get() == rt && t.width == w && t.height == h && t.fbo) return &t;
    FreeTarget(t);
    t = GpuTarget{};
    // Made mid-frame when a material first samples it: the framebuffer being drawn stays bound.
    GLint drawing = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
    t.owner = rt->weak_from_this();
    t.width = w;
    t.height = h;
    t.color = MakeTexture(w, h, GL_RGBA, nullptr, false);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawing));
    return &t;
  }

  // Null and texture kinds not handled here give the white texel. A render texture gives the
  // colour of its target, made on the spot if no camera has drawn to it. An upload leaves its
  // texture bound on the active unit, so callers select the unit first and bind the result
  // themselves.
  GLuint TextureOf(const Texture* texture) {
    if (!texture) return whiteTexture;
    if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) return Target(const_cast<RenderTexture*>(rt))->color;
    auto* t2 = dynamic_cast<const Texture2D*>(texture);
    if (!t2) return whiteTexture;
    GpuTexture& g = textures[texture];
    const bool same = g.owner.lock().get() == texture;
    if (same && g.version == t2->version() && g.filter == t2->filterMode && g.wrap == t2->wrapMode) return g.texture;
    // An entry left by a dead texture at this address is thrown away. When the same texture has
    // merely changed, its GL name is kept and refilled below.
    if (!same && g.texture) {
      glDeleteTextures(1, &g.texture);
      g = GpuTexture{};
    }
    if (!g.texture) glGenTextures(1, &g.texture);
    g.owner = t2->weak_from_this();
    g.version = t2->version();
    g.filter = t2->filterMode;
    g.wrap = t2->wrapMode;
    glBindTexture(GL_TEXTURE_2D, g.texture);
    const auto& pixels = t2->GetPixels32();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The lowest alpha in the image lets SetMaterial tell whether the alpha test can ever reject a
    // pixel. One fully clear texel is enough to bring it to 0; an empty image counts as 0 as well,
    // which keeps the test on.
    uint8_t lowest = 255;
    for (const auto& px : pixels) lowest = std::min(lowest, px.a);
    g.minAlpha = pixels.empty() ? 0.0f : static_cast<float>(lowest) / 255.0f;
    const bool point = t2->filterMode == FilterMode::Point;
    const bool mip = !point && t2->width() > 1 && t2->height() > 1;
    if (mip) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point ? GL_NEAREST : (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = t2->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.texture;
  }

  // Fills the GL buffers and everything derived from the vertices: lowest alpha, bounding box,
  // positions, indices and parts. A second call on the same record reuses the GL names, so a mesh
  // that changes, or is skinned each frame, does not allocate new objects.
  static void Upload(GpuMesh& g, const std::vector<Vertex>& vertices, const Mesh& mesh) {
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    SetupVertexLayout();
    g.minAlpha = 1;
    g.positions.resize(vertices.size() * 3);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      g.positions[3 * i] = vertices[i].px;
      g.positions[3 * i + 1] = vertices[i].py;
      g.positions[3 * i + 2] = vertices[i].pz;
    }
    // The box starts from the first vertex and not from zero, so the origin is not drawn into it.
    // A mesh without vertices gets a zero box.
    g.lo = vertices.empty() ? Vector3() : Vector3(vertices[0].px, vertices[0].py, vertices[0].pz);
    g.hi = g.lo;
    for (const Vertex& v : vertices) {
      g.minAlpha = std::min(g.minAlpha, v.a);
      g.lo = Vector3::Min(g.lo, Vector3(v.px, v.py, v.pz));
      g.hi = Vector3::Max(g.hi, Vector3(v.px, v.py, v.pz));
    }
    std::vector<uint32_t> indices;
    g.parts.clear();
    const int n = static_cast<int>(mesh.vertices.size());
    for (int s = 0; s < std::max(1, mesh.subMeshCount()); ++s) {
      const auto& tris = mesh.GetTriangles(s);
      const int first = static_cast<int>(indices.size());
      // An index outside the vertex array is redirected to vertex 0: with 8 vertices, index 9
      // becomes 0. The count stays the same, so first and count in parts still line up.
      for (int32_t i : tris) indices.push_back(i >= 0 && i < n ? static_cast<uint32_t>(i) : 0u);
      g.parts.emplace_back(first, static_cast<int>(tris.size()));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    g.indices = std::move(indices);
    glBindVertexArray(0);
  }

  // An attribute array is used only if it has one entry per vertex; otherwise the whole mesh falls
  // back to up normals, zero uv or white. Null or empty bones leave the vertices in the mesh's own
  // space.
  static std::vector<Vertex> VerticesOf(const Mesh& mesh, const std::vector<Matrix4x4>* bones) {
    std::vector<Vertex> out(mesh.vertices.size());
    const bool hasN = mesh.normals.size() == mesh.vertices.size();
    const bool hasUv = mesh.uv.size() == mesh.vertices.size();
    const bool hasC = mesh.colors.size() == mesh.vertices.size();
    const bool skin = bones && !bones->empty() && mesh.boneWeights.size() == mesh.vertices.size();
    for (std::size_t i = 0; i < out.size(); ++i) {
      Vector3 p = mesh.vertices[i];
      Vector3 n = hasN ? mesh.normals[i] : Vector3::up();
      if (skin) {
        const BoneWeight& w = mesh.boneWeights[i];
        Vector3 sp, sn;
        const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
        for (int k = 0; k < 4; ++k) {
          // Unused influences are skipped; the index check keeps the read inside bones. The
          // position is the weighted sum of where each bone would carry the vertex: weights 0.75
          // and 0.25 land it a quarter of the way from the first bone's placement to the second's.
          // The summed normal is not of unit length, which the fragment shader corrects.
          if (wt[k] <= 0 || idx[k] < 0 || idx[k] >= static_cast<int>(bones->size())) continue;
          const Matrix4x4& m = (*bones)[static_cast<std::size_t>(idx[k])];
          sp = sp + m.MultiplyPoint3x4(p) * wt[k];
          sn = sn + m.MultiplyVector(n) * wt[k];
        }
        p = sp;
        n = sn;
      }
      const Vector2 uv = hasUv ? mesh.uv[i] : Vector2(0, 0);
      const Color c = hasC ? mesh.colors[i] : Color::white();
      out[i] = MakeVertex(p, uv, c, n);
    }
    return out;
  }

  // The current copy of a mesh, uploaded when it is new, when its version moved on or when the
  // address now belongs to another mesh.
  GpuMesh* MeshOf(const Mesh* mesh) {
    GpuMesh& g = meshes[mesh];
    if (g.vao && g.owner.lock().get() == mesh && g.version == mesh->version()) return &g;
    // A mesh seen for the first time joins the pool; one that changes is
    // drawn on its own from then on, so a mesh remade each frame never
    // grows the pool.
    const bool first = !g.vao || g.owner.lock().get() != mesh;
    g.owner = mesh->weak_from_this();
    g.version = mesh->version();
    const std::vector<Vertex> vertices = VerticesOf(*mesh, nullptr);
    Upload(g, vertices, *mesh);
    g.poolBase = -1;
    // The limit is 1,048,576 vertices, 48 MiB at 48 bytes each. A mesh that would pass it stays
    // out, keeps poolBase at -1 and is drawn from its own buffers.
    if (first && poolData.size() + vertices.size() <= kPoolMost) {
      g.poolBase = static_cast<int64_t>(poolData.size());
      poolData.insert(poolData.end(), vertices.begin(), vertices.end());
      poolStale = true;
    }
    return &g;
  }

  // The still meshes' vertices in one buffer, so that a run of them drawn
  // with one material and one model matrix (the city's blocks) is one draw of
  // their triangles in the same order. Emptied with the scene.
  static constexpr std::size_t kPoolMost = 1u << 20;
  GLuint poolVao = 0, poolVbo = 0, poolIbo = 0;
  std::vector<Vertex> poolData;
  // Set whenever poolData changes. The next DrawPooled then uploads the whole pool again, so
  // several new meshes in one frame can share one upload.
  bool poolStale = false;
  std::vector<uint32_t> poolIndices;

  // Every poolBase has to be reset along with the data, or PooledOf would offer offsets to
  // vertices that are gone. Meshes that outlive the clear still have their own buffers and are
  // drawn from those.
  void ClearPool() {
    poolData.clear();
    poolStale = true;
    for (auto& [k, g] : meshes) g.poolBase = -1;
  }

  // Draws the triangles of items [begin, end), which share the material, the
  // model matrix and the alpha test, from the pool in one call.
  void DrawPooled(const DrawItem* const* begin, const DrawItem* const* end) {
    if (!poolVao) {
      glGenVertexArrays(1, &poolVao);
      glGenBuffers(1, &poolVbo);
      glGenBuffers(1, &poolIbo);
      glBindVertexArray(poolVao);
      glBindBuffer(GL_ARRAY_BUFFER, poolVbo);
      SetupVertexLayout();
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, poolIbo);
      poolStale = true;
    }
    poolIndices.clear();
    for (const DrawItem* const* it = begin; it != end; ++it) {
      const GpuMesh* g = MeshOf((*it)->mesh);
      const auto [first, count] = g->parts[static_cast<std::size_t>((*it)->submesh)];
      const auto base = static_cast<uint32_t>(g->poolBase);
      // Indices count from the start of the mesh, so they are shifted to where its vertices begin
      // in the pool: with poolBase 500, index 3 becomes 503.
      for (int k = first; k < first + count; ++k) poolIndices.push_back(base + g->indices[static_cast<std::size_t>(k)]);
    }
    SetModel((*begin)->model);
    if (!Bind()) return;
    // This also brings back poolIbo as the element buffer, which the index upload below writes to.
    // Binding another vertex array first would overwrite that mesh's indices.
    glBindVertexArray(poolVao);
    if (poolStale) {
      glBindBuffer(GL_ARRAY_BUFFER, poolVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(poolData.size() * sizeof(Vertex)), poolData.data(),
                   GL_STATIC_DRAW);
      poolStale = false;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(poolIndices.size() * sizeof(uint32_t)),
                 poolIndices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(poolIndices.size()), GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    current.triangles += static_cast<int>(poolIndices.size()) / 3;
  }

  // The pooled mesh an opaque item draws, or null when it is drawn on its own.
  GpuMesh* PooledOf(const DrawItem& item) {
    // Calls MeshOf, so asking the question may upload the mesh and add it to the pool. Skinned
    // meshes are turned away, as their vertices change with the pose.
    if (item.kind != RendererKind::Mesh || !item.mesh) return nullptr;
    GpuMesh* g = MeshOf(item.mesh);
    if (g->poolBase < 0 || item.submesh < 0 || item.submesh >= static_cast<int>(g->parts.size()) ||
        g->parts[static_cast<std::size_t>(item.submesh)].second == 0)
      return nullptr;
    return g;
  }

  // Skinned on the CPU once a frame into the renderer's own buffer, in world space.
  GpuMesh* SkinnedOf(const SkinnedMeshRenderer* r) {
    GpuMesh& g = skinned[r];
    // The shadow pass and each camera may ask for the same renderer within one frame; only the
    // first request pays for the skinning.
    if (g.vao && g.frame == frameCount) return &g;
    g.frame = frameCount;
    const std::vector<Matrix4x4> bones = r->BoneMatrices();
    Upload(g, VerticesOf(*r->sharedMesh, &bones), *r->sharedMesh);
    return &g;
  }

  // Frees the copies whose owners are gone; after a scene change also every
  // skinned buffer and shadow record, which belong to renderers and are
  // rebuilt from the next draw.
  void Purge(bool sceneChanged = false) {
    if (sceneChanged) {
      ClearPool();
      for (auto& [renderer, g] : skinned) FreeMesh(g);
      skinned.clear();
      casters.clear();
      for (auto& [camera, v] : shadowViews) FreeShadowView(v);
      shadowViews.clear();
      // The maps were just deleted, and SetFrameUniforms would otherwise bind a freed name.
      sampledShadowMap = 0;
    }
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired()) {
        FreeMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = skinned.begin(); it != skinned.end();) {
      // A buffer goes once its renderer has not been drawn for more than two frames: last skinned
      // in frame 10, it is freed by a purge in frame 13 or later. If the renderer shows up again,
      // the buffer is simply rebuilt.
      if (it->second.frame + 2 < frameCount) {
        FreeMesh(it->second);
        it = skinned.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = targets.begin(); it != targets.end();) {
      if (it->second.owner.expired()) {
        FreeTarget(it->second);
        it = targets.erase(it);
      } else {
        ++it;
      }
    }
    // A camera that has not drawn shadows for a while gives its maps back.
    for (auto it = shadowViews.begin(); it != shadowViews.end();) {
      if (it->second.lastUsed + 120 < frameCount) {
        if (sampledShadowMap == it->second.map || sampledShadowMap == it->second.staticMap) sampledShadowMap = 0;
        FreeShadowView(it->second);
        it = shadowViews.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Draws the gathered vertices with the state the caller has prepared, so material and model come
  // first. The alpha test is on because nothing tracks the lowest alpha of streamed vertices. The
  // stream is emptied even when Bind fails, so the vertices cannot slip into the next draw.
  void DrawStream(GLenum mode) {
    if (stream.empty()) return;
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.size() * sizeof(Vertex)), stream.data(),
                 GL_STREAM_DRAW);
    state.alphaTest = true;
    if (Bind()) {
      glDrawArrays(mode, 0, static_cast<GLsizei>(stream.size()));
      ++drawCalls;
    }
    stream.clear();
  }

  // Makes the triangles a-b-c and a-c-d, so the corners must go round the quad in order. Either
  // direction will do, as face culling is off.
  void PushQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector2 ua, Vector2 ub, Vector2 uc, Vector2 ud, Color ca,
                Color cb, Color cc, Color cd) {
    stream.push_back(MakeVertex(a, ua, ca));
    stream.push_back(MakeVertex(b, ub, cb));
    stream.push_back(MakeVertex(c, uc, cc));
    stream.push_back(MakeVertex(a, ua, ca));
    stream.push_back(MakeVertex(c, uc, cc));
    stream.push_back(MakeVertex(d, ud, cd));
  }

  // The view's per-camera state shared by every draw.
  struct ViewState {
    Matrix4x4 viewProj;
    Matrix4x4 lightViewProj;
    Vector3 camPos;
    Vector3 camRight, camUp;
    bool shadowOn = false;
  };

  // The early return saves the matrix inverse in NormalMatrix. It holds because the model and its
  // normal matrix are written only together, so an unchanged model means an unchanged normal
  // matrix.
  void SetModel(const Matrix4x4& model) {
    if (std::memcmp(state.model, model.m, sizeof state.model) == 0) return;
    std::memcpy(state.model, model.m, sizeof state.model);
    NormalMatrix(model, state.normalMat);
  }

  // The lowest alpha the bound material can give before vertex colours; an
  // opaque draw whose every pixel clears the cutoff needs no discard, which
  // lets the depth test run before the shader.
  float materialMinAlpha = 0;

  // Turns a material into shader state and sets blending and depth writes; nothing is drawn or
  // sent until Bind. Null means white, untextured and opaque. It resets round, texMode and
  // blending, so callers that want something else (lines, text, particles) have to set it after
  // this call.
  void SetMaterial(const Material* m, bool lit) {
    Color c = m ? m->color : Color::white();
    const float color[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(state.color, color, sizeof color);
    const Vector2 s = m ? m->mainTextureScale : Vector2(1, 1);
    const Vector2 o = m ? m->mainTextureOffset : Vector2(0, 0);
    const float uvST[4] = {s.x, s.y, o.x, o.y};
    std::memcpy(state.uvST, uvST, sizeof uvST);
    // Unit 0 is selected before TextureOf, which may upload and so rebind a texture; on unit 1
    // that would displace the shadow map.
    glActiveTexture(GL_TEXTURE0);
    float textureMinAlpha = 1;
    if (m && m->mainTexture) {
      glBindTexture(GL_TEXTURE_2D, TextureOf(m->mainTexture.get()));
      // Render textures are kept in targets and so are not found here. They count as possibly
      // clear, which keeps the alpha test on.
      auto it = textures.find(m->mainTexture.get());
      textureMinAlpha = it != textures.end() && it->second.texture ? it->second.minAlpha : 0.0f;
    } else {
      glBindTexture(GL_TEXTURE_2D, whiteTexture);
    }
    state.texMode = m && m->mainTexture ? 0 : 2;
    const bool unlit = m && m->shader.find("Unlit") != std::string::npos;
    state.lit = lit && !unlit;
    // Cutout materials drop pixels below half alpha. The others drop only what is practically
    // invisible: an 8-bit alpha of 1 is 1/255, about 0.0039, and still passes 0.003.
    const bool cutout = m && m->renderQueue >= Material::kAlphaTestQueue && !m->transparent();
    state.alphaCutoff = cutout ? 0.5f : 0.003f;
    // A texture whose lowest alpha is 0.5 under a tint of 0.8 gives 0.4, above 0.003, so
    // DrawMeshItem can leave the test out when the vertex colours are opaque. Cutout and
    // transparent materials give 0, which keeps it on for any mesh.
    materialMinAlpha = cutout || (m && m->transparent()) ? 0.0f : textureMinAlpha * std::max(c.a, 0.0f);
    state.round = false;
    // Transparent surfaces are tested against depth but do not write it; otherwise one of them
    // would hide another that is drawn later behind it.
    if (m && m->transparent()) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
  }

  // A shadow caster as seen over the last frames: casters that have not moved
  // for a while are drawn once into the cached static map.
  struct Caster {
    Matrix4x4 model;
    const void* mesh = nullptr;
    uint32_t version = 0;
    int changed = 0;
    int seen = 0;
  };
  // Frames a caster must stay unchanged before it is drawn into the static map. Joining or leaving
  // the still group changes the signature and costs a redraw of that map, so the wait keeps things
  // that only pause from causing one each time.
  static constexpr int kStillFrames = 30;
  std::unordered_map<const Renderer*, Caster> casters;
  struct CasterItem {
    Renderer* renderer;
    GpuMesh* mesh;
    Matrix4x4 model;
  };
  // Refilled by each ShadowPass and kept as members only for their storage. The pointers inside
  // hold for that pass alone.
  std::vector<CasterItem> stillCasters, movingCasters;

  // A texel rectangle of a shadow map, [x0, x1) × [y0, y1); empty when x0 >= x1.
  struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    // The comparison includes the edges, so [0, 4) and [4, 8) count as touching and are merged
    // into one rectangle.
    bool Touches(const TexelRect& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    void Add(const TexelRect& o) {
      x0 = std::min(x0, o.x0);
      y0 = std::min(y0, o.y0);
      x1 = std::max(x1, o.x1);
      y1 = std::max(y1, o.y1);
    }
  };
  // Where the moving casters were drawn: a few rectangles, each the box of the
  // casters that overlap in it (the robot's parts make one, each soldier or car
  // across the city another), so mending the map copies little of it.
  struct TexelRects {
    static constexpr std::size_t kMost = 24;
    std::vector<TexelRect> rects;
    void Add(TexelRect r) {
      if (r.empty()) return;
      for (std::size_t i = 0; i < rects.size();) {
        // r swallows each rectangle it touches. The scan then starts over, because the larger r
        // may now reach one it had already passed; in the end no two stored rectangles touch.
        if (rects[i].Touches(r)) {
          r.Add(rects[i]);
          rects[i] = rects.back();
          rects.pop_back();
          i = 0;
        } else {
          ++i;
        }
      }
      rects.push_back(r);
      // Past the most, the two that grow least when joined become one.
      while (rects.size() > kMost) {
        // Tries every pair and takes the one whose joined box has the smallest area. At 25
        // rectangles, one past the most, that is 300 pairs.
        std::size_t a = 0, b = 1;
        long best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
          for (std::size_t j = i + 1; j < rects.size(); ++j) {
            TexelRect u = rects[i];
            u.Add(rects[j]);
            const long growth = static_cast<long>(u.x1 - u.x0) * (u.y1 - u.y0);
            if (best < 0 || growth < best) best = growth, a = i, b = j;
          }
        TexelRect joined = rects[a];
        joined.Add(rects[b]);
        // b is the larger index, so removing it first leaves a in place. The joined box goes
        // through Add again because it may touch others; two are removed and at most one comes
        // back, so the loop ends.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(a));
        Add(joined);
      }
    }
  };

  // Each camera's shadow maps: the still casters drawn once for its light
  // projection, and the map it samples, which is the still one with the moving
  // casters drawn over it. Views kept apart, so a second camera (the minimap)
  // with its own light projection leaves the first one's cache standing.
  struct ShadowView {
    // staticFbo draws into staticMap and fbo into map. The shader samples one of the two maps,
    // whichever ShadowPass chose in sampledShadowMap.
    GLuint staticFbo = 0, staticMap = 0, fbo = 0, map = 0;
    int size = 0;
    Matrix4x4 staticLightViewProj = Matrix4x4::zero();
    uint64_t staticSignature = 0;
    bool staticValid = false;
    // The sampled map equals the static one outside `dirty`, where the last
    // frame's moving casters were drawn.
    bool mapFromStatic = false;
    TexelRects dirty;
    int lastUsed = 0;
  };
  // The camera pointer is a key and is not followed, so a record may outlive its camera until
  // Purge ages it out.
  std::unordered_map<const Camera*, ShadowView> shadowViews;

  // Also resets the record to blank, so ShadowMapsOf sees size 0 and builds new maps, with
  // staticValid false so that they are redrawn.
  static void FreeShadowView(ShadowView& v) {
    GLuint maps[] = {v.staticMap, v.map};
    glDeleteTextures(2, maps);
    GLuint fbos[] = {v.staticFbo, v.fbo};
    glDeleteFramebuffers(2, fbos);
    v = ShadowView{};
  }

  // With the compare mode set, a sampler2DShadow read returns how far the point is lit and not a
  // depth: 1 where its depth is at most the stored one. Together with linear filtering that gives
  // the soft edge of one texel which the fragment shader counts on.
  static GLuint MakeDepthMap(int size) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return t;
  }

  ShadowView& ShadowMapsOf(const Camera* camera, int size) {
    ShadowView& v = shadowViews[camera];
    v.lastUsed = frameCount;
    if (v.size == size && v.map) return v;
    FreeShadowView(v);
    // FreeShadowView has just blanked the record, so the stamp is written a second time; at 0 the
    // next Purge could take the maps back.
    v.lastUsed = frameCount;
    v.size = size;
    v.map = MakeDepthMap(size);
    v.staticMap = MakeDepthMap(size);
    glGenFramebuffers(1, &v.fbo);
    glGenFramebuffers(1, &v.staticFbo);
    for (auto [fbo, map] : {std::pair{v.fbo, v.map}, std::pair{v.staticFbo, v.staticMap}}) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map, 0);
      // There is no colour attachment, and in GL 3.3 a framebuffer whose draw or read buffer names
      // a missing one is incomplete. Turning both off makes the depth-only framebuffer usable.
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
    }
    return v;
  }

  // The texels a caster can touch: its drawn vertices' box seen by the light,
  // with a texel to spare round it.
  static TexelRect TexelsOf(const GpuMesh& g, const Matrix4x4& model, const Matrix4x4& lightViewProj, int size) {
    const Matrix4x4 m = lightViewProj * model;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // The bits of i choose low or high on each axis, so i = 5 is (hi.x, lo.y, hi.z). The light's
    // projection is orthographic, so the 3x4 product suffices and the box of the eight corners
    // holds everything inside.
    for (int i = 0; i < 8; ++i) {
      const Vector3 p = m.MultiplyPoint3x4(
          {(i & 1) ? g.hi.x : g.lo.x, (i & 2) ? g.hi.y : g.lo.y, (i & 4) ? g.hi.z : g.lo.z});
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    const float half = 0.5f * static_cast<float>(size);
    // Maps -1..1 to 0..size. With size 2048, an x range of 0 to 0.01 becomes floor(1024 - 1) =
    // 1023 to floor(1034.24 + 2) = 1036. The upper end is exclusive, hence the larger pad. A box
    // fully outside the map is clamped to an empty rectangle, which TexelRects::Add ignores.
    auto texel = [&](float ndc, float pad) {
      return static_cast<int>(std::clamp(std::floor((ndc + 1.0f) * half + pad), 0.0f, static_cast<float>(size)));
    };
    TexelRect r{texel(x0, -1.0f), texel(y0, -1.0f), texel(x1, 2.0f), texel(y1, 2.0f)};
    return r;
  }

  // Needs shadowProgram in use with its light matrix set. Part s takes material s, and parts
  // beyond the list take the last one. Transparent parts cast no shadow; a renderer without
  // materials counts as solid.
  void DrawCaster(const Renderer* r, GpuMesh* g, const Matrix4x4& model) {
    for (std::size_t s = 0; s < g->parts.size(); ++s) {
      const Material* m = r->sharedMaterials.empty()
                              ? nullptr
                              : r->sharedMaterials[std::min(s, r->sharedMaterials.size() - 1)].get();
      if (m && m->transparent()) continue;
      glUniformMatrix4fv(shadowModel, 1, GL_FALSE, model.m);
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, g->parts[s].second, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::size_t>(g->parts[s].first) * sizeof(uint32_t)));
      ++drawCalls;
    }
  }

  // A caster's solid parts joined to this frame's batch of moving casters.
  void BatchCaster(const Renderer* r, const GpuMesh& g, const Matrix4x4& model) {
    // Indices shift by the vertices already batched: with 300 there, index 2 of this mesh becomes
    // 302. Positions of transparent parts are copied as well, since the parts share one vertex
    // array; only their indices are left out.
    const auto base = static_cast<uint32_t>(batchVertices.size());
    const std::size_t count = g.positions.size() / 3;
    for (std::size_t i = 0; i < count; ++i) {
      BatchVertex v;
      std::memcpy(v.p, g.positions.data() + 3 * i, sizeof v.p);
      std::memcpy(v.model, model.m, sizeof v.model);
      batchVertices.push_back(v);
    }
    for (std::size_t s = 0; s < g.parts.size(); ++s) {
      const Material* m = r->sharedMaterials.empty()
                              ? nullptr
                              : r->sharedMaterials[std::min(s, r->sharedMaterials.size() - 1)].get();
      if (m && m->transparent()) continue;
      const auto first = static_cast<std::size_t>(g.parts[s].first), n = static_cast<std::size_t>(g.parts[s].second);
      for (std::size_t k = first; k < first + n && k < g.indices.size(); ++k) batchIndices.push_back(base + g.indices[k]);
    }
  }
  // Puts shadowProgram back afterwards, so that boundProgram still tells the truth. The two lists
  // are emptied even when there is nothing to draw, because transparent casters can leave vertices
  // without indices.
  void DrawCasterBatch(const Matrix4x4& lightViewProj) {
    if (!batchIndices.empty()) {
      glUseProgram(shadowBatchProgram);
      glUniformMatrix4fv(shadowBatchLightViewProj, 1, GL_FALSE, lightViewProj.m);
      glBindVertexArray(shadowBatchVao);
      glBindBuffer(GL_ARRAY_BUFFER, shadowBatchVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices.size() * sizeof(BatchVertex)),
                   batchVertices.data(), GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchIndices.size() * sizeof(uint32_t)),
                   batchIndices.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batchIndices.size()), GL_UNSIGNED_INT, nullptr);
      ++drawCalls;
      glUseProgram(shadowProgram);
    }
    batchVertices.clear();
    batchIndices.clear();
  }

  // Places the light's box, sorts the casters, redraws the cached static map if it no longer fits
  // and lays the moving casters over a copy of it. The results go to vs.lightViewProj, vs.shadowOn
  // and sampledShadowMap, which SetFrameUniforms reads, so this must run first. It leaves its own
  // framebuffer, viewport and program set; DrawView binds its target after it.
  void ShadowPass(const CameraView& view, const Light& sun, float extent, int size, ViewState& vs) {
    const Camera* cam = view.camera;
    ShadowView& sv = ShadowMapsOf(cam, size);
    shadowSize = size;
    const Vector3 dir = sun.transform()->forward().normalized();
    const Vector3 fwd = cam ? cam->transform()->forward() : Vector3::forward();
    Vector3 flat(fwd.x, 0, fwd.z);
    // The covered square is pushed half its reach ahead of the camera along the ground, so less of
    // it lies behind the viewer. A camera looking straight down has no direction on the ground,
    // and normalising a zero vector would give none, so the world's forward is used.
    flat = flat.sqrMagnitude() > 1e-6f ? flat.normalized() : Vector3::forward();
    Vector3 centre = vs.camPos + flat * (extent * 0.5f);
    centre.y = 0;
    // The centre moves in steps of 64 texels, along the light too: shadow edges
    // stay still while the camera moves, and the cached static map is redrawn
    // only at each step.
    const float step = 2.0f * extent / static_cast<float>(size) * 64.0f;
    // An up vector parallel to the view direction leaves the light's sideways axis undefined, so a
    // nearly vertical light takes forward as its up.
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Matrix4x4 lightView = Matrix4x4::LookAt(Vector3::zero() - dir * 400.0f, Vector3::zero(), up).inverse();
    const Vector3 lc = lightView.MultiplyPoint3x4(centre);
    // An extent of 60 on a 2048 map makes a texel 120 / 2048 units wide and the step 64 times
    // that, 3.75. The light's view is built round the origin and depends on its direction alone,
    // so while that stays the same the projection changes only when this point jumps a step.
    const Vector3 snapped(std::round(lc.x / step) * step, std::round(lc.y / step) * step,
                          std::round(lc.z / step) * step);
    vs.lightViewProj = Matrix4x4::Ortho(snapped.x - extent, snapped.x + extent, snapped.y - extent,
                                        snapped.y + extent, snapped.z - 400.0f, snapped.z + 400.0f) *
                       lightView;

    // Sort this frame's casters into still and moving ones.
    std::vector<CasterItem>& still = stillCasters;
    std::vector<CasterItem>& moving = movingCasters;
    still.clear();
    moving.clear();
    uint64_t signature = 1469598103934665603ull;
    const uint32_t mask = cam ? static_cast<uint32_t>(cam->cullingMask) : ~0u;
    ForEachRenderer([&](Renderer* r) {
      const RendererKind kind = r->kind();
      if (!r->enabled || !r->castShadows || (kind != RendererKind::Mesh && kind != RendererKind::SkinnedMesh)) return;
      GameObject* go = r->gameObject();
      // Layers outside 0 to 31 have no bit in the mask, and shifting a 32-bit value by 32 or more
      // is undefined, so the range is checked before the shift.
      if (!go || go->layer < 0 || go->layer > 31 || !((mask >> go->layer) & 1u) || !go->activeInHierarchy()) return;
      GpuMesh* g = nullptr;
      Matrix4x4 model;
      const Mesh* mesh = nullptr;
      bool skinnedCaster = false;
      if (kind == RendererKind::Mesh) {
        mesh = static_cast<MeshRenderer*>(r)->mesh();
        if (!mesh) return;
        g = MeshOf(mesh);
        model = r->transform()->localToWorldMatrix();
      } else {
        auto* sr = static_cast<SkinnedMeshRenderer*>(r);
        if (!sr->sharedMesh) return;
        mesh = sr->sharedMesh.get();
        g = SkinnedOf(sr);
        skinnedCaster = true;
        if (sr->bones.empty()) model = r->transform()->localToWorldMatrix();
      }
      // seen is 0 only for a new entry, as BeginFrame has already raised frameCount to at least 1.
      // Skinned casters are marked as changed on every visit, so they stay among the moving ones.
      // A caster that last changed in frame 100 counts as still from frame 130.
      Caster& c = casters[r];
      if (c.seen == 0 || std::memcmp(c.model.m, model.m, sizeof model.m) != 0 || c.mesh != mesh ||
          c.version != mesh->version() || skinnedCaster)
        c.changed = frameCount;
      c.model = model;
      c.mesh = mesh;
      c.version = mesh->version();
      c.seen = frameCount;
      if (frameCount - c.changed >= kStillFrames) {
        still.push_back({r, g, model});
        // The signature runs over the addresses of the still casters in the order they are
        // visited, so it changes when one joins or leaves. Movement needs no place in it: a caster
        // that moves drops out of the still group at once.
        signature = (signature ^ reinterpret_cast<uintptr_t>(r)) * 1099511628211ull;
      } else {
        moving.push_back({r, g, model});
      }
    });
    // Drops records of renderers that have not cast for more than 120 frames, so destroyed ones do
    // not pile up.
    if (frameCount % 120 == 0)
      std::erase_if(casters, [&](const auto& e) { return e.second.seen + 120 < frameCount; });

    glUseProgram(shadowProgram);
    boundProgram = shadowProgram;
    glUniformMatrix4fv(shadowLightViewProj, 1, GL_FALSE, vs.lightViewProj.m);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Pushes the drawn depths slightly away from the light, so that a lit surface does not shade
    // itself through rounding. It works along with the bias in the fragment shader and is switched
    // off again before the view is drawn.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    const bool sameLight = std::memcmp(sv.staticLightViewProj.m, vs.lightViewProj.m, sizeof vs.lightViewProj.m) == 0;
    // The cached map is good for one light projection and one set of still casters. After a redraw
    // the sampled map no longer matches it, so mapFromStatic is cleared and the next restore
    // copies the whole map and not just the dirty parts.
    if (!sv.staticValid || !sameLight || signature != sv.staticSignature) {
      glBindFramebuffer(GL_FRAMEBUFFER, sv.staticFbo);
      glClear(GL_DEPTH_BUFFER_BIT);
      for (const CasterItem& i : still)
        if (!OutsideView(vs.lightViewProj, i.renderer->bounds())) DrawCaster(i.renderer, i.mesh, i.model);
      sv.staticLightViewProj = vs.lightViewProj;
      sv.staticSignature = signature;
      sv.staticValid = true;
      sv.mapFromStatic = false;
    }
    // With nothing moving, the static map is sampled directly and no copy is made. map and dirty
    // are left as they were; they still describe each other, so a later frame with moving casters
    // can mend just those rectangles.
    if (moving.empty()) {
      sampledShadowMap = sv.staticMap;
    } else {
      // Back to the still casters alone: all of it after a redraw of the static
      // map, else only where the last frame's moving casters were drawn.
      std::vector<TexelRect> restore{TexelRect{0, 0, size, size}};
      if (sv.mapFromStatic) restore = sv.dirty.rects;
      if (!restore.empty()) {
        // A depth blit needs nearest filtering and the same depth format on both sides; both maps
        // come from MakeDepthMap.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sv.staticFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sv.fbo);
        for (const TexelRect& r : restore)
          glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
      }
      sv.mapFromStatic = true;
      sv.dirty.rects.clear();
      glBindFramebuffer(GL_FRAMEBUFFER, sv.fbo);
      // Depth alone is written, the nearest kept whatever the order: the
      // moving casters go in one batch, skinned ones with the world-space
      // vertices they were skinned to this frame.
      for (const CasterItem& i : moving) {
        if (OutsideView(vs.lightViewProj, i.renderer->bounds())) continue;
        // Recorded as the casters are gathered, so the next frame with moving casters knows which
        // texels to restore. A caster drawn without an entry here would leave its old shadow
        // behind in the map.
        sv.dirty.Add(TexelsOf(*i.mesh, i.model, vs.lightViewProj, size));
        BatchCaster(i.renderer, *i.mesh, i.model);
      }
      DrawCasterBatch(vs.lightViewProj);
      sampledShadowMap = sv.map;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    vs.shadowOn = true;
  }
  GLuint sampledShadowMap = 0;

  // Prepares the part of the state that all draws of one view share. Apart from binding the shadow
  // map it only fills state, and Bind does the sending.
  void SetFrameUniforms(const CameraView& view, const ViewState& vs, const Light* sun) {
    std::memcpy(state.viewProj, vs.viewProj.m, sizeof state.viewProj);
    std::memcpy(state.lightViewProj, vs.lightViewProj.m, sizeof state.lightViewProj);
    auto set3 = [](float* to, float x, float y, float z) {
      to[0] = x;
      to[1] = y;
      to[2] = z;
    };
    set3(state.camPos, vs.camPos.x, vs.camPos.y, vs.camPos.z);
    // The light's forward is the way the light travels, while the shader wants the direction
    // towards it. Without a sun the colour below is black, so the direction has no visible effect
    // and only the ambient light remains.
    Vector3 toSun = sun ? (sun->transform()->forward() * -1.0f).normalized() : Vector3(0.3f, 0.8f, 0.2f).normalized();
    set3(state.sunDir, toSun.x, toSun.y, toSun.z);
    const Color sc = sun ? sun->color * sun->intensity : Color(0, 0, 0, 1);
    set3(state.sunColor, sc.r, sc.g, sc.b);
    const Color sa = RenderSettings::ambientSkyColor, ga = RenderSettings::ambientGroundColor;
    set3(state.skyAmbient, sa.r, sa.g, sa.b);
    set3(state.groundAmbient, ga.r, ga.g, ga.b);
    state.shadowOn = vs.shadowOn;
    state.shadowStrength = sun ? Mathf::Clamp01(sun->shadowStrength) : 0.0f;
    // On a 2048 map this is 1/2048. The shader scales its depth bias by it, so a coarser map gets
    // a larger bias.
    state.shadowTexel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, sampledShadowMap);
    glActiveTexture(GL_TEXTURE0);
    int mode = 0;
    Color fc = RenderSettings::fogColor;
    float density = RenderSettings::fogDensity, start = RenderSettings::fogStartDistance,
          end = RenderSettings::fogEndDistance;
    // The quality setting outranks everything, then a CameraFog on this camera, then the scene's
    // own fog. One is added to the modes because 0 means no fog to the shader.
    if (!QualitySettings::fog) {
      mode = 0;  // the player's low quality: no fog of any kind
    } else if (const CameraFog* f = view.camera ? CameraFog::On(view.camera) : nullptr) {
      mode = 1 + static_cast<int>(f->mode);
      fc = f->color;
      density = f->density;
      start = f->startDistance;
      end = f->endDistance;
    } else if (RenderSettings::fog) {
      mode = 1 + static_cast<int>(RenderSettings::fogMode);
    }
    // Kept for DrawSky, which has its own program and runs later in the same view.
    fogMode = mode;
    fogColor = fc;
    fogDensity = density;
    state.fogMode = std::clamp(mode, 0, 3);
    set3(state.fogColor, fc.r, fc.g, fc.b);
    set3(state.fogParams, density, start, end);
  }
  int fogMode = 0;
  Color fogColor;
  float fogDensity = 0;

  // Runs after the opaque items, so the depth test spares the shader every covered pixel.
  void DrawSky(const ViewState& vs, const Light* sun) {
    glUseProgram(skyProgram);
    boundProgram = skyProgram;
    const Matrix4x4 inv = vs.viewProj.inverse();
    glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, inv.m);
    auto set3 = [](GLint l, Color c) { glUniform3f(l, c.r, c.g, c.b); };
    set3(skyZenith, RenderSettings::skyZenithColor);
    set3(skyHorizon, RenderSettings::skyHorizonColor);
    set3(skyGround, RenderSettings::groundColor);
    const Vector3 toSun = sun ? (sun->transform()->forward() * -1.0f).normalized() : Vector3(0, 1, 0);
    glUniform3f(skySunDir, toSun.x, toSun.y, toSun.z);
    set3(skySunColor, sun ? sun->color * sun->intensity : Color(0, 0, 0, 1));
    set3(skyFogColor, fogColor);
    glUniform1f(skyFogAmount, fogMode > 0 ? 1.0f : 0.0f);
    // The sky lies exactly at the far plane, the value depth is cleared to, and GL_LESS would
    // reject it everywhere. The default comparison is restored at the end for the draws that
    // follow.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;
    glDepthFunc(GL_LESS);
  }

  // SetMaterial must have run for the item's material, since the alpha-test decision uses the
  // materialMinAlpha and alphaCutoff it leaves behind.
  void DrawMeshItem(const DrawItem& item) {
    GpuMesh* g = nullptr;
    Matrix4x4 model = item.model;
    if (item.kind == RendererKind::SkinnedMesh) {
      auto* sr = static_cast<const SkinnedMeshRenderer*>(item.renderer);
      g = SkinnedOf(sr);
      // The bones have already carried the vertices to world space; applying the renderer's matrix
      // too would move them twice.
      if (!sr->bones.empty()) model = Matrix4x4::identity();
    } else {
      g = MeshOf(item.mesh);
    }
    if (item.submesh < 0 || item.submesh >= static_cast<int>(g->parts.size())) return;
    const auto [first, count] = g->parts[static_cast<std::size_t>(item.submesh)];
    if (count == 0) return;
    SetModel(model);
    state.alphaTest = materialMinAlpha * g->minAlpha < state.alphaCutoff;
    if (!Bind()) return;
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::size_t>(first) * sizeof(uint32_t)));
    ++drawCalls;
    current.triangles += count / 3;
  }

  // Builds a ribbon that faces the camera, two edge points for each position of the line, joined
  // by quads.
  void DrawLine(const DrawItem& item, const ViewState& vs) {
    auto* line = static_cast<const LineRenderer*>(item.renderer);
    const std::vector<Vector3> pts = line->WorldPositions();
    if (pts.size() < 2) return;
    // A closed line repeats its first point at the end: 4 points give n = 5 and so 4 quads, with
    // at() wrapping index 4 back to 0. n is at least 2, which keeps n - 1 below from being zero.
    const std::size_t n = pts.size() + (line->loop ? 1 : 0);
    auto at = [&](std::size_t i) { return pts[i % pts.size()]; };
    std::vector<Vector3> left(n), right(n);
    std::vector<Color> colors(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Vector3 p = at(i);
      const Vector3 prev = i > 0 ? at(i - 1) : p;
      const Vector3 next = i + 1 < n ? at(i + 1) : p;
      // The direction runs from the previous point to the next, so neighbouring quads share their
      // edge at a bend. The ends have one neighbour and use the point itself for the other.
      Vector3 tangent = (next - prev).normalized();
      Vector3 toCam = (vs.camPos - p).normalized();
      // Square to both the line and the line of sight, so the ribbon shows its full width to the
      // camera.
      Vector3 side = Vector3::Cross(tangent, toCam).normalized();
      const float t = static_cast<float>(i) / static_cast<float>(n - 1);
      const float w = line->WidthAt(t) * 0.5f;
      left[i] = p - side * w;
      right[i] = p + side * w;
      colors[i] = line->ColorAt(t);
    }
    for (std::size_t i = 0; i + 1 < n; ++i)
      PushQuad(left[i], left[i + 1], right[i + 1], right[i], {0, 0}, {1, 0}, {1, 1}, {0, 1}, colors[i], colors[i + 1],
               colors[i + 1], colors[i]);
    SetMaterial(item.material, false);
    glEnable(GL_BLEND);
    SetModel(Matrix4x4::identity());
    DrawStream(GL_TRIANGLES);
  }

  void DrawText3D(const DrawItem& item) {
    auto* text = static_cast<const TextMesh*>(item.renderer);
    if (!font || text->text.empty()) return;
    const float size = 48.0f;
    // The height of a line in world units: a characterSize of 0.5 with fontSize 20 gives 0.5 * 20
    // / 10 = 1. A fontSize of zero or less counts as 10.
    const float world = text->characterSize * static_cast<float>(text->fontSize > 0 ? text->fontSize : 10) / 10.0f;
    const float k = world / font->LineHeight(size);
    // Laid out in a box of no size, so the anchor point falls on the text's own origin. Wrapping
    // is off, because every word would overflow such a box. k then turns the layout's pixels into
    // world units.
    const auto glyphs = font->Layout(text->text, size, Rect(0, 0, 0, 0), text->anchor, false, text->lineSpacing);
    for (const PlacedGlyph& g : glyphs) {
      const float z = text->offsetZ;
      PushQuad({g.x0 * k, g.y0 * k, z}, {g.x0 * k, g.y1 * k, z}, {g.x1 * k, g.y1 * k, z}, {g.x1 * k, g.y0 * k, z},
               {g.u0, g.v0}, {g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}, text->color, text->color, text->color,
               text->color);
    }
    // This call binds the white texel, sets texMode 2 and turns blending off, so the settings
    // below have to come after it.
    SetMaterial(nullptr, false);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    state.texMode = 1;
    SetModel(item.model);
    DrawStream(GL_TRIANGLES);
    ++current.texts;
  }

  // The systems with particles to draw, in the order a walk of the scene
  // meets them (where particles of two systems overlap, the same one blends
  // last), found from the few that play rather than by walking every object.
  static std::vector<ParticleSystem*> LiveSystems(const ParticleWorld& world) {
    struct Placed {
      ParticleSystem* system;
      std::vector<int> path;  // the scene, then each ancestor's place among its siblings, root first
      int component;          // its place among its object's components
    };
    std::vector<Placed> live;
    if (!Engine::Exists()) return {};
    const Scene* scenes[2] = {&Engine::Current().activeScene(), &Engine::Current().keptScene()};
    for (const Ref<ParticleSystem>& ref : world.systems()) {
      ParticleSystem* ps = ref.get();
      if (!ps || ps->particleCount() == 0 || !ps->isActiveAndEnabled()) continue;
      Placed p{ps, {}, 0};
      GameObject* go = ps->gameObject();
      const auto& components = go->components();
      for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i].get() == ps) p.component = static_cast<int>(i);
      const Transform* t = go->transform();
      // Walked from the object up to its root, then reversed, so that comparing starts at the
      // scene. The second child of the third root in the loaded scene ends up as {0, 2, 1}.
      for (; t->parent(); t = t->parent()) p.path.push_back(t->GetSiblingIndex());
      // Only what hangs under a root of the loaded or the kept scene is walked.
      const int scene = go->scene() == scenes[0] ? 0 : go->scene() == scenes[1] ? 1 : -1;
      const int root = scene >= 0 ? scenes[scene]->RootIndex(t) : -1;
      if (root < 0) continue;
      p.path.push_back(root);
      p.path.push_back(scene);
      std::reverse(p.path.begin(), p.path.end());
      live.push_back(std::move(p));
    }
    // Vectors compare item by item and a prefix sorts first, so a parent with path {0, 2} comes
    // before its child {0, 2, 1}. Systems on one object fall back to the order of its components.
    std::sort(live.begin(), live.end(), [](const Placed& a, const Placed& b) {
      if (a.path != b.path) return a.path < b.path;
      return a.component < b.component;
    });
    std::vector<ParticleSystem*> out;
    out.reserve(live.size());
    for (const Placed& p : live) out.push_back(p.system);
    return out;
  }

  // Gathers the quads of all visible systems of one blend mode into the stream and draws them in a
  // single call, the alpha pass first and the additive pass after it.
  void DrawParticles(const CameraView& view, const ViewState& vs) {
    const ParticleWorld* world = ParticleWorld::Active();
    if (!world || world->systemCount() == 0) return;
    const uint32_t mask = view.camera ? static_cast<uint32_t>(view.camera->cullingMask) : ~0u;
    const ParticleView seen{vs.camPos, vs.camRight, vs.camUp};
    const std::vector<ParticleSystem*> systems = LiveSystems(*world);
    // Smoke and chunks blend over the scene first; flames, flashes and sparks add their light on top.
    for (const ParticleBlendMode blend : {ParticleBlendMode::Alpha, ParticleBlendMode::Additive}) {
      for (ParticleSystem* ps : systems) {
        GameObject* go = ps->gameObject();
        if (ps->renderer.blendMode != blend || !ps->isActiveAndEnabled() || ps->particleCount() == 0 ||
            go->layer < 0 || go->layer > 31 || !((mask >> go->layer) & 1u))
          continue;
        ParticleQuad q;
        for (std::size_t i = 0; i < static_cast<std::size_t>(ps->particleCount()); ++i)
          if (ps->Quad(i, seen, q))
            PushQuad(q.corners[0], q.corners[1], q.corners[2], q.corners[3], {0, 0}, {0, 1}, {1, 1}, {1, 0}, q.color,
                     q.color, q.color, q.color);
      }
      if (stream.empty()) continue;
      SetMaterial(nullptr, false);
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      // Adds the particle's colour weighted by its alpha to what is there, without dimming it, and
      // leaves the alpha of the target alone. SetMaterial does not touch the blend function, so
      // the usual one has to be restored after the draw.
      if (blend == ParticleBlendMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      // Must follow SetMaterial, which clears it. The shader then uses the quad's 0 to 1 uv as a
      // disc that fades towards the rim.
      state.round = true;
      SetModel(Matrix4x4::identity());
      DrawStream(GL_TRIANGLES);
      state.round = false;
      if (blend == ParticleBlendMode::Additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
  }
};

GlRenderBackend::GlRenderBackend() : impl_(std::make_unique<Impl>()) {}
GlRenderBackend::~GlRenderBackend() = default;

// Needs a current GL context. epoxy reports the version as ten times the major number plus the
// minor, so 33 means 3.3. Returns null with the reason in error when the version is too low or a
// shader does not build.
std::unique_ptr<GlRenderBackend> GlRenderBackend::Create(std::string& error) {
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available (found " + std::to_string(epoxy_gl_version()) + ")";
    return nullptr;
  }
  std::unique_ptr<GlRenderBackend> b(new GlRenderBackend());
  if (!b->impl_->Init(error)) return nullptr;
  return b;
}

void GlRenderBackend::SetPresentSize(int width, int height) {
  impl_->presentWidth = width;
  impl_->presentHeight = height;
}

const RenderStats& GlRenderBackend::lastFrame() const { return impl_->last; }
int GlRenderBackend::drawCallsLastFrame() const { return impl_->lastDrawCalls; }
// The frame is a texture, a renderbuffer and a viewport of one size, so the smallest of the limits
// decides.
int GlRenderBackend::maxFrameSize() const {
  GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  return std::min({texture, renderbuffer, viewport[0], viewport[1]});
}

// Counts the cached meshes, skinned buffers, textures and render targets. Shadow maps, programs
// and the shared pool are not part of it.
std::size_t GlRenderBackend::cachedCopies() const {
  const Impl& m = *impl_;
  return m.meshes.size() + m.skinned.size() + m.textures.size() + m.targets.size();
}

// Must come before the frame's other draws: it moves frameCount on, which the skinning and shadow
// caches measure time by, and makes sure that the frame exists at the given size.
void GlRenderBackend::BeginFrame(int width, int height) {
  Impl& m = *impl_;
  ++m.frameCount;
  // Others may have drawn in the context since the last frame (a benchmark's floor).
  m.boundProgram = 0;
  // A headless run draws only for screenshots, so the frame count says
  // nothing about how many scenes came and went in between.
  if (Engine::Exists() && Engine::Current().sceneLoadCount() != m.sceneLoads) {
    m.sceneLoads = Engine::Current().sceneLoadCount();
    m.Purge(true);
  }
  m.current = RenderStats{};
  m.drawCalls = 0;
  m.EnsureFrame(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
  glViewport(0, 0, m.frameWidth, m.frameHeight);
  // glClear obeys both the scissor rectangle and the depth mask, and an earlier draw may have left
  // either one restricting it, so they are reset first.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m.frameReady = false;
}

// Draws one camera in a fixed order: shadow maps, then its target and clear, opaque items, sky,
// transparent items and particles. The shadow pass comes first because it binds framebuffers and a
// viewport of its own. Blended items come last because they need the finished background behind
// them.
void GlRenderBackend::DrawView(const CameraView& view, std::span<const DrawItem> items) {
  Impl& m = *impl_;
  ++m.current.cameras;
  if (view.target) ++view.target->framesRendered;
  Impl::ViewState vs;
  vs.viewProj = view.projection * view.view;
  const Matrix4x4 camToWorld = view.view.inverse();
  vs.camPos = camToWorld.GetPosition();
  vs.camRight = camToWorld.MultiplyVector(Vector3::right()).normalized();
  vs.camUp = camToWorld.MultiplyVector(Vector3::up()).normalized();

  const Light* sun = Light::sun();
  if (sun && shadows && view.shadows && QualitySettings::shadows && sun->shadows != LightShadows::None) {
    // Lines and text take no shadows, so a view without meshes skips the pass.
    bool anyOpaque = std::any_of(items.begin(), items.end(), [](const DrawItem& d) {
      return d.kind == RendererKind::Mesh || d.kind == RendererKind::SkinnedMesh;
    });
    if (anyOpaque) m.ShadowPass(view, *sun, shadowExtent, std::max(256, shadowMapSize), vs);
  }

  GLuint fbo = m.frameFbo;
  int tw = m.frameWidth, th = m.frameHeight;
  if (view.target) {
    Impl::GpuTarget* t = m.Target(view.target);
    fbo = t->fbo;
    tw = t->width;
    th = t->height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  const Rect r = view.pixelRect;
  // The rectangle is rounded to whole pixels and kept within the target's size, at least one pixel
  // wide and high, since a viewport may not be negative and an empty one would draw nothing.
  const int x = std::clamp(static_cast<int>(std::lround(r.x)), 0, tw);
  const int y = std::clamp(static_cast<int>(std::lround(r.y)), 0, th);
  const int w = std::clamp(static_cast<int>(std::lround(r.width)), 1, tw);
  const int h = std::clamp(static_cast<int>(std::lround(r.height)), 1, th);
  glViewport(x, y, w, h);
  // The viewport does not limit glClear. Without the scissor, a camera that covers only a corner
  // of the frame would wipe what the others have drawn.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Clear flags other than these three leave both colour and depth, so the view is drawn over what
  // is already there.
  if (view.clearFlags == CameraClearFlags::SolidColor || view.clearFlags == CameraClearFlags::Skybox) {
    const Color c = view.backgroundColor;
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (view.clearFlags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  m.SetFrameUniforms(view, vs, sun);

  // Opaque items arrive front to back; drawing them grouped by material keeps
  // state changes down, and the depth test still rejects hidden pixels.
  std::vector<const DrawItem*> opaque, transparent;
  for (const DrawItem& item : items) {
    ++m.current.drawItems;
    const bool t = item.kind == RendererKind::Line || item.kind == RendererKind::Text ||
                   (item.material && item.material->transparent());
    (t ? transparent : opaque).push_back(&item);
  }
  // Materials group in the order they first come (not by where they sit in
  // memory), so the same frame draws the same pixels in every run.
  std::unordered_map<const Material*, std::size_t> firstSeen;
  // emplace leaves an existing entry alone, so materials A, B, A are numbered 0 and 1 and A keeps
  // 0. A null material gets a number like any other.
  for (const DrawItem* item : opaque) firstSeen.emplace(item->material, firstSeen.size());
  // Render queue first, then the material's number. The sort is stable, so items of one material
  // stay front to back.
  std::stable_sort(opaque.begin(), opaque.end(), [&firstSeen](const DrawItem* a, const DrawItem* b) {
    const int qa = a->material ? a->material->renderQueue : 0, qb = b->material ? b->material->renderQueue : 0;
    if (qa != qb) return qa < qb;
    return firstSeen.at(a->material) < firstSeen.at(b->material);
  });
  // Equal to neither null nor a real material's address, so the first item sets its material even
  // when that is null. It is only compared and never followed.
  const Material* bound = reinterpret_cast<const Material*>(1);
  for (std::size_t i = 0; i < opaque.size();) {
    const DrawItem* item = opaque[i];
    if (item->material != bound) {
      m.SetMaterial(item->material, true);
      bound = item->material;
    }
    // Still meshes in a row with this material, the same model matrix and the
    // same alpha test are one draw.
    std::size_t end = i + 1;
    if (const Impl::GpuMesh* g = m.PooledOf(*item)) {
      // The alpha test is compiled into the program, so meshes that need it and meshes that do not
      // cannot share a draw; a different answer ends the run.
      const bool test = m.materialMinAlpha * g->minAlpha < m.state.alphaCutoff;
      while (end < opaque.size() && opaque[end]->material == item->material &&
             std::memcmp(opaque[end]->model.m, item->model.m, sizeof item->model.m) == 0) {
        const Impl::GpuMesh* next = m.PooledOf(*opaque[end]);
        if (!next || (m.materialMinAlpha * next->minAlpha < m.state.alphaCutoff) != test) break;
        ++end;
      }
      // A single item gains nothing from the pool and falls through to DrawMeshItem, with end
      // still at i + 1.
      if (end - i > 1) {
        m.state.alphaTest = test;
        m.DrawPooled(opaque.data() + i, opaque.data() + end);
        i = end;
        continue;
      }
    }
    m.DrawMeshItem(*item);
    i = end;
  }
  if (view.clearFlags == CameraClearFlags::Skybox) {
    m.DrawSky(vs, sun);
  }
  // Drawn in the order received and not regrouped by material, since the result of blending
  // depends on the order. Each case sets its material anew, because lines and text change the
  // state in between.
  for (const DrawItem* item : transparent) {
    switch (item->kind) {
      case RendererKind::Line:
        ++m.current.lines;
        m.DrawLine(*item, vs);
        break;
      case RendererKind::Text:
        m.DrawText3D(*item);
        break;
      default:
        m.SetMaterial(item->material, true);
        m.DrawMeshItem(*item);
        break;
    }
  }
  m.DrawParticles(view, vs);
  // Depth writes go back on because the last draws may have turned them off and a later clear
  // would then leave the old depth.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

namespace {

// s runs from left to right and t from bottom to top, so s = t = 0.5 is the average of the four
// corners. This carries shapes worked out in the unit square onto a quad that may be turned or
// skewed.
Vector2 Bilinear(const Vector2 c[4], float s, float t) {
  // c: bottom-left, top-left, top-right, bottom-right.
  const Vector2 bottom = Vector2::LerpUnclamped(c[0], c[3], s);
  const Vector2 top = Vector2::LerpUnclamped(c[1], c[2], s);
  return Vector2::LerpUnclamped(bottom, top, t);
}

// The point where a ray from (cs, ct) at angle a leaves the unit square.
Vector2 ToSquareEdge(Vector2 c, float a) {
  const float dx = std::cos(a), dy = std::sin(a);
  // Each wall the ray heads for gives a distance, and the nearest is the exit. From (0.5, 0.5) at
  // angle 0 only the right wall counts: 0.5 / 1, so the point is (1, 0.5).
  float best = 1e9f;
  // The threshold does more than avoid dividing by zero. From (0.5, 0) at angle pi the float sine
  // is slightly below 0; taken as downward, it would meet the bottom wall at distance 0 and the
  // point would stay at the centre instead of reaching (0, 0).
  if (dx > 1e-6f) best = std::min(best, (1.0f - c.x) / dx);
  if (dx < -1e-6f) best = std::min(best, -c.x / dx);
  if (dy > 1e-6f) best = std::min(best, (1.0f - c.y) / dy);
  if (dy < -1e-6f) best = std::min(best, -c.y / dy);
  return {std::clamp(c.x + dx * best, 0.0f, 1.0f), std::clamp(c.y + dy * best, 0.0f, 1.0f)};
}

}  // namespace

// Works in two steps: every quad is turned into pieces that are sorted into runs, then each run is
// drawn with its texture. It draws over whatever the frame holds, with the depth test off, so
// order alone decides what lies on top.
void GlRenderBackend::DrawOverlay(std::span<const OverlayQuad> quads) {
  Impl& m = *impl_;
  m.current.overlayQuads += static_cast<int>(quads.size());
  glBindFramebuffer(GL_FRAMEBUFFER, m.frameFbo);
  glViewport(0, 0, m.frameWidth, m.frameHeight);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // One unit is one pixel of the frame, with the origin at the bottom left and y up.
  const Matrix4x4 ortho = Matrix4x4::Ortho(0, static_cast<float>(m.frameWidth), 0, static_cast<float>(m.frameHeight),
                                           -1.0f, 1.0f);
  ShaderState& s = m.state;
  std::memcpy(s.viewProj, ortho.m, sizeof s.viewProj);
  s.lit = false;
  s.fogMode = 0;
  s.round = false;
  s.alphaCutoff = 0.001f;
  const float white[4] = {1, 1, 1, 1}, uvST[4] = {1, 1, 0, 0};
  std::memcpy(s.color, white, sizeof white);
  std::memcpy(s.uvST, uvST, sizeof uvST);
  m.SetModel(Matrix4x4::identity());

  // Each part of a quad (its box, its text) is a piece of one texture and
  // mode, and joins the latest run of the same texture and mode that nothing
  // drawn after that run overlaps; otherwise it starts a run of its own. A
  // pixel so sees the same pieces blended in the same order as when every
  // piece is drawn as it comes, in far fewer draws (the buttons' rounds in one,
  // their labels in another).
  std::vector<Impl::OverlayRun>& runs = m.overlayRuns;
  std::size_t usedRuns = 0;
  GLuint pieceTexture = 0;
  int pieceMode = -1;
  auto place = [&] {
    if (m.stream.empty()) return;
    Impl::OverlayRun::Box box{m.stream[0].px, m.stream[0].py, m.stream[0].px, m.stream[0].py};
    for (const Vertex& v : m.stream) {
      box.x0 = std::min(box.x0, v.px);
      box.y0 = std::min(box.y0, v.py);
      box.x1 = std::max(box.x1, v.px);
      box.y1 = std::max(box.y1, v.py);
    }
    std::size_t to = usedRuns;
    // Searches from the newest run back. Say a box made run 0 and a label made run 1: a second box
    // that does not overlap the label passes run 1 and joins run 0, while one that overlaps it
    // stops there and opens run 2, so it still covers the label. Overlap with the matching run
    // itself does not matter, as the piece is appended after its earlier ones.
    for (std::size_t i = usedRuns; i-- > 0;) {
      if (runs[i].texture == pieceTexture && runs[i].mode == pieceMode) {
        to = i;
        break;
      }
      if (runs[i].Overlaps(box)) break;
    }
    if (to == usedRuns) {
      // Runs left from an earlier overlay are taken over before the list grows; clearing them
      // keeps their storage.
      if (runs.size() == usedRuns) runs.emplace_back();
      Impl::OverlayRun& fresh = runs[usedRuns++];
      fresh.texture = pieceTexture;
      fresh.mode = pieceMode;
      fresh.vertices.clear();
      fresh.boxes.clear();
    }
    Impl::OverlayRun& run = runs[to];
    run.vertices.insert(run.vertices.end(), m.stream.begin(), m.stream.end());
    run.boxes.push_back(box);
    m.stream.clear();
  };
  // The vertices in the stream belong to the previous texture and mode, so they are placed before
  // these change.
  auto use = [&](GLuint texture, int mode) {
    place();
    pieceTexture = texture;
    pieceMode = mode;
  };
  auto vertex = [](Vector2 p, Vector2 uv, Color c) { return MakeVertex(Vector3(p.x, p.y, 0), uv, c); };

  for (const OverlayQuad& q : quads) {
    // A quad that carries text but no texture draws no box; its colour is then the colour of the
    // text alone.
    const bool drawBox = !q.textOnly && (q.texture || q.text.empty());
    if (drawBox && q.color.a > 0.0f) {
      // Untextured boxes skip the texture fetch: white would change nothing.
      if (q.texture)
        use(m.TextureOf(q.texture.get()), 0);
      else
        use(m.whiteTexture, 2);
      const Rect uv = q.uv;
      auto uvAt = [&](float s, float t) { return Vector2(uv.x + uv.width * s, uv.y + uv.height * t); };
      const bool radial = q.fill == OverlayFill::Radial90 || q.fill == OverlayFill::Radial180 ||
                          q.fill == OverlayFill::Radial360;
      if (q.ellipse) {
        // A fan round the middle; each rim point keeps the texture where the quad has it.
        constexpr int kRim = 48;
        constexpr float kTurn = 6.2831853f;
        auto rim = [](int i) {
          const float a = kTurn * static_cast<float>(i) / kRim;
          return Vector2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        };
        // 48 slices of 7.5 degrees each. Rim points are worked out in the unit square and go
        // through Bilinear, so the ellipse follows a turned quad.
        for (int i = 0; i < kRim; ++i) {
          const Vector2 a = rim(i), b = rim(i + 1);
          m.stream.push_back(vertex(Bilinear(q.corners, 0.5f, 0.5f), uvAt(0.5f, 0.5f), q.color));
          m.stream.push_back(vertex(Bilinear(q.corners, a.x, a.y), uvAt(a.x, a.y), q.color));
          m.stream.push_back(vertex(Bilinear(q.corners, b.x, b.y), uvAt(b.x, b.y), q.color));
        }
      } else if (!radial || q.fillAmount >= 1.0f) {
        const Vector2* c = q.corners;
        m.stream.push_back(vertex(c[0], uvAt(0, 0), q.color));
        m.stream.push_back(vertex(c[1], uvAt(0, 1), q.color));
        m.stream.push_back(vertex(c[2], uvAt(1, 1), q.color));
        m.stream.push_back(vertex(c[0], uvAt(0, 0), q.color));
        m.stream.push_back(vertex(c[2], uvAt(1, 1), q.color));
        m.stream.push_back(vertex(c[3], uvAt(1, 0), q.color));
      } else if (q.fillAmount > 0.0f) {
        constexpr float kPi = 3.14159265f;
        Vector2 centre(0.5f, 0.5f);
        float start = 0, span = 2 * kPi;
        // Wraps any origin into 0 to 3, negative ones included: -1 % 4 is -1 in C++, and (-1 + 4)
        // % 4 is 3.
        const int o = ((q.fillOrigin % 4) + 4) % 4;
        if (q.fill == OverlayFill::Radial360) {
          // Angles run counter-clockwise from the right, with y up.
          const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
          start = starts[o];
        } else if (q.fill == OverlayFill::Radial180) {
          const Vector2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
          // The lower end of the half turn that faces into the quad from each side: from the
          // bottom centre it is 0 to pi, from the left -pi/2 to pi/2. A clockwise fill starts at
          // the upper end and sweeps back.
          const float lows[4] = {0, -kPi / 2, kPi, kPi / 2};
          centre = centres[o];
          span = kPi;
          start = q.fillClockwise ? lows[o] + span : lows[o];
        } else {
          const Vector2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // bottom-left, top-left, top-right, bottom-right
          // The same for the quarter turn that faces inwards from each corner, such as 0 to pi/2
          // from the bottom left.
          const float lows[4] = {0, -kPi / 2, kPi, kPi / 2};
          centre = centres[o];
          span = kPi / 2;
          start = q.fillClockwise ? lows[o] + span : lows[o];
        }
        // Clockwise is negative here. A Radial360 filled to 0.25 clockwise from the bottom starts
        // at -pi/2 and sweeps by -pi/2, which covers the lower left quarter.
        const float sweep = span * std::clamp(q.fillAmount, 0.0f, 1.0f) * (q.fillClockwise ? -1.0f : 1.0f);
        // One slice for at most about 5.6 degrees, and never fewer than two, so even a tiny fill
        // has a shape.
        const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 32))));
        Vector2 prev = ToSquareEdge(centre, start);
        for (int i = 1; i <= steps; ++i) {
          const Vector2 next = ToSquareEdge(centre, start + sweep * static_cast<float>(i) / static_cast<float>(steps));
          m.stream.push_back(vertex(Bilinear(q.corners, centre.x, centre.y), uvAt(centre.x, centre.y), q.color));
          m.stream.push_back(vertex(Bilinear(q.corners, prev.x, prev.y), uvAt(prev.x, prev.y), q.color));
          m.stream.push_back(vertex(Bilinear(q.corners, next.x, next.y), uvAt(next.x, next.y), q.color));
          prev = next;
        }
      }
    }
    if (!q.text.empty() && m.font && q.color.a > 0.0f) {
      ++m.current.texts;
      use(m.fontTexture, 1);
      // Text is laid out upright in the box round the four corners, so it does not turn with a
      // rotated quad.
      const float x0 = std::min({q.corners[0].x, q.corners[1].x, q.corners[2].x, q.corners[3].x});
      const float x1 = std::max({q.corners[0].x, q.corners[1].x, q.corners[2].x, q.corners[3].x});
      const float y0 = std::min({q.corners[0].y, q.corners[1].y, q.corners[2].y, q.corners[3].y});
      const float y1 = std::max({q.corners[0].y, q.corners[1].y, q.corners[2].y, q.corners[3].y});
      const float width = x1 - x0;
      // Wrapping is off for a quad no wider than a pixel, where each word would otherwise get a
      // line of its own.
      for (const PlacedGlyph& g :
           m.font->Layout(q.text, q.fontSize, Rect(x0, y0, width, y1 - y0), q.alignment, width > 1.0f)) {
        m.stream.push_back(vertex({g.x0, g.y0}, {g.u0, g.v0}, q.color));
        m.stream.push_back(vertex({g.x0, g.y1}, {g.u0, g.v1}, q.color));
        m.stream.push_back(vertex({g.x1, g.y1}, {g.u1, g.v1}, q.color));
        m.stream.push_back(vertex({g.x0, g.y0}, {g.u0, g.v0}, q.color));
        m.stream.push_back(vertex({g.x1, g.y1}, {g.u1, g.v1}, q.color));
        m.stream.push_back(vertex({g.x1, g.y0}, {g.u1, g.v0}, q.color));
      }
    }
  }
  // The last piece is still in the stream, as only the next use() would have placed it.
  place();
  // Uploading a texture binds it, so each run binds its own before drawing.
  for (std::size_t i = 0; i < usedRuns; ++i) {
    Impl::OverlayRun& run = runs[i];
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, run.texture);
    s.texMode = run.mode;
    // Lends the run's vertices to DrawStream without copying them. DrawStream empties the stream,
    // and the swap back returns the storage to the run for the next overlay.
    m.stream.swap(run.vertices);
    m.DrawStream(GL_TRIANGLES);
    m.stream.swap(run.vertices);
    run.vertices.clear();
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Copies the frame to the window's framebuffer when a present size is set, filtering only if the
// sizes differ. After that the statistics are published and frameReady lets Screenshot read the
// frame. Every 60th frame also frees copies whose owners are gone.
void GlRenderBackend::EndFrame() {
  Impl& m = *impl_;
  if (m.presentWidth > 0 && m.presentHeight > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m.frameWidth, m.frameHeight, 0, 0, m.presentWidth, m.presentHeight, GL_COLOR_BUFFER_BIT,
                      m.frameWidth == m.presentWidth && m.frameHeight == m.presentHeight ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  m.current.culled = 0;
  m.last = m.current;
  m.lastDrawCalls = m.drawCalls;
  m.frameReady = true;
  if (m.frameCount % 60 == 0) m.Purge();
}

// Returns RGBA bytes with the bottom row first, as GL stores them; the size comes back through
// width and height. Before the first frame both are 0 and the result is empty.
std::vector<uint8_t> GlRenderBackend::ReadPixels(int& width, int& height) {
  Impl& m = *impl_;
  width = m.frameWidth;
  height = m.frameHeight;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (pixels.empty()) return pixels;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frameFbo);
  // Rows are written without padding, which the buffer size of width * height * 4 assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The frame is opaque whatever the blending left in alpha.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

bool GlRenderBackend::Screenshot(const std::string& path, std::string& error) {
  // Nothing can be written between BeginFrame and EndFrame either, since the frame is unfinished
  // then. The comma stores the message and yields false.
  if (!impl_->frameReady) return error = "cannot write " + path + ": no frame has been drawn yet", false;
  int w = 0, h = 0;
  std::vector<uint8_t> pixels = ReadPixels(w, h);
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // PNG rows run from the top.
  std::vector<uint8_t> flipped(pixels.size());
  // With h = 1080, output row 0 is taken from row 1079.
  for (int y = 0; y < h; ++y)
    std::memcpy(flipped.data() + static_cast<std::size_t>(y) * row,
                pixels.data() + static_cast<std::size_t>(h - 1 - y) * row, row);
  return WritePngFile(path, w, h, flipped, error);
}

// Blocks until the GPU has carried out everything queued, so a time taken after it includes the
// drawing.
void GlRenderBackend::Finish() { glFinish(); }

// Uploads bare positions, three in a row per triangle and without indices, and makes a colour and
// depth target of the given size. Returns null with the reason in error if the shaders do not
// build; the destructor then frees what little exists.
std::unique_ptr<GlFlatBatch> GlFlatBatch::Create(const std::vector<Vector3>& triangles, int width, int height,
                                                 std::string& error) {
  static const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";
  static const char* fs = R"(#version 330 core
out vec4 frag;
void main() { frag = vec4(0.6, 0.6, 0.6, 1.0); }
)";
  std::unique_ptr<GlFlatBatch> b(new GlFlatBatch());
  b->program_ = Link(vs, fs, error);
  if (!b->program_) return nullptr;
  b->viewProjection_ = glGetUniformLocation(b->program_, "uViewProj");
  glGenVertexArrays(1, &b->vao_);
  glGenBuffers(1, &b->vbo_);
  glBindVertexArray(b->vao_);
  glBindBuffer(GL_ARRAY_BUFFER, b->vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(Vector3)), triangles.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Reads three floats from the start of each Vector3 and steps by its full size, so x, y and z
  // must stay the first three floats of that type.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
  glBindVertexArray(0);
  b->count_ = static_cast<int>(triangles.size());
  b->width_ = width;
  b->height_ = height;
  glGenTextures(1, &b->color_);
  glBindTexture(GL_TEXTURE_2D, b->color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &b->depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, b->depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &b->fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, b->fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b->color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b->depth_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return b;
}

// Needs the same GL context current as when the batch was made.
GlFlatBatch::~GlFlatBatch() {
  glDeleteProgram(program_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
}

// Draws into the batch's own target and sets every state it depends on, so it can run between
// other users of the context. It leaves its framebuffer and program bound; the render backend
// allows for this by forgetting its bound program in BeginFrame.
void GlFlatBatch::Draw(const Matrix4x4& viewProjection) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(program_);
  glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, viewProjection.m);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, count_);
  glBindVertexArray(0);
}

void GlFlatBatch::Finish() { glFinish(); }

}  // namespace ironshift
