/*
 * Copies the three switches when the component starts and puts them back in Reset, so a change
 * made in between lasts only until then.
 */
#include "game/net/PlayerManager.h"

namespace game {

engine::GameObject* PlayerManager::InstantiatePlayer(const std::string&, const std::string&, const std::string&,
                                                     const std::string&, int, const std::string&, int) {
  return nullptr;
}

void PlayerManager::OnStart() {
  savePlayerTemp = SavePlayer;
  autoRespawntmp = AutoRespawn;
  askForRespawntmp = AskForRespawn;
}

// Before OnStart has run, this gives the defaults of the private copies: saving and asking on,
// automatic respawn off.
void PlayerManager::Reset() {
  SavePlayer = savePlayerTemp;
  AutoRespawn = autoRespawntmp;
  AskForRespawn = askForRespawntmp;
}

void PlayerManager::Describe(engine::ClassBuilder<PlayerManager>& c) {
  c.Field("AutoRespawn", &PlayerManager::AutoRespawn);
  c.Field("AskForRespawn", &PlayerManager::AskForRespawn);
  c.Field("SavePlayer", &PlayerManager::SavePlayer);
}

VANTOR_COMPONENT(PlayerManager, engine::Component);

}  // namespace game
