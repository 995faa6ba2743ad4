/*
 * Builds the built-in primitives from a few shape helpers and reads meshes from JSON files. The
 * primitive makers append vertices with AddVertex and pass index triples to AddTriangle, which
 * settles the winding from the normals, so normals must be in place before triangles are added.
 * PrimitiveMesh holds the finished primitives and hands out pointers to them. For files,
 * LoadMeshFile reads the text and ParseMeshJson validates it, filling in normals where none are
 * given.
 */
#include "engine/render/Mesh.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Appends a triangle wound so that its face normal agrees with the vertices' normals; drops
// triangles without area (the collapsed ones at a pole).
void AddTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
  const Vertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
  Vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
  // The cross product's length is twice the triangle's area, so repeated or collinear corners end
  // here.
  if (glm::length(face) < 1e-9f) return;
  // Swapping two corners reverses the winding, so callers may pass corners in either order as long
  // as the normals point outward.
  if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// The normal may have any length except zero, which cannot be normalised. The returned index is
// what the triangles refer to.
uint32_t AddVertex(Mesh& mesh, Vec3 position, Vec3 normal, Vec2 uv) {
  mesh.vertices.push_back({position, glm::normalize(normal), uv, {1, 1, 1, 1}});
  return uint32_t(mesh.vertices.size() - 1);
}

struct ProfilePoint {
  float radius, y;  // distance from the Y axis and height
  Vec2 normal;      // (outward, up) of the surface there
};

// A surface of revolution about Y: one ring per profile point, `segments` quads around.
void AddRevolution(Mesh& mesh, const std::vector<ProfilePoint>& profile, int segments) {
  // Indices are offset by the vertices already present, which lets several shapes share one mesh,
  // as the tree's trunk and crown do.
  uint32_t base = uint32_t(mesh.vertices.size());
  for (size_t k = 0; k < profile.size(); ++k) {
    const ProfilePoint& p = profile[k];
    // The loop includes s == segments: the last vertex repeats the first one's place but has u = 1
    // instead of 0, so the texture does not run backwards across the seam. With 24 segments a ring
    // has 25 vertices.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * math::kPi * float(s) / float(segments);
      Vec3 around(std::cos(theta), 0, std::sin(theta));
      // The v coordinate divides by profile.size() - 1, so a profile needs at least two points.
      AddVertex(mesh, around * p.radius + Vec3(0, p.y, 0), around * p.normal.x + Vec3(0, p.normal.y, 0),
                {float(s) / float(segments), float(k) / float(profile.size() - 1)});
    }
  }
  uint32_t ring = uint32_t(segments + 1);
  for (uint32_t k = 0; k + 1 < profile.size(); ++k)
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
      // Corners a and b lie on ring k, d and c above them on ring k + 1. With 24 segments and base
      // 0, the quad at k = 1, s = 0 has a = 25, b = 26, c = 51, d = 50.
      uint32_t a = base + k * ring + s, b = a + 1, c = a + ring + 1, d = a + ring;
      AddTriangle(mesh, a, b, c);
      AddTriangle(mesh, a, c, d);
    }
}

// A flat disc at height y facing up (normalY 1) or down (-1).
void AddDisc(Mesh& mesh, float radius, float y, float normalY, int segments) {
  // The disc gets its own rim vertices instead of sharing the side's, because the flat normal here
  // differs from the outward one there.
  uint32_t centre = AddVertex(mesh, {0, y, 0}, {0, normalY, 0}, {0.5f, 0.5f});
  uint32_t first = uint32_t(mesh.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float theta = 2 * math::kPi * float(s) / float(segments);
    AddVertex(mesh, {std::cos(theta) * radius, y, std::sin(theta) * radius}, {0, normalY, 0},
              {0.5f + 0.5f * std::cos(theta), 0.5f + 0.5f * std::sin(theta)});
  }
  for (uint32_t s = 0; s < uint32_t(segments); ++s) AddTriangle(mesh, centre, first + s, first + s + 1);
}

// Rows of a hemisphere of `radius` centred at height y, from its pole to its equator.
void HemisphereProfile(std::vector<ProfilePoint>& out, float radius, float y, bool top, int rows) {
  for (int k = 0; k <= rows; ++k) {
    // The bottom half runs from pole to equator and the top half from equator to pole, so bottom
    // followed by top makes one profile of rising height. With 8 rows, the top's k = 0 gives 90
    // degrees and k = 8 gives 0.
    float phi = 0.5f * math::kPi * float(top ? rows - k : k) / float(rows);  // 0 at the pole
    float up = std::cos(phi) * (top ? 1.f : -1.f);
    out.push_back({radius * std::sin(phi), y + radius * up, {std::sin(phi), up}});
  }
}

