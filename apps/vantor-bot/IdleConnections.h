#pragma once
// IdleConnections: connections that never say hello, the way an attacker fills a game's places.
// Each answers ENet's pings, so it is no vanished peer to the server, but sends the game
// nothing: no ready, no player. For load-testing the server's hello time-out.
#include <string>

namespace bot {

struct IdleReport {
  int opened = 0;
  int accepted = 0;        // the server took the connection
  int refused = 0;         // never accepted while we held it (a full game does not answer)
  int closedByServer = 0;  // accepted, then closed by the server while we held it
  // Seconds from a connection's accept to the server closing it: the first and the last; -1 for none.
  double firstClosedAfter = -1, lastClosedAfter = -1;
};

// Opens `count` connections to host:port from one socket and holds them for `seconds`, or until
// the server has closed or refused them all, then leaves with a goodbye. Opened is 0 when the
// address cannot be used.
IdleReport HoldIdleConnections(const std::string& host, int port, int count, double seconds);

}  // namespace bot
