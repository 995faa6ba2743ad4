#include "game/net/ScoreManager.h"

#include "engine/content/ComponentRegistry.h"
#include "game/core/Vantor.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"

namespace game {

namespace {
PlayersManager* Roster() {
  NetworkSyncObject* shared = Vantor::NetworkObject();
  return shared ? shared->playersManager.get() : nullptr;
}
}  // namespace

void ScoreManager::UpdatePlayerScore(const std::string& id, int score, int dead) {
  if (!isServer()) return;
  if (PlayersManager* roster = Roster()) roster->AddScore(id, score, dead);
}

void ScoreManager::CountDeath(const std::string& victimID, const std::string& lastHitByID) {
  UpdatePlayerScore(victimID, 0, 1);
  if (victimID != lastHitByID) UpdatePlayerScore(lastHitByID, 1, 0);
}

std::pair<std::string, std::string> ScoreManager::KillTextNames(const std::string& killerID,
                                                                const std::string& victimID) const {
  PlayersManager* roster = Roster();
  auto name = [&](const std::string& id) {
    std::string found = roster ? roster->GetPlayerData(id).Name : std::string();
    return found.empty() ? std::string("N/A") : found;
  };
  return {name(killerID), name(victimID)};
}

VANTOR_COMPONENT(ScoreManager, engine::net::NetworkBehaviour);

}  // namespace game