Mesh MakeBox() {
  Mesh mesh;
  mesh.name = "Box";
  // Each row is a face's normal followed by its two edge directions.
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const auto& [n, u, v] : faces) {
    Vec3 c = n * 0.5f, du = u * 0.5f, dv = v * 0.5f;
    // Every face has four vertices of its own, 24 in all, so that its normal stays flat. The
    // triangles below rely on this order of insertion.
    uint32_t a = AddVertex(mesh, c - du - dv, n, {0, 0});
    AddVertex(mesh, c + du - dv, n, {1, 0});
    AddVertex(mesh, c + du + dv, n, {1, 1});
    AddVertex(mesh, c - du + dv, n, {0, 1});
    AddTriangle(mesh, a, a + 1, a + 2);
    AddTriangle(mesh, a, a + 2, a + 3);
  }
  return mesh;
}

Mesh MakeSphere() {
  Mesh mesh;
  mesh.name = "Sphere";
  std::vector<ProfilePoint> profile;
  HemisphereProfile(profile, 0.5f, 0, false, 8);
  profile.pop_back();  // the equator is the first row of the top half
  HemisphereProfile(profile, 0.5f, 0, true, 8);
  AddRevolution(mesh, profile, 24);
  return mesh;
}

Mesh MakeCapsule() {
  Mesh mesh;
  mesh.name = "Capsule";
  std::vector<ProfilePoint> profile;
  HemisphereProfile(profile, 0.5f, -0.5f, false, 6);
  // Both equator rows are kept here: they lie at y = -0.5 and 0.5, and the quads between them form
  // the straight wall. With the two caps of radius 0.5 the total height is 2.
  HemisphereProfile(profile, 0.5f, 0.5f, true, 6);
  AddRevolution(mesh, profile, 24);
  return mesh;
}

Mesh MakeCylinder() {
  Mesh mesh;
  mesh.name = "Cylinder";
  // The revolution makes only the open side wall; the two discs close it.
  AddRevolution(mesh, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}}, 24);
  AddDisc(mesh, 0.5f, 1, 1, 24);
  AddDisc(mesh, 0.5f, -1, -1, 24);
  return mesh;
}

Mesh MakePlane() {
  Mesh mesh;
  mesh.name = "Plane";
  constexpr int kCells = 10;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i)
      AddVertex(mesh, {float(i) - 5, 0, float(j) - 5}, {0, 1, 0}, {float(i) / kCells, float(j) / kCells});
  for (uint32_t j = 0; j < kCells; ++j)
    for (uint32_t i = 0; i < kCells; ++i) {
      // A row has 11 vertices, so the corner above a is a + 11 and the one diagonally opposite is
      // a + 12.
      uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
      AddTriangle(mesh, a, b, c);
      AddTriangle(mesh, a, c, d);
    }
  return mesh;
}

// The stand-in tree: a brown trunk and a green cone crown, about 5 m tall, coloured per vertex
// so that one draw call paints both.
Mesh MakeTree() {
  Mesh mesh;
  mesh.name = "Tree";
  AddRevolution(mesh, {{0.2f, 0, {1, 0}}, {0.16f, 2, {1, 0}}}, 8);
  for (Vertex& v : mesh.vertices) v.color = {0.42f, 0.3f, 0.18f, 1};
  // Marks where the trunk ends, so the crown's colour does not overwrite it.
  size_t crownStart = mesh.vertices.size();
  // The cone narrows by 1.2 over a height of 3.5, so its outward normal rises 1.2 / 3.5, about
  // 0.343, for each unit outward, which makes it perpendicular to the side.
  float slope = 1.2f / 3.5f;
  Vec2 side = glm::normalize(Vec2(1, slope));
  // The upper ring has radius 0, so one triangle of each quad collapses and is dropped. The apex
  // keeps the side's normal for shading.
  AddRevolution(mesh, {{1.2f, 1.5f, side}, {0.f, 5.f, side}}, 10);
  AddDisc(mesh, 1.2f, 1.5f, -1, 10);
  for (size_t i = crownStart; i < mesh.vertices.size(); ++i) mesh.vertices[i].color = {0.2f, 0.45f, 0.18f, 1};
  return mesh;
}

