#pragma once
// HubSystem: the storage behind the game's static hub (Vantor), one per device. Game code never
// reads it directly: it goes through Vantor, which finds the current device's HubSystem through
// World::current(), so several devices in one process (a host and its clients in a test) each
// have a hub of their own.
//
// Every entry is a Ref: one whose manager was destroyed by a scene change reads as absent
// until the next VantorManager fills the hub again.
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "game/core/Vantor.h"

namespace game {

class HubSystem : public engine::WorldSystem {
 public:
  // The world's hub, made when first written to. Readers use Find: a system must not be added
  // while the world is stepping its systems (a network or matchmaker answer is delivered there).
  static HubSystem& Of(engine::World& world);
  // The current world's hub, or nullptr when no world is current or nothing was stored yet.
  static HubSystem* Find();

  // The hub's entries, one per manager of VANTOR_HUB_MANAGERS, named as its accessor.
#define VANTOR_HUB_DECLARE_ENTRY(Class, accessor) engine::Ref<Class> accessor;
  VANTOR_HUB_MANAGERS(VANTOR_HUB_DECLARE_ENTRY)
#undef VANTOR_HUB_DECLARE_ENTRY
  // The build's game version key; empty until a VantorManager copies its own.
  std::string GameKeyVersion;
};

}  // namespace game
