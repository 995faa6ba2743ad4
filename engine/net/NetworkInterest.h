#pragma once
// NetworkInterest: how far a level's players see. Placed once in a level; while a server serves
// that level, each client has the objects within Radius of its player spawned, and those that go
// past Radius plus a margin taken away again (NetworkSystem). A Radius of 0, or a level without
// one, shows every client every object. A server's operator may set another radius for every
// level (NetworkSystem::SetInterestRadius).
#include "engine/core/Component.h"

namespace engine::net {

class NetworkInterest : public Component {
 public:
  float Radius = 0;

  static void Describe(ClassBuilder<NetworkInterest>& c);
};

}  // namespace engine::net
