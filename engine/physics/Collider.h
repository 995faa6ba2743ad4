#pragma once
// Collider: the shape a scene object occupies for physics, rays and triggers. The concrete
// shapes (BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, TerrainCollider and the
// CharacterController) say how to build their Bullet shape; this class keeps the common part.
//
// A collider takes part while it is enabled and its object active: OnEnable hands it to the
// world's PhysicsSystem and OnDisable takes it out again. Without a Rigidbody on its object it is
// static scenery (moved by its transform, read in the next physics step after it changes); with one, the
// solid boxes, spheres and capsules of that object make up the body (triggers, meshes and
// terrains stay scenery that follows the object). Sizes and centres are local to the
// object: its lossy scale is baked into the shape and re-read when it changes. Changing an
// authored field at run time takes effect after Rebuild().
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsSystem;
class Rigidbody;
template <class T>
class ClassBuilder;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger = false;  // reports OnTriggerEnter/Stay/Exit and never blocks anything
  int layer = 0;           // 0..31, matched against query layer masks (others count as 0)

  // The Rigidbody this collider belongs to (one on its own object), or nullptr.
  Rigidbody* attachedRigidbody() const;
  // Rebuilds the shape after a field changed.
  void Rebuild();
  // Creation order among the colliders of the world (ties in RaycastAll go by it).
  uint64_t serial() const { return serial_; }

  void OnEnable() override;
  void OnDisable() override;

  // For the engine's physics: the built shape (null while not taking part, or for a broken mesh)
  // and its offset from the object's origin, in the object's frame.
  const btCollisionShape* shape() const { return shape_.get(); }
  Vec3 offset() const { return offset_; }

  static void Describe(ClassBuilder<Collider>& c);

 protected:
  // The shape in the collider's own frame (centre at the origin), with `scale` baked in, and the
  // offset of that frame from the object's origin, in the object's (unscaled) frame.
  virtual std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const = 0;

 private:
  friend class PhysicsSystem;
  friend class Rigidbody;
  friend class CharacterController;

  PhysicsSystem* system_ = nullptr;  // set while registered
  uint64_t serial_ = 0;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;  // own object when not part of a rigidbody
  Vec3 offset_{0};      // from the object's origin, in its frame
  Vec3 builtScale_{1};  // the lossy scale the shape was built with
  uint64_t syncedAt_ = 0;    // the world's transform counter when its own object last took its pose
  bool controller_ = false;  // a CharacterController (set once registered)
  Rigidbody* body_ = nullptr;  // set while part of a rigidbody's compound
  int childIndex_ = -1;        // its child in that compound
};

}  // namespace engine
