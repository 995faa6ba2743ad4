#pragma once
// Vantor: the static service hub. Every scene-wide manager of the game is reached through it.
//
// The hub is per device: each accessor reads the hub of World::current(), so a host and its
// clients running in one process each see their own managers. A VantorManager fills it when
// its scene is created. Every entry may be absent (nullptr): the current scenes hold no such
// manager, or the one stored was destroyed by a scene change. Test before use and do nothing
// when it is absent.
//
// This header sits at the floor of game/ and names the managers without their headers; the
// hub's assembly (game/hub/: the storage, the fill, these accessors' definitions) sits above
// every manager. A folder uses a manager's header only when that manager's folder lies below
// its own (docs/ARCHITECTURE.md has the order). A manager above the caller is reached through
// the hub in one of two ways, each a no-op while the entry is absent:
//   Vantor::SendMessage(&Vantor::popup, "ShowPopup", text);        a message by method name
//   Vantor::As<PlayerFactory>(&Vantor::playerManager)              an interface of a lower folder
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Message.h"

// The hub's managers, each written once here: X(class, accessor), in the order VantorManager
// fills them.
#define VANTOR_HUB_MANAGERS(X)                \
  X(GameNetwork, gameNetwork)                 \
  X(GameManager, gameManager)                 \
  X(CharacterManager, characterManager)       \
  X(ItemManager, itemManager)                 \
  X(ItemCrafterManager, itemCraftManager)     \
  X(PlayerManager, playerManager)             \
  X(PlayerSave, playerSave)                   \
  X(Popup, popup)                             \
  X(SceneManager, sceneManager)               \
  X(CharacterHUDCanvas, Hud)

namespace game {

#define VANTOR_HUB_DECLARE_CLASS(Class, accessor) class Class;
VANTOR_HUB_MANAGERS(VANTOR_HUB_DECLARE_CLASS)
#undef VANTOR_HUB_DECLARE_CLASS
class NetworkSyncObject;

class Vantor {
 public:
  Vantor() = delete;

#define VANTOR_HUB_DECLARE_ACCESSOR(Class, accessor) static Class* accessor();
  VANTOR_HUB_MANAGERS(VANTOR_HUB_DECLARE_ACCESSOR)
#undef VANTOR_HUB_DECLARE_ACCESSOR

  // The build's game version key; empty until a VantorManager has copied its own.
  static std::string GameKeyVersion();

  // The running game's shared state object, looked up among the active objects on every call
  // (never cached: it comes and goes with the game); nullptr when there is none.
  static NetworkSyncObject* NetworkObject();

  // --- a manager above the caller's folder -------------------------------------------------------
  // Sends the message by method name to the entry's object (every component there that answers
  // it); false when the entry is absent or nobody answered.
  template <class T>
  static bool SendMessage(T* (*entry)(), std::string_view method, engine::MessageArg arg = {}) {
    engine::Component* manager = Component(entry);
    return manager && manager->gameObject().SendMessage(method, std::move(arg));
  }
  // The entry seen through interface I, which its class implements; nullptr when the entry is
  // absent or does not implement I.
  template <class I, class T>
  static I* As(T* (*entry)()) {
    return dynamic_cast<I*>(Component(entry));
  }

 private:
  // The entry as a component (defined with the hub's assembly, where every manager is known).
  template <class T>
  static engine::Component* Component(T* (*entry)());
};

}  // namespace game
