#pragma once
// ScoreManager: the server's bookkeeping of kills and deaths on the shared game-state object,
// and the names a kill-feed line shows. No synchronised state of its own: the counts live in
// the roster (PlayersManager), which every peer reads.
#include <string>
#include <utility>

#include "engine/net/NetworkBehaviour.h"

namespace game {

class ScoreManager : public engine::net::NetworkBehaviour {
 public:
  // Server only: adds to the player's kills and deaths in the roster (nothing for an ID the
  // roster lacks, or elsewhere). Clients learn the counts from the roster text.
  void UpdatePlayerScore(const std::string& id, int score, int dead);
  void AddScore(int score, const std::string& id) { UpdatePlayerScore(id, score, 0); }
  void AddDead(int dead, const std::string& id) { UpdatePlayerScore(id, 0, dead); }
  // One player character's death, as every peer runs it: a death for the victim and, when the
  // last hit on it came from someone else, a kill for that player (an empty attacker, a
  // zombie's bite or a fall, credits nobody).
  void CountDeath(const std::string& victimID, const std::string& lastHitByID);
  // The killer's and the victim's names from the roster, "N/A" for an empty name or an ID the
  // roster lacks (an AI): what a kill-feed line shows.
  std::pair<std::string, std::string> KillTextNames(const std::string& killerID, const std::string& victimID) const;
  // Server only: a player's kill, told to every client whose device does not have the victim's
  // character (it is out of that player's sight): each of them writes the kill-feed line the
  // others write when they hear the death. The names are the server's, as every peer reads them.
  void TellKillOutOfSight(const engine::net::NetworkIdentity& victim, const std::string& killerName,
                          const std::string& victimName);
  void RpcKillLine(const std::string& killerName, const std::string& victimName);

  static void Describe(engine::ClassBuilder<ScoreManager>& c);
};

}  // namespace game
