#pragma once
// A device's animation assets: controller and clip files under the assets folder, each read and
// checked once and then shared. One per World, added on first use.
#include <map>
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/World.h"

namespace engine {

class AnimationLibrary : public WorldSystem {
 public:
  explicit AnimationLibrary(World& world) : world_(world) {}

  // The device's library, made the first time it is asked for.
  static AnimationLibrary& Of(World& world);

  // By asset name ("animators/Zombie" is <assets>/animators/Zombie.json). Null with `error` set
  // ("<file>: field ...: what was wrong") when the file is missing or wrong; a failure is not
  // kept, so a fixed file is read again.
  std::shared_ptr<const AnimatorController> LoadController(const std::string& name, std::string& error);
  std::shared_ptr<const AnimationClip> LoadClip(const std::string& name, std::string& error);

 private:
  World& world_;
  std::map<std::string, std::shared_ptr<const AnimatorController>> controllers_;
  std::map<std::string, std::shared_ptr<const AnimationClip>> clips_;
};

}  // namespace engine
