#pragma once
// How many players one server takes. By address the transport takes thousands of peers; what
// bounds a match is the roster: every player's row (an ID, a team, kills, deaths, a name, and at
// worst a team of its own in the team list) travels in one synchronised text, which a client
// reads only up to NetReader::kMaxText. A longer one would drop every client at once.
#include <cstddef>

#include "engine/net/Wire.h"
#include "game/net/PlayersManager.h"

namespace apps {

inline constexpr size_t kLongestNumberCell = 12;  // "-2147483648,": a connection ID, kills or deaths
inline constexpr size_t kLongestRosterRow = 3 * kLongestNumberCell + 3 * (game::kMaxRosterCell + 1);
// The five "|" between the roster's six columns, and room to spare.
inline constexpr int kMaxPlayers = int((engine::net::NetReader::kMaxText - 8) / kLongestRosterRow);
// A match on the matchmaker holds at most 64, the server's own client among them.
inline constexpr int kMaxPlayersOnMatchmaker = 63;

}  // namespace apps
