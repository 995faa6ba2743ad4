// The forward renderer. Sections: shaders; GPU meshes; gathering the frame (batches, terrains,
// trees); drawing a camera; the stats counter.
#include "engine/render/Renderer.h"

#include <cstddef>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/gui/Painter.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlResources.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Terrain.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// --- Shaders -----------------------------------------------------------------------------------
// Written once for both GLSL 3.30 core and GLSL ES 3.00; only the first lines differ.

constexpr const char* kDesktopPrefix = "#version 330 core\n";
// GLSL ES gives fragment shaders no default float precision, so it is declared here once for both
// of them. The #version line must come first in the source, which is why the prefix is a separate
// string placed ahead of the body.
constexpr const char* kEsPrefix = "#version 300 es\nprecision highp float;\n";
#if defined(__ANDROID__)
constexpr bool kUseEs = true;
#else
constexpr bool kUseEs = false;
#endif

// Locations 0 to 3 are per vertex and 4 to 8 per instance: four model matrix columns, then a
// colour. The numbers are repeated by hand in GpuMesh::Upload and in Render's draw lambda, so a
// change here must be made there too.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(model) * aNormal;
  vUv = aUv;
  vColor = aColor * iColor;
  gl_Position = uViewProj * world;
}
)";

// uLightDir is the way the light travels, hence the minus in the dot product. Fog keeps exp(-d *
// d) of the lit colour, where d is density times distance: at density 0.01 and 100 units d is 1
// and about 37% remains. A density of 0 gives exp(0) = 1, so Render turns fog off without a second
// shader.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPos;
out vec4 fragColor;
void main() {
  vec4 base = vColor * texture(uTexture, vUv);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
  float d = uFogDensity * length(vWorld - uCameraPos);
  lit = mix(uFogColor, lit, clamp(exp(-d * d), 0.0, 1.0));
  fragColor = vec4(lit, base.a);
}
)";

// A triangle covering the screen at the far plane; each pixel looks up its view direction.
constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Unprojects the pixel at NDC depth 1 and subtracts the eye to get a view direction, whose height
// t blends horizon into zenith; directions below the horizon clamp to 0. With uFog at 1 the sky is
// pure fog colour at t = 0 and untouched from t = 0.25 up, so it meets distant fogged ground in
// the same colour.
constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uTint;
uniform vec3 uFogColor;
uniform float uFog;
out vec4 fragColor;
void main() {
  vec4 farPoint = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - uCameraPos);
  float t = clamp(dir.y, 0.0, 1.0);
  vec3 sky = mix(uHorizon, uZenith, t) * uTint * 2.0;
  sky = mix(sky, uFogColor, uFog * (1.0 - smoothstep(0.0, 0.25, t)));
  fragColor = vec4(sky, 1.0);
}
)";

// GL joins prefix and body; null lengths mean both are zero-terminated. On failure the shader is
// deleted, error holds the driver's log and the result is 0, which is no valid shader name.
GLuint CompileShader(GLenum kind, const char* body, bool es, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* sources[] = {es ? kEsPrefix : kDesktopPrefix, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkProgram(const char* vertex, const char* fragment, std::string& error, bool es = kUseEs) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, es, error);
  if (!vs) return 0;
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, es, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go when the program does, so the
  // failing and the succeeding path both release them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

struct InstanceData {
  glm::mat4 model;
  Vec4 color;
};
static_assert(sizeof(InstanceData) == 80);

Vec4 ToVec4(Color c) { return {c.r, c.g, c.b, c.a}; }
Vec3 ToVec3(Color c) { return {c.r, c.g, c.b}; }

glm::mat4 ModelMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation()) *
         glm::scale(glm::mat4(1), t.lossyScale());
}

}  // namespace

// --- GPU meshes ----------------------------------------------------------------------------------

struct GpuMesh {
  std::weak_ptr<const Mesh> owner;  // empty for the program-wide primitives
  bool primitive = false;
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
  size_t triangles = 0;

