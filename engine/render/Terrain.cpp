/*
 * Turns a square grid of height samples into a sampled surface and a coloured triangle mesh, and
 * reads trees and tree prototypes from JSON. HeightData picks the grid, either the component's own
 * or its object's TerrainCollider's, and the size, sampling and mesh code ask it, so they work
 * from the same numbers. SampleLocalHeight and BuildMesh must keep splitting cells along the same
 * diagonal, or the drawn and sampled ground part. Replacing the trees bumps revision_; writing to
 * the public fields does not.
 */
#include "engine/render/Terrain.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/TerrainCollider.h"

namespace engine {

namespace {

// Two samples a side is the least that makes a cell, and BuildMesh divides by resolution - 1. The
// casts come before the multiply so a large resolution cannot overflow int. A resolution of 5
// needs exactly 25 heights.
bool UsableField(int resolution, const std::vector<float>& heights) {
  return resolution >= 2 && heights.size() == size_t(resolution) * size_t(resolution);
}

template <class T>
bool ReadKey(const nlohmann::json& object, const char* key, T& out, FieldContext& ctx) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!FieldCodec<T>::Read(*it, out, ctx)) return ctx.Fail(std::string(key) + ": " + ctx.error());
  return true;
}

bool CheckKeys(const nlohmann::json& object, std::initializer_list<const char*> keys, FieldContext& ctx) {
  for (const auto& [key, value] : object.items())
    if (std::none_of(keys.begin(), keys.end(), [&key = key](const char* k) { return key == k; }))
      return ctx.Fail("unknown key \"" + key + "\"");
  return true;
}

}  // namespace

// Fills a local tree and assigns it only once every key has been read, so a failure leaves `out`
// untouched. Absent keys keep their defaults; unknown ones are refused before any value is read.
bool FieldCodec<TreeInstance>::Read(const nlohmann::json& value, TreeInstance& out, FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected a tree object, found " + detail::JsonKind(value));
  TreeInstance tree;
  if (!CheckKeys(value, {"position", "widthScale", "heightScale", "rotation", "color", "prototypeIndex"}, ctx) ||
      !ReadKey(value, "position", tree.position, ctx) || !ReadKey(value, "widthScale", tree.widthScale, ctx) ||
      !ReadKey(value, "heightScale", tree.heightScale, ctx) || !ReadKey(value, "rotation", tree.rotation, ctx) ||
      !ReadKey(value, "color", tree.color, ctx) || !ReadKey(value, "prototypeIndex", tree.prototypeIndex, ctx))
    return false;
  out = tree;
  return true;
}

bool FieldCodec<TreePrototype>::Read(const nlohmann::json& value, TreePrototype& out, FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected a tree prototype object, found " + detail::JsonKind(value));
  TreePrototype prototype;
  if (!CheckKeys(value, {"mesh", "texture", "color"}, ctx) || !ReadKey(value, "mesh", prototype.mesh, ctx) ||
      !ReadKey(value, "texture", prototype.texture, ctx) || !ReadKey(value, "color", prototype.color, ctx))
    return false;
  out = prototype;
  return true;
}

void Terrain::Describe(ClassBuilder<Terrain>& c) {
  c.Field("resolution", &Terrain::resolution);
  c.Field("size", &Terrain::size);
  c.Field("heights", &Terrain::heights);
  c.Field("texture", &Terrain::texture);
  c.Field("textureScale", &Terrain::textureScale);
  c.Field("lowColor", &Terrain::lowColor);
  c.Field("highColor", &Terrain::highColor);
  c.Field("treePrototypes", &Terrain::treePrototypes);
  c.Field("treeInstances", &Terrain::treeInstances_);
}

void Terrain::SetTreeInstances(std::vector<TreeInstance> trees) {
  treeInstances_ = std::move(trees);
  ++revision_;
}

// Only the object's position is added; its rotation and scale play no part.
Vec3 Terrain::TreeWorldPosition(const TreeInstance& tree) const {
  return tree.position * terrainSize() + transform().position();
}

bool Terrain::HeightData(int& resolutionOut, Vec3& sizeOut, const std::vector<float>*& heightsOut) const {
  if (!heights.empty()) {
    // Own heights that don't fit the resolution fail here; the collider is tried only when there
    // are none.
    if (!UsableField(resolution, heights)) return false;
    resolutionOut = resolution;
    sizeOut = size;
    heightsOut = &heights;
    return true;
  }
  const TerrainCollider* collider = gameObject().GetComponent<TerrainCollider>();
  if (!collider || !UsableField(collider->resolution, collider->heights)) return false;
  resolutionOut = collider->resolution;
  sizeOut = collider->size;
  heightsOut = &collider->heights;
  return true;
}

