#pragma once
// PlayersManager: the roster of connected players and the list of teams, kept by the server and
// copied to every client as one synchronised text on the shared game-state object.
//
// Wire layout: PlayersData (bit 1, text, hook OnDataChanged), the roster text: six columns
// joined by "|" — IDs, teams, scores, deaths, names, the list of teams — every value followed
// by ",", in roster order; players with an empty ID are not written:
//   5,7,|PUPPY,KITTY,|3,0,|1,2,|Ana,Bo,|,PUPPY,KITTY,
// Nothing is escaped: the server cleans names and teams of "," "|" "^" and control characters
// before they enter the roster (CleanRosterCell). A received text is read cell by cell: a
// missing or unparsable cell reads as "" or 0, and a text of fewer than six columns empties
// the roster.
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/NetworkBehaviour.h"

namespace game {

// One roster entry.
struct PlayerData {
  std::string ID;    // the player's connection ID
  int Score = 0;     // kills
  std::string Team;
  int Dead = 0;      // deaths
  std::string Name;  // the player's user name
  bool operator==(const PlayerData&) const = default;
};

// The roster text of these players and teams, and the lists read back from one.
std::string WriteRosterText(const std::vector<PlayerData>& players, const std::vector<std::string>& teams);
void ReadRosterText(std::string_view text, std::vector<PlayerData>& players, std::vector<std::string>& teams);
// A name or team as the roster may hold it: without "," "|" "^" or control characters, at most
// kMaxRosterCell bytes.
std::string CleanRosterCell(std::string_view text);
inline constexpr size_t kMaxRosterCell = 32;
// The teams a roster lists, the empty team aside. Clients name their own team, so without a bound
// one client cycling through names would grow the roster text until no client could read it.
inline constexpr size_t kMaxRosterTeams = 8;

class PlayersManager : public engine::net::NetworkBehaviour {
 public:
  SyncVar<std::string> PlayersData{this, "", &PlayersManager::OnDataChanged};  // bit 1

  std::vector<std::string> TeamsList;  // team names in order of first appearance ("" included)
  std::vector<PlayerData> PlayerList;
  float VersionCheckDelay = 5;

  // --- server: each change but AddPlayer and AddTeam rewrites PlayersData ---------------------
  void ClearPlayers();
  // The first entry with that ID, or an empty record.
  PlayerData GetPlayerData(const std::string& id) const;
  // Appends (id, 0, "", 0, "") without looking for a twin.
  void AddPlayer(const std::string& id);
  // Appends the team unless the list holds it already.
  void AddTeam(const std::string& team);
  // Removes the first entry with that ID; nothing when none has it.
  void RemovePlayer(const std::string& id);
  // Adds the player when new and its team, then makes the first entry with that ID
  // (id, 0, team, dead, name): a known player's kills start again from 0. The name and team are
  // cleaned (CleanRosterCell); a new team past kMaxRosterTeams puts the player in the empty team.
  // Score, game key and connection flag are not used.
  void UpdatePlayerInfo(const std::string& id, int score, int dead, const std::string& name, const std::string& team,
                        const std::string& gameKey, bool isconnected);
  // Adds to the first entry with that ID; nothing when none has it.
  void AddScore(const std::string& id, int score, int dead);
  void rewritePlayersData();

  // --- every peer ---------------------------------------------------------------------------------
  void ReadData(const std::string& text);
  void OnDataChanged(const std::string& text);

  void OnCreate() override;
  // What a late joiner gets with the spawn runs no hook: the lists are read from it here.
  void OnStartClient() override;
  static void Describe(engine::ClassBuilder<PlayersManager>& c);

 private:
  PlayerData* Find(const std::string& id);
};

}  // namespace game