// A missing key counts as success with an empty list; the caller decides whether the list was
// required. On failure the error is set and `out` may hold the numbers read so far.
bool ReadNumbers(const nlohmann::json& json, const char* key, size_t group, std::vector<float>& out,
                 std::string& error) {
  out.clear();
  auto it = json.find(key);
  if (it == json.end()) return true;
  if (!it->is_array()) return error = std::string("\"") + key + "\" is not a list", false;
  for (const auto& v : *it) {
    // A number past a float's range would become infinite once stored.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::abs(v.get<double>()) > FLT_MAX)
      return error = std::string("\"") + key + "\" holds something that is not a finite number", false;
    out.push_back(v.get<float>());
  }
  if (out.size() % group != 0)
    return error = std::string("\"") + key + "\" has " + std::to_string(out.size()) + " numbers, not a multiple of " +
                   std::to_string(group), false;
  return true;
}

}  // namespace

// The cross products are summed without normalising, so a larger triangle weighs more. Indices are
// not checked here and must already be in range.
void Mesh::ComputeNormals() {
  for (Vertex& v : vertices) v.normal = Vec3(0);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    Vertex &a = vertices[indices[t]], &b = vertices[indices[t + 1]], &c = vertices[indices[t + 2]];
    Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    a.normal += face;
    b.normal += face;
    c.normal += face;
  }
  // A vertex that no triangle uses, or whose contributions cancel out, gets an upward normal
  // instead of a division by zero.
  for (Vertex& v : vertices) v.normal = glm::length(v.normal) > 0 ? glm::normalize(v.normal) : Vec3(0, 1, 0);
}

bool IsPrimitiveName(std::string_view name) { return PrimitiveMesh(name) != nullptr; }

const Mesh* PrimitiveMesh(std::string_view name) {
  // Static locals are built once, on the first call, even with several threads, and live until the
  // program ends, so callers may keep the pointers but do not own them.
  static const Mesh box = MakeBox(), sphere = MakeSphere(), capsule = MakeCapsule(), cylinder = MakeCylinder(),
                    plane = MakePlane(), tree = MakeTree();
  if (name == "Box" || name == "Cube") return &box;
  if (name == "Sphere") return &sphere;
  if (name == "Capsule") return &capsule;
  if (name == "Cylinder") return &cylinder;
  if (name == "Plane") return &plane;
  if (name == "Tree") return &tree;
  return nullptr;
}

bool ParseMeshJson(const nlohmann::json& json, Mesh& out, std::string& error) {
  if (!json.is_object()) return error = "a mesh file is an object", false;
  std::vector<float> positions, normals, uvs;
  if (!ReadNumbers(json, "positions", 3, positions, error) || !ReadNumbers(json, "normals", 3, normals, error) ||
      !ReadNumbers(json, "uvs", 2, uvs, error))
    return false;
  size_t count = positions.size() / 3;
  if (count == 0) return error = "no \"positions\"", false;
  if (!normals.empty() && normals.size() / 3 != count) return error = "\"normals\" and \"positions\" differ in count", false;
  if (!uvs.empty() && uvs.size() / 2 != count) return error = "\"uvs\" and \"positions\" differ in count", false;
  auto indices = json.find("indices");
  if (indices == json.end() || !indices->is_array() || indices->empty() || indices->size() % 3 != 0)
    return error = "\"indices\" must list whole triangles", false;
  // Everything is built in a local mesh and moved out at the end, so a refused file leaves `out`
  // unchanged.
  Mesh mesh;
  mesh.name = json.value("name", std::string());
  mesh.vertices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    Vertex& v = mesh.vertices[i];
    v.position = {positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
    if (!normals.empty()) v.normal = math::Normalized({normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]});
    if (!uvs.empty()) v.uv = {uvs[i * 2], uvs[i * 2 + 1]};
  }
  for (const auto& index : *indices) {
    // The check runs on the signed value before narrowing, so -1 is refused instead of wrapping to
    // a huge index. With 3 vertices the highest valid index is 2.
    if (!index.is_number_integer() || index.get<long long>() < 0 || index.get<long long>() >= (long long)count)
      return error = "an index is not a vertex number below " + std::to_string(count), false;
    mesh.indices.push_back(index.get<uint32_t>());
  }
  // This must come after the index check, because ComputeNormals looks vertices up unchecked.
  if (normals.empty()) mesh.ComputeNormals();
  out = std::move(mesh);
  return true;
}

std::shared_ptr<const Mesh> LoadMeshFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return nullptr;
  }
  // The arguments turn exceptions off and allow comments in the file; bad syntax comes back as a
  // discarded value, tested next.
  nlohmann::json json = nlohmann::json::parse(in, nullptr, false, true);
  if (json.is_discarded()) {
    error = file.string() + ": not JSON";
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh>();
  if (!ParseMeshJson(json, *mesh, error)) {
    error = file.string() + ": " + error;
    return nullptr;
  }
  // A file without a name takes its own: rock.json becomes "rock".
  if (mesh->name.empty()) mesh->name = file.stem().string();
  return mesh;
}

}  // namespace engine
