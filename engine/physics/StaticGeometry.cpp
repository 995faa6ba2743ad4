/*
 * Walks the physics system's colliders, drops those that are triggers or move by themselves, and
 * turns the rest into world-space triangles appended to two shared arrays. The type of each
 * collider picks a box, mesh or terrain helper. Each helper works in the object's local space and
 * leaves the transform to AddVertex, whose indices count from the start of the whole array, so
 * geometry from many colliders can share it.
 */
#include "engine/physics/StaticGeometry.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"

namespace engine {

namespace {

// Returns the new vertex's index: with 6 floats already stored, the next vertex is number 2.
int AddVertex(const Transform& t, Vec3 local, std::vector<float>& xyz) {
  Vec3 w = t.TransformPoint(local);
  xyz.insert(xyz.end(), {w.x, w.y, w.z});
  return int(xyz.size() / 3) - 1;
}

// A box's six faces, each as two triangles wound outward.
void AddBox(const Transform& t, Vec3 center, Vec3 half, std::vector<float>& xyz, std::vector<int>& triangles) {
  // Outward normal n with tangents u, v such that cross(u, v) = n.
  const std::array<std::array<Vec3, 3>, 6> faces{{
      {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
      {Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)},
      {Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)},
      {Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},
      {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)},
      {Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)},
  }};
  // The corners a, b, d, e run around the face from -u-v, so both triangles have the normal
  // cross(u, v) = n. Faces do not share corners, so a box adds 24 vertices and 12 triangles.
  for (const auto& [n, u, v] : faces) {
    Vec3 c = center + n * half, du = u * half, dv = v * half;
    int a = AddVertex(t, c - du - dv, xyz);
    int b = AddVertex(t, c + du - dv, xyz);
    int d = AddVertex(t, c + du + dv, xyz);
    int e = AddVertex(t, c - du + dv, xyz);
    triangles.insert(triangles.end(), {a, b, d, a, d, e});
  }
}

void AddMesh(const Transform& t, const MeshCollider& mesh, std::vector<float>& xyz, std::vector<int>& triangles) {
  size_t count = mesh.triangles.size() / 3;
  // All indices are checked before anything is appended, so a mesh with a bad one adds nothing at
  // all. Leftover indices that do not fill a triangle are ignored.
  for (size_t i = 0; i < count * 3; ++i)
    if (mesh.triangles[i] < 0 || size_t(mesh.triangles[i]) >= mesh.vertices.size()) return;
  int base = int(xyz.size() / 3);
  for (Vec3 v : mesh.vertices) AddVertex(t, v, xyz);
  for (size_t i = 0; i < count * 3; ++i) triangles.push_back(base + mesh.triangles[i]);
}

void AddTerrain(const Transform& t, const TerrainCollider& terrain, std::vector<float>& xyz, std::vector<int>& triangles) {
  int n = terrain.resolution;
  // Fewer than two samples a side make no cell and would divide by zero below.
  if (n < 2 || terrain.heights.size() != size_t(n) * size_t(n)) return;
  int base = int(xyz.size() / 3);
  // Samples span 0 to 1 on x and z before being multiplied by the size, from the object's origin
  // at one corner; a resolution of 3 gives steps of 0.5.
  float cell = 1.f / float(n - 1);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      AddVertex(t, Vec3(float(i) * cell, terrain.heights[size_t(j * n + i)], float(j) * cell) * terrain.size, xyz);
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      // With n = 3 and base 0, cell (1, 0) has a = 1, b = 4, c = 5, d = 2. Going along z first and
      // then x makes the normals point up.
      int a = base + j * n + i, b = a + n, c = b + 1, d = a + 1;  // (i,j) (i,j+1) (i+1,j+1) (i+1,j)
      triangles.insert(triangles.end(), {a, b, c, a, c, d});
    }
}

}  // namespace

void CollectStaticGeometry(World& world, std::vector<float>& xyz, std::vector<int>& triangles) {
  // Looks the system up without creating it, unlike PhysicsSystem::Of, so a world without physics
  // simply adds nothing.
  PhysicsSystem* physics = world.GetSystem<PhysicsSystem>();
  if (!physics) return;
  for (Collider* c : physics->colliders()) {
    if (c->isTrigger || dynamic_cast<CharacterController*>(c)) continue;
    if (Rigidbody* body = c->attachedRigidbody(); body && !body->isKinematic()) continue;
    const Transform& t = c->gameObject().transform();
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      // A negative half extent would swap opposite faces and leave their normals pointing inward.
      AddBox(t, box->center, glm::abs(box->size) * 0.5f, xyz, triangles);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
      AddBox(t, sphere->center, Vec3(std::abs(sphere->radius)), xyz, triangles);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
      Vec3 half(std::abs(capsule->radius));
      // A direction outside 0 to 2 counts as y. The half length never falls below the radius:
      // radius 0.5 gives 1 for height 2, but 0.5 for height 0.6.
      int axis = capsule->direction >= 0 && capsule->direction <= 2 ? capsule->direction : 1;
      half[axis] = std::max(half[axis], std::abs(capsule->height) * 0.5f);
      AddBox(t, capsule->center, half, xyz, triangles);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
      AddMesh(t, *mesh, xyz, triangles);
    } else if (auto* terrain = dynamic_cast<TerrainCollider*>(c)) {
      AddTerrain(t, *terrain, xyz, triangles);
    }
  }
}

}  // namespace engine
