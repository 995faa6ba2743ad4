#pragma once
// Vantor: the static service hub. Every scene-wide manager of the game is reached through it.
//
// The hub is per device: each accessor reads the hub of World::current() (stored in HubSystem),
// so a host and its clients running in one process each see their own managers. A VantorManager
// fills it when its scene is created. Every entry may be absent (nullptr): the current scenes
// hold no such manager, or the one stored was destroyed by a scene change. Test before use and
// do nothing when it is absent.
#include <string>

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
class NetworkSyncObject;

class Vantor {
 public:
  Vantor() = delete;

  static GameNetwork* gameNetwork();
  static GameManager* gameManager();
  static CharacterManager* characterManager();
  static ItemManager* itemManager();
  static ItemCrafterManager* itemCraftManager();
  static PlayerManager* playerManager();
  static PlayerSave* playerSave();
  static Popup* popup();
  static SceneManager* sceneManager();
  static CharacterHUDCanvas* Hud();
  // The build's game version key; empty until a VantorManager has copied its own.
  static std::string GameKeyVersion();

  // The running game's shared state object, looked up among the active objects on every call
  // (never cached: it comes and goes with the game); nullptr when there is none.
  static NetworkSyncObject* NetworkObject();
};

}  // namespace game
