#include "engine/render/RenderAssets.h"

#include "engine/content/Assets.h"

namespace engine {

namespace {

// A bare name goes into the folder; a name without an extension gets the default one.
std::string AssetFile(const std::string& name, const std::string& folder, const std::string& extension) {
  std::string file = name.find('/') == std::string::npos ? folder + "/" + name : name;
  if (std::filesystem::path(file).extension().empty()) file += extension;
  return file;
}

}  // namespace

RenderAssets& RenderAssets::Of(World& world) {
  if (auto* system = world.GetSystem<RenderAssets>()) return *system;
  return world.AddSystem<RenderAssets>(world);
}

std::shared_ptr<Texture> RenderAssets::LoadTexture(const std::string& name, std::string& error) {
  // Kept by file, so "grass" and "textures/grass.png" are one texture; an unsafe name (never a
  // file name) is kept as it came.
  bool safe = content::Assets::IsSafeName(name);
  std::string key = safe ? AssetFile(name, "textures", ".png") : name;
  if (auto it = textures_.find(key); it != textures_.end()) {
    error = it->second.error;
    return it->second.value;
  }
  Entry<Texture>& entry = textures_[key];
  if (!safe) {
    entry.error = "'" + name + "' is not a texture name";
  } else {
    entry.value = Texture::FromFile(world_.assets().folder() / key, entry.error);
  }
  if (!entry.value) world_.log().WriteError("texture: " + entry.error);
  error = entry.error;
  return entry.value;
}

std::shared_ptr<const Mesh> RenderAssets::LoadMesh(const std::string& name, std::string& error) {
  // Primitives live for the whole program; the aliasing pointer owns nothing.
  if (const Mesh* primitive = PrimitiveMesh(name)) return std::shared_ptr<const Mesh>(std::shared_ptr<void>(), primitive);
  bool safe = content::Assets::IsSafeName(name);
  std::string key = safe ? AssetFile(name, "meshes", ".json") : name;
  if (auto it = meshes_.find(key); it != meshes_.end()) {
    error = it->second.error;
    return it->second.value;
  }
  Entry<const Mesh>& entry = meshes_[key];
  if (!safe) {
    entry.error = "'" + name + "' is not a mesh name";
  } else {
    entry.value = LoadMeshFile(world_.assets().folder() / key, entry.error);
  }
  if (!entry.value) world_.log().WriteError("mesh: " + entry.error);
  error = entry.error;
  return entry.value;
}

}  // namespace engine
