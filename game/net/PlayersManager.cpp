/*
 * Keeps players and teams in two lists on the server and flattens them into one synchronised text,
 * from which the other peers rebuild the same lists. UpdatePlayerInfo, AddScore and RemovePlayer
 * change the lists and then call rewritePlayersData; ClearPlayers, AddPlayer and AddTeam leave the
 * text alone until the next rewrite. WriteRosterText and ReadRosterText share the order of the
 * columns, so a change to one needs the same change in the other.
 */
#include "game/net/PlayersManager.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/core/GameText.h"
#include "game/items/InventoryText.h"

namespace game {

// --- the roster text -----------------------------------------------------------------------------

std::string CleanRosterCell(std::string_view text) { return CleanText(text, ",|^", kMaxRosterCell); }

std::string WriteRosterText(const std::vector<PlayerData>& players, const std::vector<std::string>& teams) {
  std::string ids, teamCells, scores, deaths, names, teamList;
  for (const PlayerData& p : players) {
    if (p.ID.empty()) continue;
    // A player adds one cell to each of the five columns, even when its value is empty, because
    // the reader matches cells by position alone.
    ids += p.ID + ",";
    teamCells += p.Team + ",";
    itemtext::AppendInt(scores, p.Score);
    scores += ",";
    itemtext::AppendInt(deaths, p.Dead);
    deaths += ",";
    names += p.Name + ",";
  }
  for (const std::string& team : teams) teamList += team + ",";
  return ids + "|" + teamCells + "|" + scores + "|" + deaths + "|" + names + "|" + teamList;
}

void ReadRosterText(std::string_view text, std::vector<PlayerData>& players, std::vector<std::string>& teams) {
  players.clear();
  teams.clear();
  std::vector<std::string_view> columns = SplitText(text, '|');
  if (columns.size() < 6) return;
  std::vector<std::vector<std::string_view>> cells;
  for (size_t c = 0; c < 6; ++c) cells.push_back(SplitText(columns[c], ','));
  // A column shorter than the IDs' (a text no server of ours writes) reads as "" and 0.
  auto cell = [&](size_t column, size_t i) { return i < cells[column].size() ? cells[column][i] : std::string_view(); };
  // Text that is no whole number, or does not fit an int, reads as 0: "x", "1.5" and "99999999999"
  // all do.
  auto number = [&](size_t column, size_t i) { return itemtext::ParseInt(cell(column, i)).value_or(0); };
  for (size_t i = 0; i < cells[0].size(); ++i) {
    // Skips the empty cell after the last "," without shifting the index, so ",,5" with teams
    // ",,A" still pairs 5 with A at position 2.
    if (cells[0][i].empty()) continue;
    // The values follow the field order of PlayerData, not the column order: score (column 2)
    // comes before team (column 1).
    players.push_back({std::string(cells[0][i]), number(2, i), std::string(cell(1, i)), number(3, i),
                       std::string(cell(4, i))});
  }
  // The closing "," leaves an empty last cell, so "A," reads as A and "". A reader's list
  // therefore holds the empty team even if the writer's did not.
  for (std::string_view team : cells[5])
    if (std::find(teams.begin(), teams.end(), team) == teams.end()) teams.emplace_back(team);
}

// --- server --------------------------------------------------------------------------------------

void PlayersManager::ClearPlayers() {
  PlayerList.clear();
  TeamsList.clear();
}

// The pointer leads into PlayerList and must not be kept across AddPlayer or an erase, which can
// move the entries.
PlayerData* PlayersManager::Find(const std::string& id) {
  auto at = std::find_if(PlayerList.begin(), PlayerList.end(), [&](const PlayerData& p) { return p.ID == id; });
  return at == PlayerList.end() ? nullptr : &*at;
}

PlayerData PlayersManager::GetPlayerData(const std::string& id) const {
  auto at = std::find_if(PlayerList.begin(), PlayerList.end(), [&](const PlayerData& p) { return p.ID == id; });
  return at == PlayerList.end() ? PlayerData{} : *at;
}

void PlayersManager::AddPlayer(const std::string& id) { PlayerList.push_back({id, 0, "", 0, ""}); }

void PlayersManager::AddTeam(const std::string& team) {
  if (std::find(TeamsList.begin(), TeamsList.end(), team) == TeamsList.end()) TeamsList.push_back(team);
}

void PlayersManager::RemovePlayer(const std::string& id) {
  // Logged before the search, so an ID that is not in the roster leaves this line too.
  world().log().Write(id + " Removed");
  auto at = std::find_if(PlayerList.begin(), PlayerList.end(), [&](const PlayerData& p) { return p.ID == id; });
  if (at == PlayerList.end()) return;
  PlayerList.erase(at);
  rewritePlayersData();
}

void PlayersManager::UpdatePlayerInfo(const std::string& id, int, int dead, const std::string& name,
                                      const std::string& team, const std::string&, bool) {
  const std::string cleanID = CleanRosterCell(id);
  std::string cleanTeam = CleanRosterCell(team);
  const bool listed = std::find(TeamsList.begin(), TeamsList.end(), cleanTeam) != TeamsList.end();
  // Counts the teams other than "". With "" and eight names listed that is 9 - 1 = 8, so a ninth
  // name is turned away while the eight stay usable.
  const size_t named = TeamsList.size() - std::count(TeamsList.begin(), TeamsList.end(), std::string());
  if (!listed && !cleanTeam.empty() && named >= kMaxRosterTeams) {
    world().log().Write("Team '" + cleanTeam + "' of " + cleanID + " not listed: the roster holds " +
                        std::to_string(kMaxRosterTeams) + " teams already");
    cleanTeam.clear();
  }
  // The entry is looked up again after this, since AddPlayer may move the whole vector.
  if (!Find(cleanID)) AddPlayer(cleanID);
  AddTeam(cleanTeam);
  *Find(cleanID) = {cleanID, 0, cleanTeam, dead, CleanRosterCell(name)};
  rewritePlayersData();
}

void PlayersManager::AddScore(const std::string& id, int score, int dead) {
  PlayerData* player = Find(id);
  if (!player) return;
  player->Score += score;
  player->Dead += dead;
  rewritePlayersData();
}

void PlayersManager::rewritePlayersData() { PlayersData = WriteRosterText(PlayerList, TeamsList); }

// --- every peer ----------------------------------------------------------------------------------

void PlayersManager::ReadData(const std::string& text) { ReadRosterText(text, PlayerList, TeamsList); }

void PlayersManager::OnDataChanged(const std::string& text) {
  PlayersData = text;
  ReadData(text);
}

void PlayersManager::OnCreate() { ClearPlayers(); }

void PlayersManager::OnStartClient() {
  // On a host the lists are the source of the text. Reading it back there could lose entries, as a
  // text still at its initial "" would empty them.
  if (!isServer()) ReadData(PlayersData.get());
}

void PlayersManager::Describe(engine::ClassBuilder<PlayersManager>& c) {
  c.Field("VersionCheckDelay", &PlayersManager::VersionCheckDelay);
}

VANTOR_COMPONENT(PlayersManager, engine::net::NetworkBehaviour);

}  // namespace game