  // Serves a first upload and a refill: an existing VAO and its buffers keep their names and only
  // get new contents, which is how an edited terrain is updated.
  void Upload(const Mesh& mesh) {
    if (!vao) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vertices);
      glGenBuffers(1, &indices);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding is part of the VAO, so this must happen while the VAO is bound;
    // unbinding the VAO at the end keeps later binds from changing it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    auto attribute = [](GLuint location, GLint count, size_t offset) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 2, offsetof(Vertex, uv));
    attribute(3, 4, offsetof(Vertex, color));
    // Instance attributes advance once per instance. Their pointers aren't set here because the
    // offset into the shared buffer differs for each draw.
    for (GLuint location = 4; location <= 8; ++location) {
      glEnableVertexAttribArray(location);
      glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    indexCount = GLsizei(mesh.indices.size());
    triangles = mesh.triangleCount();
  }
  void Free() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vertices) glDeleteBuffers(1, &vertices);
    if (indices) glDeleteBuffers(1, &indices);
    *this = {};
  }
};

// A terrain's uploaded mesh with a record of what it was built from, which TerrainFor compares
// with the live terrain to decide on a rebuild. heights serves that comparison only, as an
// address.
struct TerrainGpu {
  Ref<Terrain> owner;
  GpuMesh mesh;
  uint64_t revision = ~0ull;
  int resolution = 0;
  Vec3 size{0};
  const std::vector<float>* heights = nullptr;
  size_t heightCount = 0;
  Color low, high;
  float textureScale = 0;
  bool seen = false;
};

// Objects sharing layer, mesh and texture, drawn in one call. Holding the shared pointers keeps
// the raw addresses in the map key from being reused by another asset while the entry exists.
struct Batch {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<Texture> texture;
  int layer = 0;
  std::vector<InstanceData> instances;
  size_t offset = 0;  // into the frame's instance buffer, in instances
};

// gpu points into the terrains map. unordered_map keeps element addresses through a rehash, and
// the entries erased later in the frame are ones no draw refers to.
struct TerrainDraw {
  TerrainGpu* gpu;
  std::shared_ptr<Texture> texture;
  size_t offset;
};

// The GL objects of one context, tagged with the generation they were made in. ready() and the
// destructor compare that tag with the current generation, because names from a lost context mean
// nothing in the next.
struct Renderer::Gpu {
  uint64_t context = 0;
  GLuint lit = 0, sky = 0, emptyVao = 0, instanceBuffer = 0;
  GLsizeiptr instanceCapacity = 0;
  struct {
    GLint viewProj, texture, lightDir, lightColor, ambient, fogColor, fogDensity, cameraPos;
  } litU{};
  struct {
    GLint invViewProj, cameraPos, zenith, horizon, tint, fogColor, fog;
  } skyU{};
  // Used when an object has no texture: sampling 1 leaves the colour as it is, so one shader
  // serves both cases.
  std::shared_ptr<Texture> white = Texture::Solid({1, 1, 1, 1});
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Terrain*, TerrainGpu> terrains;

  // Per frame, kept to reuse their memory.
  std::map<std::tuple<int, const Mesh*, const Texture*>, Batch> batches;
  std::vector<TerrainDraw> terrainDraws;
  std::vector<InstanceData> instances;

  ~Gpu() {
    if (context != gl::ContextGeneration()) return;  // the context took everything with it
    for (auto& [mesh, gpu] : meshes) gpu.Free();
    for (auto& [terrain, gpu] : terrains) gpu.mesh.Free();
    if (lit) glDeleteProgram(lit);
    if (sky) glDeleteProgram(sky);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
  }

