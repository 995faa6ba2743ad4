/*
 * Turns the mesh and texture names into loaded assets on demand, remembering the last name so that
 * a changed field is noticed at the next call.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/render/RenderAssets.h"

namespace engine {

void MeshRenderer::Describe(ClassBuilder<MeshRenderer>& c) {
  c.Field("mesh", &MeshRenderer::mesh);
  c.Field("color", &MeshRenderer::color);
  c.Field("texture", &MeshRenderer::texture);
  c.Field("castShadows", &MeshRenderer::castShadows);
  c.Field("layer", &MeshRenderer::layer);
}

std::shared_ptr<const Mesh> MeshRenderer::resolvedMesh() {
  // A null mesh is asked for again on each call; RenderAssets answers a known failure from its map
  // without reading or logging again.
  if (!mesh_ || meshName_ != mesh) {
    meshName_ = mesh;
    std::string error;
    mesh_ = mesh.empty() ? nullptr : RenderAssets::Of(world()).LoadMesh(mesh, error);
  }
  return mesh_;
}

std::shared_ptr<Texture> MeshRenderer::resolvedTexture() {
  // Unlike the mesh, a failed texture is not asked for again until its name changes.
  if (textureName_ != texture) {
    textureName_ = texture;
    std::string error;
    texture_ = texture.empty() ? nullptr : RenderAssets::Of(world()).LoadTexture(texture, error);
  }
  return texture_;
}

VANTOR_COMPONENT(MeshRenderer, engine::Component);

}  // namespace engine
