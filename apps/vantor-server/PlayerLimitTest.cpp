// The most players a server takes: a roster of that many of the longest rows still reaches a
// client whole, and one more such row would not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/vantor-server/PlayerLimit.h"

namespace {

// `count` players with every cell as long as the roster lets it be, each in a team of its own.
std::string LongestRoster(int count) {
  std::vector<game::PlayerData> players;
  std::vector<std::string> teams;
  for (int i = 0; i < count; ++i) {
    std::string suffix = std::to_string(i);
    std::string team = std::string(game::kMaxRosterCell - suffix.size(), 't') + suffix;
    players.push_back({std::to_string(-2147483647 + i), -2147483647 - 1, team, -2147483647 - 1,
                       std::string(game::kMaxRosterCell, 'n')});
    teams.push_back(team);
  }
  return game::WriteRosterText(players, teams);
}

// Whether a client's reader takes the text as the server's field carries it.
bool ReachesAClient(const std::string& roster) {
  engine::net::NetWriter writer;
  writer.WriteText(roster);
  engine::net::NetReader reader(writer.bytes());
  return reader.ReadText() == roster && reader.ok();
}

TEST(PlayerLimit, TheLongestRosterOfTheMostPlayersReachesAClientAndOneMoreWouldNot) {
  struct Case {
    int players;
    bool reaches;
  };
  for (const Case& c : {Case{1, true}, Case{64, true}, Case{apps::kMaxPlayers, true}, Case{apps::kMaxPlayers + 1, false}})
    EXPECT_EQ(ReachesAClient(LongestRoster(c.players)), c.reaches) << c.players << " players";
  EXPECT_GT(apps::kMaxPlayers, 64) << "more than one match on the matchmaker holds";
}

}  // namespace
