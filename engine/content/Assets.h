#pragma once
// A device's authored content: scene and template files under the assets folder, read,
// checked in full when first used, and built into scene objects.
//
// File form (JSON; // and /* */ comments allowed):
//   scene     {"objects": [object, ...]}                        assets/scenes/<name>.json
//   template  object                                            assets/<asset name>.json
//   object    {"name": "Door", "tag": "Scene", "active": true,
//              "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//              "components": [{"type": "DoorFrame", "enabled": true, "<field>": value, ...}],
//              "children": [object, ...],
//              "template": "templates/Door"}   -- optional: the object is a copy of that template;
//                                               its name, tag, active flag and pose replace the
//                                               copy's when given, its components and children
//                                               are added to the copy's
// Field values take the forms FieldCodec.h lists. Any unknown key, component or field, a value of
// the wrong type, or a reference that names no object is a load error of the form
//   <file>: object 'Root/Child': component 'Type': field 'Name': what was wrong
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/SceneReader.h"

namespace engine {

class World;
class Scene;
class GameObject;

namespace content {

struct ComponentNode {
  const ComponentClass* cls = nullptr;
  bool enabled = true;
  std::vector<std::pair<const FieldInfo*, nlohmann::json>> values;
};

struct ObjectNode {
  std::string path;  // inside its file, for messages
  std::string name = "GameObject";
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position{0};
  Quat rotation = math::Identity();
  Vec3 scale{1};
  // A copy of another template, and which of the values above replace the copy's.
  std::shared_ptr<const struct TemplateAsset> instanceOf;
  bool hasName = false, hasTag = false, hasActive = false, hasPosition = false, hasRotation = false,
       hasScale = false;
  std::vector<ComponentNode> components;
  std::vector<ObjectNode> children;
};

struct TemplateAsset {
  std::string name;
  std::filesystem::path file;
  ObjectNode root;
};

struct SceneAsset {
  std::string name;
  std::filesystem::path file;
  std::vector<ObjectNode> roots;
};

class Assets : public SceneReader {
 public:
  Assets(World& world, std::filesystem::path folder);
  ~Assets() override;

  const std::filesystem::path& folder() const { return folder_; }

  // A template by asset name ("templates/items/Axe" is <folder>/templates/items/Axe.json),
  // read and checked once and kept. An empty Prefab, with `error` set, when it cannot be.
  Prefab LoadTemplate(const std::string& name, std::string& error);
  // Every template in a folder of the assets ("SoundGroups"), in name order.
  std::vector<Prefab> LoadAllTemplates(const std::string& folder, std::string& error);

  // Reads and checks scenes/<name>.json; no objects are made. Null with `error` set on failure.
  std::shared_ptr<void> PrepareScene(const std::string& name, std::string& error) override;
  // Makes a prepared scene's objects in `scene`, awaiting World::Awaken. On failure nothing
  // is left behind.
  bool BuildScene(const std::shared_ptr<void>& prepared, Scene& scene, std::string& error) override;

  // A copy of the template at a world pose, under `parent` when given, awake on return.
  GameObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent = nullptr);

  // Asset names are paths below the assets folder: no "..", no leading "/", no backslash.
  static bool IsSafeName(const std::string& name);

 private:
  class Loader;
  World& world_;
  std::filesystem::path folder_;
  std::map<std::string, std::shared_ptr<TemplateAsset>> templates_;
  std::vector<std::string> loading_;  // templates being read, so that a cycle is caught
};

}  // namespace content

// Game-code forms on the current world.
Prefab LoadPrefab(const std::string& assetName);  // logs when it cannot be loaded
GameObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab);

}  // namespace engine
