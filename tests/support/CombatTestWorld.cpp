// The combat tests' shared set-up (CombatTestWorld.h).
#include "tests/support/CombatTestWorld.h"

#include "tests/support/Devices.h"

namespace combat_test {

// The message handler counts apart from the OnRespawn override: a Respawn message raises
// respawnMessages, OnRespawn raises respawns, so a test can tell which of the two arrived.
void TestFighter::Describe(engine::ClassBuilder<TestFighter>& c) { c.Message("Respawn", &TestFighter::Respawned); }
VANTOR_COMPONENT(TestFighter, game::CharacterSystem);

namespace {
support::NetDevicesOptions Options(int count) {
  support::NetDevicesOptions o;
  o.count = count;
  return o;
}
}  // namespace

// A negative `joined` means all the others: 3 devices give joined_ = 2, so devices 1 and 2 join.
// The templates must be on disk before RegisterTemplates loads them. A failed start or join is
// recorded by EXPECT_TRUE and construction goes on.
CombatNet::CombatNet(int count, int joined, bool dedicated) : net_(Options(count)), joined_(joined < 0 ? count - 1 : joined) {
  const auto& assets = net_.assets();
  support::WriteFile(assets / "templates/test/FighterBody.json", R"({"name": "Body", "children": [
      {"name": "Torso", "children": [{"name": "Head"}, {"name": "Tail"}]}]})");
  support::WriteFile(assets / "templates/test/Fighter.json", R"({"name": "Fighter", "components": [
      {"type": "NetworkIdentity"},
      {"type": "TestFighter", "DeadReplacement": "templates/test/FighterBody", "DeadReplaceLifeTime": 1,
       "DestroyOnDead": false}],
      "children": [{"name": "Torso", "children": [{"name": "Head"}]}]})");
  support::WriteFile(assets / "templates/test/Crate.json", R"({"name": "Crate", "components": [
      {"type": "NetworkIdentity"},
      {"type": "TestFighter", "DeadReplacement": "templates/test/FighterBody", "HPmax": 50, "HP": 50,
       "dieByLifeTime": true}]})");
  if (dedicated) {
    engine::World::Scope scope(net_[0]);
    EXPECT_TRUE(net_.manager(0).StartServer());
  } else {
    EXPECT_TRUE(net_.Host(8));
  }
  RegisterTemplates(0);
  net_.devices().Step(2);
  for (int i = 1; i <= joined_; ++i) EXPECT_TRUE(Join(i));
}

void CombatNet::RegisterTemplates(int i) {
  engine::World::Scope scope(net_[i]);
  for (const char* name : {"templates/test/Fighter", "templates/test/Crate"})
    system(i).RegisterPrefab(engine::LoadPrefab(name));
  for (const std::string& name : extraTemplates_) system(i).RegisterPrefab(engine::LoadPrefab(name));
}

void CombatNet::Register(const std::string& templ) {
  // Kept so that Join, through RegisterTemplates, can register it on a device that joins later.
  extraTemplates_.push_back(templ);
  for (int i = 0; i < net_.devices().size(); ++i) {
    engine::World::Scope scope(net_[i]);
    system(i).RegisterPrefab(engine::LoadPrefab(templ));
  }
}

bool CombatNet::Join(int i) {
  if (!net_.Join(i)) return false;
  RegisterTemplates(i);
  bool hosted = system(0).localClientActive();
  // The player count must match exactly, so devices have to join in the order 1, 2, 3: device 2
  // waits for 3 players with a playing host, but for 2 with a dedicated server.
  bool ok = net_.devices().StepUntil(
      [&] { return system(i).clientReady() && net_.Players(i).size() == size_t(hosted ? i + 1 : i); }, 600);
  if (i > joined_) joined_ = i;
  return ok;
}

uint32_t CombatNet::Spawn(engine::Vec3 position, const std::string& id, const std::string& team, int owner,
                          const std::string& templ) {
  uint32_t netId = 0;
  {
    // Device 0 is current only while the object is made; the stepping below runs outside this
    // scope.
    engine::World::Scope scope(net_[0]);
    engine::GameObject* o = engine::Instantiate(engine::LoadPrefab(templ), position, engine::math::Identity());
    if (!o) return 0;
    auto* f = o->GetComponent<TestFighter>();
    f->ID = id;
    f->Team = team;
    if (!system(0).Spawn(*o, owner)) return 0;
    netId = o->GetComponent<engine::net::NetworkIdentity>()->netId();
  }
  // Looks at devices 1 to joined_ only, so one that has not joined cannot hold this up. After 300
  // rounds the answer is 0, though nothing here removes the host's object.
  bool everywhere = StepUntil(
      [&] {
        for (int i = 1; i <= joined_; ++i)
          if (!On(i, netId)) return false;
        return true;
      },
      300);
  return everywhere ? netId : 0;
}

TestFighter* CombatNet::On(int i, uint32_t netId) {
  auto* identity = system(i).FindLocalObject(netId);
  return identity ? identity->gameObject().GetComponent<TestFighter>() : nullptr;
}

}  // namespace combat_test
