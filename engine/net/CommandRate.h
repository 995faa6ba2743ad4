#pragma once
// CommandRate: how often a server runs a client's commands, declared beside each command in its
// class's header (see NetworkBehaviour.h) and enforced in the server's command dispatch.

namespace engine::net {

// How often a client may send a family's commands: perSecond on average, burst at once. Every
// connection has a bucket per family; the settings keys net_rate_<family> and net_burst_<family>
// replace the numbers when the server starts. Commands of one family share a bucket, so they
// should declare the same numbers.
struct CommandRate {
  const char* family = "command";
  float perSecond = 100;
  float burst = 200;
};
// Commands that declare no family: generous, since one shot is several commands (the attack, its
// animation, its damage) and a trade moves items one command each.
inline constexpr CommandRate kDefaultCommandRate{"command", 100, 200};
template <auto Method>
inline constexpr CommandRate kRateOf = kDefaultCommandRate;

}  // namespace engine::net
