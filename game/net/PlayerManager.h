#pragma once
// PlayerManager: keeps the local character alive and saved; makes player characters.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace game {

class PlayerManager : public engine::Component {
 public:
  bool AutoRespawn = false;   // respawn automatically after death
  bool AskForRespawn = true;  // show the respawn panel while the local character is dead
  bool SavePlayer = true;     // automatic save enabled

  // Server: makes the character of a player and answers it, or nullptr when none is made.
  //   playerID       the connection ID of the player (the decimal network instance number of
  //                  its connector), which becomes the character's ID
  //   userID         the player's persistent user ID
  //   userName       the player's user name
  //   characterKey   key of the chosen character record
  //   characterIndex index into the character manager's CharacterPresets
  //   team           the player's team ("" for none)
  //   spawner        index of the spawn point; negative or out of range picks one at random
  // The characters arrive with the player connection work; until then none is made.
  virtual engine::GameObject* InstantiatePlayer(const std::string& playerID, const std::string& userID,
                                                const std::string& userName, const std::string& characterKey,
                                                int characterIndex, const std::string& team, int spawner);

  // SavePlayer, AutoRespawn and AskForRespawn := the values they had when the manager started.
  void Reset();

  void OnStart() override;
  static void Describe(engine::ClassBuilder<PlayerManager>& c);

 private:
  bool savePlayerTemp = true;
  bool autoRespawntmp = false;
  bool askForRespawntmp = true;
};

}  // namespace game
