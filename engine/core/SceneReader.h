#pragma once
// SceneReader: what the World asks of the content layer to load a scene. engine/content's Assets
// is the reader; it installs its factory during static start-up (World::SetSceneReaderFactory),
// so each new world gets one of its own, for its assets folder.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Scene;
class World;

class SceneReader {
 public:
  virtual ~SceneReader() = default;
  // Reads and checks scenes/<name>.json; no objects are made. Null with `error` set on failure.
  virtual std::shared_ptr<void> PrepareScene(const std::string& name, std::string& error) = 0;
  // Makes a prepared scene's objects in `scene`, awaiting World::Awaken. On failure nothing
  // is left behind.
  virtual bool BuildScene(const std::shared_ptr<void>& prepared, Scene& scene, std::string& error) = 0;
};

using SceneReaderFactory = std::unique_ptr<SceneReader> (*)(World& world, const std::filesystem::path& assetsFolder);

}  // namespace engine
