/*
 * Turns kills and deaths into additions to the shared roster and sends kill-feed lines to clients
 * that cannot observe the victim. Counting goes through UpdatePlayerScore, which does nothing off
 * the server or while there is no roster. The names for a line are looked up separately, and the
 * caller passes them on to be sent.
 */
#include "game/net/ScoreManager.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/net/NetworkSystem.h"
#include "game/net/KillFeed.h"
#include "game/core/Vantor.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"

namespace game {

namespace {
// Looked up on each call and null while the shared object or its roster is missing, so callers
// must check it.
PlayersManager* Roster() {
  NetworkSyncObject* shared = Vantor::NetworkObject();
  return shared ? shared->playersManager.get() : nullptr;
}
}  // namespace

void ScoreManager::UpdatePlayerScore(const std::string& id, int score, int dead) {
  if (!isServer()) return;
  if (PlayersManager* roster = Roster()) roster->AddScore(id, score, dead);
}

// If B kills A, A gets (0, 1) and B gets (1, 0). If A's last hit came from A, only the death
// counts.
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

void ScoreManager::TellKillOutOfSight(const engine::net::NetworkIdentity& victim, const std::string& killerName,
                                      const std::string& victimName) {
  engine::net::NetworkSystem* net = engine::net::NetworkSystem::Current();
  if (!net || !net->serverActive()) return;
  // Observers of the victim are left out because they write the line themselves on hearing the
  // death, and would show it twice.
  for (int connection : net->Connections())
    if (connection != 0 && net->IsReady(connection) && !net->Observes(connection, victim))
      RpcTo<&ScoreManager::RpcKillLine>(connection, killerName, victimName);
}

void ScoreManager::RpcKillLine(const std::string& killerName, const std::string& victimName) {
  if (KillFeed* feed = engine::FindObjectOfType<KillFeed>()) feed->PushKillText(killerName, victimName, "Kill");
}

void ScoreManager::Describe(engine::ClassBuilder<ScoreManager>& c) {
  c.ClientRpc<&ScoreManager::RpcKillLine>("RpcKillLine");
}

VANTOR_COMPONENT(ScoreManager, engine::net::NetworkBehaviour);

}  // namespace game
