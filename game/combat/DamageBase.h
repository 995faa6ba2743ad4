#pragma once
// DamageBase: the networked base of things that hurt on their own (explosions, projectiles).
// The server stamps who released it, so kills are credited and the team rule applies.
#include <string>

#include "engine/net/NetworkBehaviour.h"

namespace game {

class DamageBase : public engine::net::NetworkBehaviour {
 public:
  SyncVar<std::string> OwnerID{this, ""};    // bit 1: player ID of the character that released it
  SyncVar<std::string> OwnerTeam{this, ""};  // bit 2: that character's team
};

}  // namespace game
