#pragma once
// The world's static scenery as triangles, for the navigation mesh builder.
#include <vector>

namespace engine {

class World;

// Appends the world-space triangles of every enabled, non-trigger collider of an active object
// that does not move by physics (no Rigidbody, or a kinematic one; not a CharacterController):
// boxes, meshes and terrains exactly, spheres and capsules as their bounding boxes. `xyz` gets
// three floats per vertex and `triangles` three vertex indices per triangle (counted from the
// vertices already in `xyz`), wound so that cross(b - a, c - a) points out of the solid (up for
// floors).
void CollectStaticGeometry(World& world, std::vector<float>& xyz, std::vector<int>& triangles);

}  // namespace engine
