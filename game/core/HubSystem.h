#pragma once
// HubSystem: the storage behind the game's static hub (Vantor) and its component pool, one per
// device. Game code never reads it directly: it goes through Vantor and ObjectPool, which find
// the current device's HubSystem through World::current(), so several devices in one process
// (a host and its clients in a test) each have a hub of their own.
//
// Every entry is a Ref: one whose manager was destroyed by a scene change reads as absent
// until the next VantorManager fills the hub again.
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace game {

class GameNetwork;
class GameManager;
class CharacterManager;
class ItemManager;
class ItemCrafterManager;
class PlayerManager;
class PlayerSave;
class Popup;
class SceneManager;
class CharacterHUDCanvas;
class ObjectPool;

class HubSystem : public engine::WorldSystem {
 public:
  // The world's hub, made when first written to. Readers use Find: a system must not be added
  // while the world is stepping its systems (a network or matchmaker answer is delivered there).
  static HubSystem& Of(engine::World& world);
  // The current world's hub, or nullptr when no world is current or nothing was stored yet.
  static HubSystem* Find();

  // The hub's entries, in the order VantorManager fills them.
  engine::Ref<GameNetwork> gameNetwork;
  engine::Ref<GameManager> gameManager;
  engine::Ref<CharacterManager> characterManager;
  engine::Ref<ItemManager> itemManager;
  engine::Ref<ItemCrafterManager> itemCraftManager;
  engine::Ref<PlayerManager> playerManager;
  engine::Ref<PlayerSave> playerSave;
  engine::Ref<Popup> popup;
  engine::Ref<SceneManager> sceneManager;
  engine::Ref<CharacterHUDCanvas> Hud;
  // The build's game version key; empty until a VantorManager copies its own.
  std::string GameKeyVersion;

  // The device's component pool, made on first use (see ObjectPool).
  engine::Ref<ObjectPool> objectPool;
};

}  // namespace game
