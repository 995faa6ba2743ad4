#pragma once
// MeshRenderer: draws a mesh at its object's transform with one colour and an optional texture.
// `mesh` is a primitive ("Box", "Sphere", "Capsule", "Cylinder", "Plane") or a mesh asset
// ("meshes/rock"); `texture` a picture below assets/textures ("bark.png"). Turning the component
// off (SetEnabled(false), the game's "renderer enable") hides it; it needs no display to exist.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class ClassBuilder;
struct Mesh;
class Texture;

class MeshRenderer : public Component {
 public:
  std::string mesh = "Box";
  Color color{1, 1, 1, 1};
  std::string texture;  // empty: untextured
  bool castShadows = true;
  int layer = 0;  // 0..31, matched against Camera::cullingMask

  static void Describe(ClassBuilder<MeshRenderer>& c);

  // The mesh and texture named now, read through the device's RenderAssets (and kept until the
  // names change). Null when a name does not resolve; that is logged once per name.
  std::shared_ptr<const Mesh> resolvedMesh();
  std::shared_ptr<Texture> resolvedTexture();

 private:
  std::string meshName_, textureName_;
  std::shared_ptr<const Mesh> mesh_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace engine
