#include "game/ai/AIStartPoint.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/NetworkSystem.h"
#include "game/ai/AIAuthority.h"

namespace game {

// Registered as the level is made, not at start: the server's spawn may reach a client in the
// first frame after its level loaded.
void AIStartPoint::OnCreate() {
  if (Template) engine::net::NetworkSystem::Of(world()).RegisterPrefab(Template);
}

void AIStartPoint::OnStart() {
  if (!Template || Spawned || !AIDecidesOn(world())) return;
  engine::GameObject* copy = engine::Instantiate(Template, transform().position(), transform().rotation());
  if (!copy) return;
  Spawned = engine::Ref<engine::GameObject>(copy);
  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world());
  if (net.serverActive() && !net.Spawn(*copy, -1)) {
    world().log().WriteError("AIStartPoint '" + name() + "': " + copy->name() + " could not be spawned");
    engine::Destroy(copy);
  }
}

void AIStartPoint::Describe(engine::ClassBuilder<AIStartPoint>& c) { c.Field("Template", &AIStartPoint::Template); }

VANTOR_COMPONENT(AIStartPoint, engine::Component);

}  // namespace game
