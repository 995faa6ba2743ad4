// A device's controller and clip files, read once each.
#include "engine/anim/AnimationLibrary.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/Assets.h"

namespace engine {

namespace {

// Loads animation assets by name and shares the parsed result. Both loaders take the same path:
// look in their own map, let FileOf check the name and build the path, read the text with
// ReadJson, parse it, then store it. The controller parser is also handed the library itself. Only
// a fully parsed asset enters a map, and nothing here removes one, so later edits to its file are
// not seen by this library.
bool ReadJson(const std::filesystem::path& file, nlohmann::json& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return error = file.string() + ": cannot be read (missing or not permitted)", false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    out = nlohmann::json::parse(buffer.str(), nullptr, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::exception& e) {
    return error = file.string() + ": not valid JSON: " + e.what(), false;
  }
  return true;
}

// The file of an asset name, or "" with `error` set for a name that leaves the assets folder.
std::filesystem::path FileOf(World& world, const std::string& name, std::string& error) {
  // The check has to come before the join, because the name becomes part of a file path.
  if (!content::Assets::IsSafeName(name)) {
    error = "'" + name + "' is not an asset name (a path below the assets folder)";
    return {};
  }
  return world.assets().folder() / (name + ".json");
}

}  // namespace

AnimationLibrary& AnimationLibrary::Of(World& world) {
  if (AnimationLibrary* library = world.GetSystem<AnimationLibrary>()) return *library;
  return world.AddSystem<AnimationLibrary>(world);
}

std::shared_ptr<const AnimatorController> AnimationLibrary::LoadController(const std::string& name,
                                                                           std::string& error) {
  // A hit returns without touching the file or `error`.
  if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
  std::filesystem::path file = FileOf(world_, name, error);
  nlohmann::json j;
  // An empty path means FileOf has already set `error`; testing it first keeps that message from
  // being replaced by a read failure.
  if (file.empty() || !ReadJson(file, j, error)) return nullptr;
  auto controller = std::make_shared<AnimatorController>();
  controller->name = name;
  if (!AnimatorController::Parse(j, *this, *controller, error)) {
    error = file.string() + ": " + error;
    return nullptr;
  }
  // Stored after parsing succeeds, so the early returns above leave no entry behind.
  controllers_[name] = controller;
  return controller;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::LoadClip(const std::string& name, std::string& error) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  std::filesystem::path file = FileOf(world_, name, error);
  nlohmann::json j;
  if (file.empty() || !ReadJson(file, j, error)) return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  if (!AnimationClip::Parse(j, *clip, error)) {
    error = file.string() + ": " + error;
    return nullptr;
  }
  clips_[name] = clip;
  return clip;
}

}  // namespace engine
