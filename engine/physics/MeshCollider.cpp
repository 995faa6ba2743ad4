/*
 * Turns authored vertices and index triples into a static Bullet triangle mesh. Indices are
 * checked first, then scaled copies are made in members, and last Bullet gets a view of those
 * copies, not data of its own.
 */
#include "engine/physics/MeshCollider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vec3 scale, Vec3& offset) const {
  offset = Vec3(0);
  // Integer division drops an incomplete last triple: 7 indices make 2 triangles, and the seventh
  // is neither checked nor copied.
  size_t count = triangles.size() / 3;
  for (size_t i = 0; i < count * 3; ++i)
    if (triangles[i] < 0 || size_t(triangles[i]) >= vertices.size()) {
      world().log().WriteError("MeshCollider on " + gameObject().name() + ": vertex index " +
                          std::to_string(triangles[i]) + " out of range");
      return nullptr;
    }
  if (count == 0) return nullptr;
  builtVertices_.clear();
  for (Vec3 v : vertices) {
    // The scale goes into the copy alone, so a later build with another scale starts again from
    // the authored values.
    v *= scale;
    builtVertices_.insert(builtVertices_.end(), {v.x, v.y, v.z});
  }
  builtTriangles_.assign(triangles.begin(), triangles.begin() + long(count * 3));
  btIndexedMesh part;
  part.m_numTriangles = int(count);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(builtTriangles_.data());
  // Strides are in bytes from one triple to the next, so they must match the tightly packed
  // copies.
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = int(vertices.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(builtVertices_.data());
  part.m_vertexStride = 3 * sizeof(float);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  mesh_ = std::make_unique<btTriangleIndexVertexArray>();
  mesh_->addIndexedMesh(part, PHY_INTEGER);
  return std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
}

void MeshCollider::Describe(ClassBuilder<MeshCollider>& c) {
  c.Field("vertices", &MeshCollider::vertices);
  c.Field("triangles", &MeshCollider::triangles);
}

VANTOR_COMPONENT(MeshCollider, engine::Collider);

}  // namespace engine
