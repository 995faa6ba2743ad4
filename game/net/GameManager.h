#pragma once
// GameManager: the local player's identity for the whole run (user name, team, user ID,
// character key, player ID) and the start, restart and quit of a game. Created in the first
// menu scene, it keeps its object across scene loads; a copy that arrives when the menu scene
// is loaded again removes itself, so the identity lives in one place.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/core/VantorGameType.h"

namespace game {

class GameManager : public engine::Component {
 public:
  std::string UserName;      // read from "user_name" when it starts; the chosen character's name
  std::string Team;          // authored; nothing assigns it
  std::string UserID;        // this device's persistent user ID (set by PlayerSave)
  std::string CharacterKey;  // key of the chosen character record
  engine::Ref<engine::GameObject> MOB;      // kept in the same active state as MANAGER
  engine::Ref<engine::GameObject> MANAGER;
  bool IsRefreshing = false;  // from Refresh until the match list holds at least one match
  std::string PlayerID;       // network ID of the local player's connection, once connected
  std::shared_ptr<engine::SceneLoad> loadingScene;  // the last load begun by StartLoadLevel

  // Hosts or joins as `type` says (Connect ignores `level`: the host names it), then stores
  // UserName under "user_name" — also when the type is none of the known ones and nothing
  // starts. Without a network game manager nothing starts either.
  void StartGame(const std::string& level, VantorGameType type);
  // Restores the player manager's respawn and save switches.
  void RestartGame();
  // Clears the chat, restores the player manager's switches and disconnects; each step is
  // skipped when what it needs is absent.
  void QuitGame();
  // Asks for a fresh internet match list and sets IsRefreshing.
  void Refresh();
  // Begins loading `sceneName` in the background, replacing the current scenes.
  void StartLoadLevel(const std::string& sceneName);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GameManager>& c);

 private:
  bool duplicate_ = false;
};

}  // namespace game
