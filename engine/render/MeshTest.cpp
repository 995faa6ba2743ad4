// The built-in primitives and the mesh file format.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/Mesh.h"

namespace {

using engine::Mesh;
using engine::Vec3;

// Vertices at the same place are one point (seams and poles repeat them for their uvs).
std::vector<int> WeldedIndices(const Mesh& mesh) {
  // Coordinates are rounded to steps of 0.0001, so a seam's end, where cos and sin of a full turn
  // differ slightly from those of 0, still matches its start.
  std::map<std::tuple<long, long, long>, int> points;
  std::vector<int> welded;
  for (const engine::Vertex& v : mesh.vertices) {
    auto key = std::make_tuple(std::lround(v.position.x * 1e4f), std::lround(v.position.y * 1e4f),
                               std::lround(v.position.z * 1e4f));
    // A new place gets the next free number; for a known place emplace inserts nothing and returns
    // the number it was given first.
    welded.push_back(points.emplace(key, int(points.size())).first->second);
  }
  return welded;
}

// Checks each solid in four ways: its bounds, unit normals, a closed surface and its enclosed
// volume. The plane is tested separately because it is open and encloses nothing.
TEST(PrimitiveMesh, SolidsAreClosedOutwardAndWellFormed) {
  struct Case {
    const char* name;
    Vec3 extent;  // half size along each axis
    float volume;
  };
  const float pi = engine::math::kPi;
  // The expected volumes are the ideal solids': the capsule is a cylinder of length 1 plus one
  // whole sphere from its two caps, and the cylinder is pi * 0.25 * 2, about 1.571.
  const Case cases[] = {
      {"Box", {0.5f, 0.5f, 0.5f}, 1},
      {"Sphere", {0.5f, 0.5f, 0.5f}, 4.f / 3 * pi * 0.125f},
      {"Capsule", {0.5f, 1, 0.5f}, pi * 0.25f * 1 + 4.f / 3 * pi * 0.125f},
      {"Cylinder", {0.5f, 1, 0.5f}, pi * 0.25f * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh* mesh = engine::PrimitiveMesh(c.name);
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->triangleCount(), 0u);
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    // The bounds start inside out, so the first vertex replaces both.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const engine::Vertex& v : mesh->vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    // The round shapes reach their full extent exactly because 24 segments divide by four, which
    // puts vertices on both the X and Z axes.
    EXPECT_NEAR(glm::distance(hi, c.extent), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(lo, -c.extent), 0, 1e-4f);

    // Closed and consistently wound: every directed edge appears once and its reverse once.
    std::vector<int> welded = WeldedIndices(*mesh);
    std::map<std::pair<int, int>, int> edges;
    // Flat facets lie inside the true curve, so the sum comes out slightly small: a 24-sided ring
    // covers about 98.9 percent of its circle. The six percent tolerance below leaves room for
    // this.
    float volume = 0;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
      // Edges use welded numbers, since by raw index the seams, and the box's separate faces,
      // would look open.
      int a = welded[mesh->indices[t]], b = welded[mesh->indices[t + 1]], d = welded[mesh->indices[t + 2]];
      ++edges[{a, b}];
      ++edges[{b, d}];
      ++edges[{d, a}];
      Vec3 pa = mesh->vertices[mesh->indices[t]].position, pb = mesh->vertices[mesh->indices[t + 1]].position,
           pc = mesh->vertices[mesh->indices[t + 2]].position;
      // This is the signed volume of the tetrahedron between the triangle and the origin. Over a
      // closed surface the parts outside the solid cancel, and inward winding would make the total
      // negative.
      volume += glm::dot(pa, glm::cross(pb, pc)) / 6;
      Vec3 face = glm::cross(pb - pa, pc - pa);
      Vec3 n = mesh->vertices[mesh->indices[t]].normal;
      EXPECT_GT(glm::dot(face, n), 0) << "triangle " << t / 3 << " faces away from its normal";
    }
    for (const auto& [edge, count] : edges) {
      // A count of two means that neighbouring triangles disagree in winding or that a triangle is
      // doubled.
      ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " used twice the same way";
      ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "-" << edge.second;
    }
    // Outward winding gives a positive volume close to the true solid's.
    EXPECT_NEAR(volume, c.volume, c.volume * 0.06f);
  }
}