  // A mesh file's memory can be reused by another after its device is gone, so an upload is
  // trusted only while the mesh it was made from is alive.
  GpuMesh& MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes[mesh.get()];
    // Primitives arrive as aliasing pointers that own nothing, and those report a use count of 0;
    // a loaded mesh counts at least 1.
    bool primitive = mesh.use_count() == 0;
    if (gpu.vao && !primitive && gpu.owner.lock() != mesh) gpu.Free();
    if (!gpu.vao) {
      gpu.Upload(*mesh);
      gpu.primitive = primitive;
      if (!primitive) gpu.owner = mesh;
    }
    return gpu;
  }

  void DropDeadMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (!it->second.primitive && it->second.owner.expired()) {  // never touch the dead mesh itself
        it->second.Free();
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }


  // Returns null when there is no height data; otherwise marks the entry as seen and rebuilds the
  // mesh only if something it was built from differs. The owner check covers a new terrain at a
  // dead one's address, which the map key alone can't tell apart.
  TerrainGpu* TerrainFor(Terrain& terrain) {
    int n = 0;
    Vec3 size(0);
    const std::vector<float>* heights = nullptr;
    if (!terrain.HeightData(n, size, heights)) return nullptr;
    TerrainGpu& gpu = terrains[&terrain];
    gpu.seen = true;
    bool changed = gpu.owner.get() != &terrain || gpu.revision != terrain.revision() || gpu.resolution != n ||
                   gpu.size != size || gpu.heights != heights || gpu.heightCount != heights->size() ||
                   !(gpu.low == terrain.lowColor) || !(gpu.high == terrain.highColor) ||
                   gpu.textureScale != terrain.textureScale;
    if (changed) {
      gpu.owner = Ref<Terrain>(&terrain);
      gpu.revision = terrain.revision();
      gpu.resolution = n;
      gpu.size = size;
      gpu.heights = heights;
      gpu.heightCount = heights->size();
      gpu.low = terrain.lowColor;
      gpu.high = terrain.highColor;
      gpu.textureScale = terrain.textureScale;
      gpu.mesh.Upload(terrain.BuildMesh());
    }
    return &gpu;
  }

  // Frees terrains that TerrainFor didn't mark this frame and clears the mark on the rest. It must
  // run after all terrains are gathered, or live meshes would be freed.
  void DropUnseenTerrains() {
    for (auto it = terrains.begin(); it != terrains.end();) {
      if (!it->second.seen) {
        it->second.mesh.Free();
        it = terrains.erase(it);
      } else {
        it->second.seen = false;
        ++it;
      }
    }
  }
};

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

// Turns false by itself once the context is lost or replaced, and stays so until Init builds a new
// set of GL objects.
bool Renderer::ready() const { return gpu_ && gpu_->lit && gpu_->context == gl::ContextGeneration(); }

// Builds both programs and throws them away, purely to learn whether they compile. es picks the
// dialect whatever the platform, and the first failure ends the check.
bool Renderer::CompileShaders(bool es, std::string& error) {
  if (gl::ContextGeneration() == 0) {
    error = "no GL context";
    return false;
  }
  for (auto [vertex, fragment] : {std::pair{kLitVertex, kLitFragment}, std::pair{kSkyVertex, kSkyFragment}}) {
    GLuint program = LinkProgram(vertex, fragment, error, es);
    if (!program) return false;
    glDeleteProgram(program);
  }
  return true;
}

// Generation 0 means there is no context. A repeated call replaces the old Gpu, whose destructor
// deletes its objects only if they belong to the present context.
bool Renderer::Init(std::string& error) {
  if (gl::ContextGeneration() == 0) {
    error = "the renderer needs a window's GL context";
    return false;
  }
  gpu_ = std::make_unique<Gpu>();
  gpu_->context = gl::ContextGeneration();
  gpu_->lit = LinkProgram(kLitVertex, kLitFragment, error);
  if (!gpu_->lit) return false;
  gpu_->sky = LinkProgram(kSkyVertex, kSkyFragment, error);
  if (!gpu_->sky) return false;
  GLuint p = gpu_->lit;
  // Values are matched to litU by position, so this list must follow the struct's field order. A
  // uniform the driver dropped gives -1, which glUniform ignores.
  gpu_->litU = {glGetUniformLocation(p, "uViewProj"),  glGetUniformLocation(p, "uTexture"),
                glGetUniformLocation(p, "uLightDir"),  glGetUniformLocation(p, "uLightColor"),
                glGetUniformLocation(p, "uAmbient"),   glGetUniformLocation(p, "uFogColor"),
                glGetUniformLocation(p, "uFogDensity"), glGetUniformLocation(p, "uCameraPos")};
  p = gpu_->sky;
  gpu_->skyU = {glGetUniformLocation(p, "uInvViewProj"), glGetUniformLocation(p, "uCameraPos"),
                glGetUniformLocation(p, "uZenith"),      glGetUniformLocation(p, "uHorizon"),
                glGetUniformLocation(p, "uTint"),        glGetUniformLocation(p, "uFogColor"),
                glGetUniformLocation(p, "uFog")};
  glGenVertexArrays(1, &gpu_->emptyVao);
  glGenBuffers(1, &gpu_->instanceBuffer);
  return true;
}