Vec3 Terrain::terrainSize() const {
  int n = 0;
  // Starts as the component's own size, which stays the answer when HeightData fails, since it
  // then leaves its outputs alone.
  Vec3 s = size;
  const std::vector<float>* h = nullptr;
  HeightData(n, s, h);
  return s;
}

float Terrain::SampleLocalHeight(float x, float z) const {
  int n = 0;
  Vec3 s(0);
  const std::vector<float>* h = nullptr;
  // The form !(s.x > 0) turns away a NaN size as well as zero and negative ones, before the
  // divisions below.
  if (!HeightData(n, s, h) || !(s.x > 0) || !(s.z > 0) || !std::isfinite(x) || !std::isfinite(z)) return 0;
  float cells = float(n - 1);
  float fx = std::clamp(x / s.x, 0.f, 1.f) * cells, fz = std::clamp(z / s.z, 0.f, 1.f) * cells;
  // Capped at n - 2 so the far edge falls in the last cell. With 5 samples over 40 m, x = 15 gives
  // fx = 1.5, so i = 1 and t = 0.5; x = 40 gives fx = 4, so i = 3 and t = 1.
  int i = std::min(int(fx), n - 2), j = std::min(int(fz), n - 2);
  float t = fx - float(i), u = fz - float(j);
  auto at = [&](int di, int dj) { return (*h)[size_t(j + dj) * size_t(n) + size_t(i + di)]; };
  // Each cell is split along its (i+1, j)-(i, j+1) diagonal, as the collision shape is.
  float height = t + u <= 1 ? at(0, 0) + t * (at(1, 0) - at(0, 0)) + u * (at(0, 1) - at(0, 0))
                            : at(1, 1) + (1 - t) * (at(0, 1) - at(1, 1)) + (1 - u) * (at(1, 0) - at(1, 1));
  return height * s.y;
}

float Terrain::SampleHeight(Vec3 worldPosition) const {
  const Transform& t = transform();
  // The point's own local height is dropped: the sampled one takes its place before the way back
  // to world space.
  Vec3 local = t.InverseTransformPoint(worldPosition);
  return t.TransformPoint(Vec3(local.x, SampleLocalHeight(local.x, local.z), local.z)).y;
}

Mesh Terrain::BuildMesh() const {
  Mesh mesh;
  mesh.name = "Terrain";
  int n = 0;
  Vec3 s(0);
  const std::vector<float>* h = nullptr;
  if (!HeightData(n, s, h)) return mesh;
  float cell = 1.f / float(n - 1), repeat = textureScale > 0 ? textureScale : 10;
  mesh.vertices.reserve(size_t(n) * size_t(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float height = (*h)[size_t(j) * size_t(n) + size_t(i)];
      Vertex v;
      v.position = Vec3(float(i) * cell, height, float(j) * cell) * s;
      v.uv = Vec2(v.position.x, v.position.z) / repeat;
      // Clamped for the colour alone; the vertex position keeps the height as stored.
      float t = math::Clamp01(height);
      v.color = {lowColor.r + (highColor.r - lowColor.r) * t, lowColor.g + (highColor.g - lowColor.g) * t,
                 lowColor.b + (highColor.b - lowColor.b) * t, 1};
      mesh.vertices.push_back(v);
    }
  mesh.indices.reserve(size_t(n - 1) * size_t(n - 1) * 6);
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      // With n = 5, i = 1 and j = 2 the corners are a = 11, b = 12, c = 16 and d = 17. Both
      // triangles share the edge b-c, the diagonal SampleLocalHeight splits on.
      uint32_t a = uint32_t(j * n + i), b = a + 1, c = a + uint32_t(n), d = c + 1;  // (i,j) (i+1,j) (i,j+1) (i+1,j+1)
      // Wound so the face points up (cross(b - a, c - a) along +Y): a, c, b and b, c, d.
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }
  mesh.ComputeNormals();
  return mesh;
}

Terrain* Terrain::activeTerrain() {
  World* world = World::current();
  if (!world) return nullptr;
  for (Terrain* terrain : world->FindObjectsOfType<Terrain>())
    if (terrain->enabled()) return terrain;
  return nullptr;
}

VANTOR_COMPONENT(Terrain, engine::Component);

}  // namespace engine