TEST(PrimitiveMesh, PlaneAndTreeAndUnknownNames) {
  const Mesh* plane = engine::PrimitiveMesh("Plane");
  ASSERT_NE(plane, nullptr);
  // 10 x 10 cells of two triangles each.
  EXPECT_EQ(plane->triangleCount(), 200u);
  for (const engine::Vertex& v : plane->vertices) {
    EXPECT_EQ(v.position.y, 0);
    EXPECT_EQ(v.normal, Vec3(0, 1, 0));
    EXPECT_LE(std::abs(v.position.x), 5);
  }
  for (size_t t = 0; t < plane->indices.size(); t += 3) {
    Vec3 a = plane->vertices[plane->indices[t]].position, b = plane->vertices[plane->indices[t + 1]].position,
         c = plane->vertices[plane->indices[t + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "the plane faces up";
  }
  const Mesh* tree = engine::PrimitiveMesh("Tree");
  ASSERT_NE(tree, nullptr);
  float top = 0;
  for (const engine::Vertex& v : tree->vertices) top = std::max(top, v.position.y);
  EXPECT_GT(top, 3);
  // This compares addresses, not contents, so a mesh rebuilt on each call would fail.
  EXPECT_EQ(engine::PrimitiveMesh("Sphere"), engine::PrimitiveMesh("Sphere")) << "made once";
  EXPECT_EQ(engine::PrimitiveMesh("Teapot"), nullptr);
  EXPECT_EQ(engine::PrimitiveMesh("box"), nullptr) << "names are exact";
}

TEST(MeshFile, ReadsTrianglesAndRefusesBrokenOnes) {
  struct Case {
    const char* name;
    const char* json;
    bool ok;
  };
  // Each refused case breaks one rule, so a failure points at the check concerned. The values of
  // 1e39 fit a double but exceed a float's largest value, about 3.4e38, so they must be caught
  // before narrowing.
  const Case cases[] = {
      {"a triangle", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,2]})", true},
      {"with normals and uvs", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "normals": [0,1,0, 0,1,0, 0,1,0],
                                    "uvs": [0,0, 0,1, 1,0], "indices": [0,1,2]})", true},
      {"index out of range", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,3]})", false},
      {"negative index", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1,-1]})", false},
      {"half a triangle", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "indices": [0,1]})", false},
      {"half a vertex", R"({"positions": [0,0,0, 0,0,1, 1,0], "indices": [0,1,2]})", false},
      {"normals of another count", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "normals": [0,1,0], "indices": [0,1,2]})", false},
      {"text for a number", R"({"positions": [0,0,"x", 0,0,1, 1,0,0], "indices": [0,1,2]})", false},
      // Found by the asset fuzzer: a double past a float's range became an infinite normal.
      {"a number past a float", R"({"positions": [0,0,0, 0,0,1, 1,0,0], "normals": [0,1,0, 0,1,0, 0,1e39,0],
        "indices": [0,1,2]})", false},
      {"a position past a float", R"({"positions": [0,0,0, 0,0,1, -1e39,0,0], "indices": [0,1,2]})", false},
      {"no indices", R"({"positions": [0,0,0, 0,0,1, 1,0,0]})", false},
      {"not an object", R"([1, 2, 3])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    std::string error;
    // Every text here is valid JSON, so parse does not throw and each refusal comes from
    // ParseMeshJson itself.
    EXPECT_EQ(engine::ParseMeshJson(nlohmann::json::parse(c.json), mesh, error), c.ok) << error;
    if (c.ok) {
      ASSERT_EQ(mesh.vertices.size(), 3u);
      // In the first case the normal is computed: the edges (0, 0, 1) and (1, 0, 0) have the cross
      // product (0, 1, 0). In the second it is read from the file.
      EXPECT_NEAR(mesh.vertices[0].normal.y, 1, 1e-5f) << "computed normals point out of the wound face";
    } else {
      // A refusal must also say why, because LoadMeshFile passes this text on with the file's name
      // in front.
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