// --- Gathering the frame -----------------------------------------------------------------------

const FrameStats& Renderer::Render(World& world, int width, int height) {
  auto started = std::chrono::steady_clock::now();
  // Reset before the early return, so a renderer that can't draw reports zeros rather than the
  // last frame. A height of 0 must stop here, as the aspect ratio divides by it.
  stats_ = {};
  if (!ready() || width <= 0 || height <= 0) return stats_;
  World::Scope scope(world);
  Gpu& gpu = *gpu_;
  RenderAssets& assets = RenderAssets::Of(world);

  // Only the instances are cleared; the entries stay, so last frame's vectors keep their capacity.
  // Entries still empty after gathering are erased below.
  for (auto& [key, batch] : gpu.batches) batch.instances.clear();
  gpu.terrainDraws.clear();
  gpu.instances.clear();
  auto batchFor = [&](int layer, std::shared_ptr<const Mesh> mesh, std::shared_ptr<Texture> texture) -> Batch& {
    Batch& batch = gpu.batches[{layer, mesh.get(), texture.get()}];
    batch.mesh = std::move(mesh);
    batch.texture = std::move(texture);
    batch.layer = layer;
    return batch;
  };

  for (MeshRenderer* renderer : world.FindObjectsOfType<MeshRenderer>()) {
    if (!renderer->enabled()) continue;
    std::shared_ptr<const Mesh> mesh = renderer->resolvedMesh();
    if (!mesh || mesh->indices.empty()) continue;
    batchFor(renderer->layer, mesh, renderer->resolvedTexture())
        .instances.push_back({ModelMatrix(renderer->transform()), ToVec4(renderer->color)});
  }

  for (Terrain* terrain : world.FindObjectsOfType<Terrain>()) {
    if (!terrain->enabled()) continue;
    if (TerrainGpu* terrainGpu = gpu.TerrainFor(*terrain)) {
      std::string error;
      std::shared_ptr<Texture> texture = terrain->texture.empty() ? nullptr : assets.LoadTexture(terrain->texture, error);
      // The offset is the size before the push, so it indexes the element added on the next line.
      // Terrains go in first, ahead of the batches.
      gpu.terrainDraws.push_back({terrainGpu, texture, gpu.instances.size()});
      gpu.instances.push_back({ModelMatrix(terrain->transform()), Vec4(1)});
    }
    // Trees stand on the drawn ground whatever height they were authored at.
    const std::vector<TreePrototype> fallback{TreePrototype{}};
    const std::vector<TreePrototype>& prototypes = terrain->treePrototypes.empty() ? fallback : terrain->treePrototypes;
    // Caches each prototype's batch, so later trees of that kind skip the asset lookup. Pointers
    // into the std::map stay valid as batchFor adds entries.
    std::vector<Batch*> prototypeBatches(prototypes.size(), nullptr);
    Vec3 size = terrain->terrainSize();
    const Transform& t = terrain->transform();
    for (const TreeInstance& tree : terrain->treeInstances()) {
      if (tree.prototypeIndex < 0 || size_t(tree.prototypeIndex) >= prototypes.size()) continue;
      Batch*& batch = prototypeBatches[size_t(tree.prototypeIndex)];
      if (!batch) {
        const TreePrototype& prototype = prototypes[size_t(tree.prototypeIndex)];
        std::string error;
        std::shared_ptr<const Mesh> mesh = assets.LoadMesh(prototype.mesh, error);
        if (!mesh) continue;
        batch = &batchFor(0, mesh, prototype.texture.empty() ? nullptr : assets.LoadTexture(prototype.texture, error));
      }
      // Tree positions are fractions of the terrain's size: 0.5 across 200 units gives 100. The
      // authored height is replaced by the sampled one before the point goes to world space.
      Vec3 local = tree.position * size;
      local.y = terrain->SampleLocalHeight(local.x, local.z);
      Vec3 at = t.TransformPoint(local);
      // Only the tree's own turn and scales go in, so a tilted or scaled terrain moves its trees
      // but leaves them upright and at their own size. The angle is in radians, and width covers
      // both horizontal axes.
      glm::mat4 model = glm::translate(glm::mat4(1), at) *
                        glm::rotate(glm::mat4(1), tree.rotation, Vec3(0, 1, 0)) *
                        glm::scale(glm::mat4(1), Vec3(tree.widthScale, tree.heightScale, tree.widthScale));
      Color tint = prototypes[size_t(tree.prototypeIndex)].color;
      batch->instances.push_back({model, Vec4(tint.r * tree.color.r, tint.g * tree.color.g, tint.b * tree.color.b, 1)});
    }
  }
  gpu.DropUnseenTerrains();
  gpu.DropDeadMeshes();

  for (auto it = gpu.batches.begin(); it != gpu.batches.end();) {
    Batch& batch = it->second;
    if (batch.instances.empty()) {
      it = gpu.batches.erase(it);  // nothing of that kind left: let go of its mesh and texture
      continue;
    }
    // Each batch gets one contiguous run after the terrains. One terrain and batches of 3 and 5
    // give offsets 1 and 4 and a total of 9 instances.
    batch.offset = gpu.instances.size();
    gpu.instances.insert(gpu.instances.end(), batch.instances.begin(), batch.instances.end());
    ++it;
  }

  glBindBuffer(GL_ARRAY_BUFFER, gpu.instanceBuffer);
  GLsizeiptr bytes = GLsizeiptr(gpu.instances.size() * sizeof(InstanceData));
  // Growing to at least double keeps the store's size from changing with every added object: 9
  // instances need 720 bytes, and a tenth then raises the capacity to max(800, 1440) = 1440.
  if (bytes > gpu.instanceCapacity) gpu.instanceCapacity = std::max<GLsizeiptr>(bytes, gpu.instanceCapacity * 2);
  glBufferData(GL_ARRAY_BUFFER, gpu.instanceCapacity, nullptr, GL_STREAM_DRAW);  // a fresh store each frame
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, gpu.instances.data());

  // --- Drawing each camera ---------------------------------------------------------------------

  RenderSettings& settings = RenderSettings::Of(world);
  Light* sun = Light::Sun(world);
  Vec3 lightDir = sun ? sun->direction() : Vec3(0, -1, 0);
  Vec3 lightColor = sun ? ToVec3(sun->color) * sun->intensity : Vec3(0);
  float fogDensity = settings.fog ? std::max(settings.fogDensity, 0.f) : 0.f;

  // State is set outright because other GL code may have changed it since the last frame. glClear
  // obeys the scissor box and the colour and depth masks, so these must be right before any camera
  // clears.
  glViewport(0, 0, width, height);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // outward faces are clockwise on screen with the game's left-handed axes
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  std::vector<Camera*> cameras = Camera::DrawOrder(world);
  if (cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  float aspect = float(width) / float(height);
  for (Camera* camera : cameras) {
    ++stats_.cameras;
    glm::mat4 viewProj = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
    Vec3 eye = camera->transform().position();
    switch (camera->clearFlags) {
      // Shares the clear below: the sky will cover the colour, but the depth buffer has to be
      // emptied as well.
      case CameraClearFlags::Skybox:
      case CameraClearFlags::SolidColor: {
        Color bg = camera->backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      }
      case CameraClearFlags::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
      case CameraClearFlags::Nothing: break;
    }
    if (camera->clearFlags == CameraClearFlags::Skybox) {
      // The sky must neither be hidden by depth nor leave any, or it would block the scene.
      // Culling is off because its corners (-1,-1), (3,-1), (-1,3) run counter-clockwise, which
      // counts as a back face here.
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glUseProgram(gpu.sky);
      glm::mat4 inverse = glm::inverse(viewProj);
      glUniformMatrix4fv(gpu.skyU.invViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
      glUniform3fv(gpu.skyU.cameraPos, 1, glm::value_ptr(eye));
      Vec3 zenith = ToVec3(settings.skyZenith), horizon = ToVec3(settings.skyHorizon), tint = ToVec3(settings.skyTint),
           fogColor = ToVec3(settings.fogColor);
      glUniform3fv(gpu.skyU.zenith, 1, glm::value_ptr(zenith));
      glUniform3fv(gpu.skyU.horizon, 1, glm::value_ptr(horizon));
      glUniform3fv(gpu.skyU.tint, 1, glm::value_ptr(tint));
      glUniform3fv(gpu.skyU.fogColor, 1, glm::value_ptr(fogColor));
      glUniform1f(gpu.skyU.fog, settings.fog ? 1.f : 0.f);
      // The corners come from gl_VertexID, so there are no attributes, yet a core profile refuses
      // to draw with no VAO bound.
      glBindVertexArray(gpu.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats_.drawCalls;
      ++stats_.triangles;
      glDepthMask(GL_TRUE);
      glEnable(GL_CULL_FACE);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    glUseProgram(gpu.lit);
    glUniformMatrix4fv(gpu.litU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(gpu.litU.texture, 0);
    glUniform3fv(gpu.litU.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(gpu.litU.lightColor, 1, glm::value_ptr(lightColor));
    Vec3 ambient = ToVec3(settings.ambientLight), fogColor = ToVec3(settings.fogColor);
    glUniform3fv(gpu.litU.ambient, 1, glm::value_ptr(ambient));
    glUniform3fv(gpu.litU.fogColor, 1, glm::value_ptr(fogColor));
    glUniform1f(gpu.litU.fogDensity, fogDensity);
    glUniform3fv(gpu.litU.cameraPos, 1, glm::value_ptr(eye));
    glActiveTexture(GL_TEXTURE0);

    // Points the instance attributes at this draw's slice. GL 3.3 and ES 3.0 have no base-instance
    // argument, so the offset goes into the pointers: offset 4 puts the matrix columns at bytes
    // 320, 336, 352 and 368 and the colour at 384.
    auto draw = [&](GpuMesh& mesh, Texture* texture, size_t offset, size_t count) {
      glBindTexture(GL_TEXTURE_2D, gl::TextureName(texture ? *texture : *gpu.white));
      glBindVertexArray(mesh.vao);
      // glVertexAttribPointer captures whatever buffer is bound now, and an upload in MeshFor may
      // have left a vertex buffer there.
      glBindBuffer(GL_ARRAY_BUFFER, gpu.instanceBuffer);
      size_t base = offset * sizeof(InstanceData);
      for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + column * sizeof(Vec4)));
      glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
      glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
      ++stats_.drawCalls;
      stats_.triangles += (long long)(mesh.triangles * count);
    };
    if (camera->Draws(0))
      for (TerrainDraw& terrain : gpu.terrainDraws) draw(terrain.gpu->mesh, terrain.texture.get(), terrain.offset, 1);
    // MeshFor uploads on first use, so a mesh on a layer no camera draws isn't sent to the GPU.
    for (auto& [key, batch] : gpu.batches)
      if (camera->Draws(batch.layer))
        draw(gpu.MeshFor(batch.mesh), batch.texture.get(), batch.offset, batch.instances.size());
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);

  // CPU wall-clock time for gathering and issuing calls; the GPU may still be working, and the
  // swap isn't included.
  stats_.frameMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
  return stats_;
}

// --- The stats counter -------------------------------------------------------------------------

std::string FrameStats::ToText() const {
  char text[96];
  std::snprintf(text, sizeof text, "%d draws  %lld tris  %.1f ms", drawCalls, triangles, double(frameMs));
  return text;
}

// Shows the figures of the last Render call. The box ends 10 pixels from the right edge: on a
// 1280-wide screen it spans 950 to 1270.
void Renderer::DrawStats(Painter2D& painter, int screenWidth) const {
  if (!showStats) return;
  Rect area{float(screenWidth) - 330, 4, 320, 24};
  painter.Fill(area, {0, 0, 0, 0.5f});
  painter.Text(area, stats_.ToText(), 16, {1, 1, 1, 1}, TextAnchor::MiddleRight);
}

}  // namespace engine
