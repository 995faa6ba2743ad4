/*
 * Fills a world's hub from a table generated out of VANTOR_HUB_MANAGERS, so the fill and the
 * accessors cannot list different managers. Creating the component runs Fill, which searches the
 * world once per entry and then copies the version key.
 */
#include "game/hub/VantorManager.h"

#include <functional>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/hub/HubManagers.h"
#include "game/hub/HubSystem.h"

namespace game {

namespace {

struct HubEntry {
  const char* className;
  std::function<void(engine::World&, HubSystem&)> fill;
};

template <class T>
HubEntry Entry(const char* className, engine::Ref<T> HubSystem::*entry) {
  // Captures just the field pointer; a search that finds nothing still overwrites the entry, which
  // is how a stale manager leaves the hub on a refill.
  return {className, [entry](engine::World& world, HubSystem& hub) { hub.*entry = world.FindObjectOfType<T>(); }};
}

const std::vector<HubEntry>& Entries() {
  // The macro turns the class token into its name text, so FillOrder reports exactly the class
  // names of the list.
  static const std::vector<HubEntry> entries = {
#define VANTOR_HUB_FILL_ENTRY(Class, accessor) Entry(#Class, &HubSystem::accessor),
      VANTOR_HUB_MANAGERS(VANTOR_HUB_FILL_ENTRY)
#undef VANTOR_HUB_FILL_ENTRY
  };
  return entries;
}

}  // namespace

std::vector<std::string> VantorManager::FillOrder() {
  std::vector<std::string> names;
  for (const HubEntry& e : Entries()) names.push_back(e.className);
  return names;
}

void VantorManager::Fill() {
  HubSystem& hub = HubSystem::Of(world());
  for (const HubEntry& e : Entries()) e.fill(world(), hub);
  // The hub keeps its own copy, which outlives this component when its scene goes.
  hub.GameKeyVersion = GameKeyVersion;
}

void VantorManager::OnCreate() { Fill(); }

void VantorManager::Describe(engine::ClassBuilder<VantorManager>& c) {
  c.Field("GameKeyVersion", &VantorManager::GameKeyVersion);
}

VANTOR_COMPONENT(VantorManager, engine::Component);

}  // namespace game
