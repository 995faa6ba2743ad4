#pragma once
// Meshes on the CPU: the built-in primitives and the game's own small JSON mesh files. The
// renderer uploads a mesh to the GPU the first time it draws it; nothing here needs a display.
//
// Conventions: triangles are wound so that cross(b - a, c - a) points out of the solid; with the
// game's left-handed axes that is clockwise on screen, which is what the renderer culls by.
//
// Mesh files (assets/meshes/<name>.json):
//   { "positions": [x, y, z, ...], "indices": [a, b, c, ...],
//     "normals": [x, y, z, ...] (optional, computed when absent), "uvs": [u, v, ...] (optional) }
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Vertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0};
  Color color{1, 1, 1, 1};  // the terrain colours its ground by height through this
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle

  size_t triangleCount() const { return indices.size() / 3; }
  // Per-vertex normals from the triangles (area weighted), for meshes authored without them.
  void ComputeNormals();
};

// "Box" (1 x 1 x 1), "Sphere" (radius 0.5), "Capsule" (height 2, radius 0.5, along Y),
// "Cylinder" (height 2, radius 0.5, along Y), "Plane" (10 x 10 in XZ, facing up), all centred on
// the origin; also "Tree", the stand-in tree of a terrain (trunk and crown, its base at the
// origin, about 5 tall). Made once per program and shared; null for any other name.
const Mesh* PrimitiveMesh(std::string_view name);
bool IsPrimitiveName(std::string_view name);

// Reads a mesh file's JSON. Refuses (answers false with `error`) counts that are not whole
// triangles or vertices, indices out of range and values that are not finite numbers.
bool ParseMeshJson(const nlohmann::json& json, Mesh& out, std::string& error);
std::shared_ptr<const Mesh> LoadMeshFile(const std::filesystem::path& file, std::string& error);

}  // namespace engine
