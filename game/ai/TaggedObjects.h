#pragma once
// TaggedObjects: a device's objects by tag, looked up once per frame and shared. Every idle
// brain searches its target tags each server frame; 500 of them walking the whole object list
// each would cost more than the rest of the tick. The list is the engine's own lookup (active
// objects, creation order), taken the first time a frame asks and forgotten at the frame's ends,
// so it never outlives an object.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"

namespace game {

class TaggedObjects final : public engine::WorldSystem {
 public:
  explicit TaggedObjects(engine::World& world) : world_(world) {}
  static TaggedObjects& Of(engine::World& world);

  // This frame's active objects carrying `tag`, in creation order. An object switched off or
  // marked for destruction since the lookup is still listed: callers test it.
  const std::vector<engine::GameObject*>& WithTag(std::string_view tag);

  void FrameBegin() override { lists_.clear(); }
  void FrameEnd() override { lists_.clear(); }

 private:
  engine::World& world_;
  std::unordered_map<std::string, std::vector<engine::GameObject*>> lists_;
};

}  // namespace game
