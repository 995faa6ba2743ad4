#pragma once
#include <vector>

#include "engine/physics/Collider.h"

class btTriangleIndexVertexArray;

namespace engine {

// A static triangle mesh: `triangles` holds three vertex indices per triangle. A mesh with an
// index out of range, or with no whole triangle, has no shape (it logs once and takes no part
// in collisions). It never joins a Rigidbody's body (a concave shape cannot be simulated); on such
// an object it is scenery that follows the transform.
class MeshCollider : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;

  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  static void Describe(ClassBuilder<MeshCollider>& c);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const override;

 private:
  // The copies Bullet's mesh points into, kept while the shape lives.
  mutable std::vector<float> builtVertices_;
  mutable std::vector<int> builtTriangles_;
  mutable std::unique_ptr<btTriangleIndexVertexArray> mesh_;
};

}  // namespace engine
