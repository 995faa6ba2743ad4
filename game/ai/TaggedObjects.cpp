/*
 * Creates the world's system on first use and fills its tag cache on demand.
 */
#include "game/ai/TaggedObjects.h"

namespace game {

TaggedObjects& TaggedObjects::Of(engine::World& world) {
  if (TaggedObjects* system = world.GetSystem<TaggedObjects>()) return *system;
  return world.AddSystem<TaggedObjects>(world);
}

const std::vector<engine::GameObject*>& TaggedObjects::WithTag(std::string_view tag) {
  auto found = lists_.find(std::string(tag));
  if (found != lists_.end()) return found->second;
  // An empty result is cached too; the returned reference survives later insertions, until the
  // lists are cleared.
  return lists_.emplace(std::string(tag), world_.FindGameObjectsWithTag(tag)).first->second;
}

}  // namespace game
