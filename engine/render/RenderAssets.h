#pragma once
// RenderAssets: one device's textures and mesh files, read once by name and kept. Failures are
// remembered too, so a missing texture logs one line, not one per frame.
#include <map>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderAssets final : public WorldSystem {
 public:
  explicit RenderAssets(World& world) : world_(world) {}
  static RenderAssets& Of(World& world);

  // "textures/grass.png" or "grass" (looked up as textures/grass.png). Null with `error` set
  // for an unsafe name or a file that cannot be read.
  std::shared_ptr<Texture> LoadTexture(const std::string& name, std::string& error);
  // A primitive name ("Box", ...) or a mesh file ("meshes/rock" or "rock" -> meshes/rock.json).
  // Primitives are shared program-wide and never freed, so the pointer stays good.
  std::shared_ptr<const Mesh> LoadMesh(const std::string& name, std::string& error);

 private:
  template <class T>
  struct Entry {
    std::shared_ptr<T> value;
    std::string error;
  };
  World& world_;
  std::map<std::string, Entry<Texture>, std::less<>> textures_;
  std::map<std::string, Entry<const Mesh>, std::less<>> meshes_;
};

}  // namespace engine
