#pragma once
// How a game is started from the menus (stored as its number).
namespace game {

enum class VantorGameType : int {
  Connect = 0,     // join a game hosted elsewhere, by address or through the matchmaker
  HostOnline = 1,  // host a game advertised on the internet matchmaker
  HostLan = 2,     // host a game reachable by address only
  Single = 3,      // host a private game for this device alone
};

}  // namespace game
