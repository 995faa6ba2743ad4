// The invisible walker: put back on its owner once it is DistanceLimit ahead, gone with its owner.
#include "game/ai/NavAgent.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/Devices.h"

namespace {

using engine::Vec3;

TEST(NavAgentLeash, IsPutBackOnItsOwnerAndGoesWithIt) {
  enum class Owner { Near, AtTheLimit, Far, Destroyed, Shrunk, Absent };
  struct Case {
    Owner owner;
    bool exists;
    bool onOwner;
  };
  // The two flags are what must hold after two steps: whether the walker still exists, and whether
  // it sits exactly on its owner. The second is not read for a walker that is gone.
  const Case cases[] = {{Owner::Near, true, false},      {Owner::AtTheLimit, true, true}, {Owner::Far, true, true},
                        {Owner::Destroyed, false, false}, {Owner::Shrunk, false, false},  {Owner::Absent, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.owner));
    support::Devices devices(1);
    engine::World& w = devices[0];
    engine::World::Scope scope(w);
    engine::GameObject* owner = w.CreateObject("Zombie");
    owner->transform().SetPosition({5, 0, 5});
    engine::GameObject* walker = w.CreateObject("NavAgent");
    walker->AddComponent<engine::NavMeshAgent>();
    auto* look = walker->AddComponent<engine::MeshRenderer>();
    auto* agent = walker->AddComponent<game::NavAgent>();
    if (c.owner != Owner::Absent) agent->Owner = engine::Ref<engine::GameObject>(owner);
    // DistanceLimit keeps its default of 1, so 0.6 is inside the leash, 1 is exactly on it and
    // already counts, and 3 is well past.
    const float ahead = c.owner == Owner::Near ? 0.6f : c.owner == Owner::AtTheLimit ? 1.f : 3.f;
    walker->transform().SetPosition(Vec3(5 + ahead, 0, 5));
    if (c.owner == Owner::Destroyed) engine::Destroy(owner);
    // The owner still exists here, so this row reaches the size test and not the missing-owner
    // one.
    if (c.owner == Owner::Shrunk) owner->transform().SetLocalScale(Vec3(1e-6f));
    // The raw pointer cannot tell whether the walker was destroyed during the steps; the Ref turns
    // false.
    engine::Ref<engine::GameObject> kept(walker);
    w.Step(1.f / 60);
    w.Step(1.f / 60);
    ASSERT_EQ(bool(kept), c.exists);
    // Past this point both walker and owner are alive, so the raw pointers may be used again.
    if (!c.exists) continue;
    EXPECT_FALSE(look->enabled()) << "the walker is not seen";
    EXPECT_EQ(walker->transform().position() == owner->transform().position(), c.onOwner);
  }
}

}  // namespace
