#pragma once
// PlayerFactory: what the network game asks of the player manager, which sits above it, when a
// connection's player asks for a character (GameNetwork::RequestSpawnPlayer). PlayerManager
// implements it; the network game reaches it through the hub:
//   Vantor::As<PlayerFactory>(&Vantor::playerManager)
#include <string>

namespace engine {
class GameObject;
}

namespace game {

class PlayerFactory {
 public:
  // Server: makes the character of a player and answers it, or nullptr when none is made
  // (PlayerManager.h has the arguments).
  virtual engine::GameObject* InstantiatePlayer(const std::string& playerID, const std::string& userID,
                                                const std::string& userName, const std::string& characterKey,
                                                int characterIndex, const std::string& team, int spawner) = 0;

 protected:
  ~PlayerFactory() = default;
};

}  // namespace game
