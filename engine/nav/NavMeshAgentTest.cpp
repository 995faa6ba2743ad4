// Navigation in a running world: the background build, agents walking the crowd, paths that
// cannot be completed, warps, authored avoidance priorities and agents that wait for the navmesh.
#include <gtest/gtest.h>

#include <DetourCrowd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavSystem.h"
#include "tests/support/Devices.h"

namespace {

using engine::GameObject;
using engine::NavMeshAgent;
using engine::NavMeshPathStatus;
using engine::NavMeshSurface;
using engine::NavSystem;
using engine::Vec3;
using engine::World;

// A solid box of level geometry, handed to the navmesh through a geometry provider.
class NavTestBlock : public engine::Component {
 public:
  // Full edge lengths, centred on the object's position.
  Vec3 size{1};
  static void Describe(engine::ClassBuilder<NavTestBlock>& c) { c.Field("size", &NavTestBlock::size); }
};
// Registration lets a scene file name this type, which the avoidance priority test relies on.
VANTOR_COMPONENT(NavTestBlock, engine::Component);

// The initialiser registers the provider before main, as the provider list requires. It is
// program-wide and so serves each world these tests make; a world without blocks gets nothing from
// it.
[[maybe_unused]] const bool kBlocksProvideGeometry = [] {
  engine::NavGeometry::AddProvider([](World& world, engine::NavGeometry& g) {
    for (NavTestBlock* block : world.FindObjectsOfType<NavTestBlock>()) g.AddBox(block->transform().position(), block->size);
  });
  return true;
}();

// Horizontal distance only, because navmesh heights are rounded to the build's cells and may sit
// slightly off the floor.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// One world with a temporary assets folder, and helpers that place blocks, surfaces and agents in
// it. Tests that need a navmesh create the surface, step until it is ready and assert that it is.
class NavWorld : public ::testing::Test {
 protected:
  NavWorld() : devices_(1, Options(assets_.path())) {}
  // Static because it runs in the constructor's initialiser list, before devices_ exists.
  static support::DevicesOptions Options(const std::filesystem::path& assets) {
    support::DevicesOptions o;
    o.assetsFolder = assets;
    return o;
  }
  World& world() { return devices_[0]; }

  void Block(Vec3 center, Vec3 size) {
    World::Scope scope(world());
    GameObject* o = world().CreateObject("Block");
    o->transform().SetPosition(center);
    o->AddComponent<NavTestBlock>()->size = size;
  }
  // A 40 x 40 m floor at y = 0 with a 4 x 3 x 4 m box at the origin.
  void FloorWithBox() {
    // Centred at -0.1 and 0.2 thick, so the top lies exactly at y = 0.
    Block({0, -0.1f, 0}, {40, 0.2f, 40});
    // Spans -2 to 2 in x and z and 0 to 3 in y, which puts a second walkable surface at y = 3.
    Block({0, 1.5f, 0}, {4, 3, 4});
  }
  NavMeshSurface* Surface() {
    World::Scope scope(world());
    return world().CreateObject("Surface")->AddComponent<NavMeshSurface>();
  }
  NavMeshAgent* Agent(Vec3 at, float stoppingDistance = 0) {
    World::Scope scope(world());
    GameObject* o = world().CreateObject("Zombie");
    o->transform().SetPosition(at);
    auto* agent = o->AddComponent<NavMeshAgent>();
    agent->stoppingDistance = stoppingDistance;
    return agent;
  }
  NavSystem& nav() { return NavSystem::Of(world()); }
  // Steps frames until the navmesh is in, pausing between frames so a slow build is waited for
  // without a limit on frames; answers how many frames stepped while it was not.
  int StepUntilReady() {
    int waited = 0;
    // Gives up after 3000 frames, at least 6 seconds of pauses, and returns either way, so callers
    // must check ready() themselves.
    for (int i = 0; i < 3000 && !nav().ready(); ++i) {
      devices_.Step();
      if (!nav().ready()) {
        // The frame that brings the navmesh in is not counted.
        ++waited;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return waited;
  }
  bool StepUntil(const std::function<bool()>& condition, int frames) { return devices_.StepUntil(condition, frames); }
  void Write(const std::string& name, const std::string& text) {
    support::WriteFile(assets_.path() / name, text);
  }

  // Must stay declared before devices_: members are initialised in this order, and the device
  // options read this folder's path.
  support::TempFolder assets_{"vantor-nav"};
  support::Devices devices_;
};

// Follows one agent from before the navmesh exists to its arrival. While it has no crowd slot, its
// destination must read as pending with an infinite distance, and its object must not move.
TEST_F(NavWorld, BuildRunsOffTheMainThreadWhileFramesStepAndAgentsWait) {
  FloorWithBox();
  NavMeshSurface* surface = Surface();
  NavMeshAgent* agent = Agent({-8, 0, 0});
  EXPECT_TRUE(agent->SetDestination({8, 0, 0})) << "a destination waits for the navmesh";

  devices_.Step();  // the surface starts its build in this frame; a finished build is taken next frame
  EXPECT_FALSE(surface->isReady());
  EXPECT_TRUE(surface->isBuilding()) << "the frame returned with the build still out";
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->pathPending());
  EXPECT_TRUE(std::isinf(agent->remainingDistance()));
  EXPECT_EQ(agent->transform().position(), Vec3(-8, 0, 0)) << "the waiting agent stands still";

  StepUntilReady();
  ASSERT_TRUE(surface->isReady()) << devices_.Logs();
  // The build must have run on another thread than the one stepping frames.
  EXPECT_NE(nav().builtOn(), std::this_thread::get_id());
  EXPECT_TRUE(world().log().Contains("NavMeshSurface 'Surface': navmesh ready"));
  EXPECT_TRUE(agent->isOnNavMesh());
  // Neither pending nor on a path means the walk ended, by arrival or by failure; the position
  // check below tells which.
  ASSERT_TRUE(StepUntil([&] { return !agent->pathPending() && !agent->hasPath(); }, 60 * 20));
  EXPECT_LT(Flat(agent->transform().position(), {8, 0, 0}), 0.2f) << "the pending destination was applied";
}

// Here no surface exists for the first ten frames, so the agent is enabled before there is a crowd
// to join. It must keep both its place and its destination until one appears.
TEST_F(NavWorld, AgentMadeBeforeAnySurfaceJoinsTheCrowdWhenTheNavmeshArrives) {
  FloorWithBox();
  NavMeshAgent* agent = Agent({-8, 0, 5});
  EXPECT_TRUE(agent->SetDestination({8, 0, 5}));
  devices_.Step(10);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(agent->transform().position(), Vec3(-8, 0, 5));

  Surface();
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  EXPECT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(StepUntil([&] { return !agent->pathPending() && !agent->hasPath(); }, 60 * 20));
  EXPECT_LT(Flat(agent->transform().position(), {8, 0, 5}), 0.2f);
}

TEST_F(NavWorld, AgentWalksAroundTheBoxAndStopsWithinItsStoppingDistance) {
  FloorWithBox();
  Surface();
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  for (float stopping : {0.f, 1.5f}) {
    SCOPED_TRACE(stopping);
    NavMeshAgent* agent = Agent({-8, 0, 0.3f}, stopping);
    // The straight line from start to goal runs through the origin and so through the box, which
    // forces a detour.
    const Vec3 goal(8, 0, -0.3f);
    ASSERT_TRUE(agent->SetDestination(goal));
    bool entered = false;
    // The condition also samples the position as frames pass, so a crossing in mid-walk is caught
    // and not just a wrong end point.
    ASSERT_TRUE(StepUntil([&] {
      const Vec3 p = agent->transform().position();
      entered = entered || (std::abs(p.x) < 2 && std::abs(p.z) < 2);
      return !agent->pathPending() && !agent->hasPath();
    }, 60 * 30));
    EXPECT_FALSE(entered) << "the agent crossed the box's footprint";
    const float left = Flat(agent->transform().position(), goal);
    // With a stopping distance of 1.5 the agent must end between 1.0 and 1.6 m from the goal. With
    // 0 only the upper bound of 0.1 m matters.
    EXPECT_LE(left, stopping + 0.1f);
    EXPECT_GE(left, stopping - 0.5f) << "stopped near the stopping distance, not past it";
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    // Arrival zeroes the velocity, so the agent must not still be coasting.
    EXPECT_LT(engine::math::Magnitude(agent->velocity()), 0.01f);
    // Removes the agent and steps a frame, so that the next case walks alone.
    engine::Destroy(&agent->gameObject());
    devices_.Step();
  }
}

TEST_F(NavWorld, AgentsWalkingHeadOnSteerRoundEachOtherAndBothArrive) {
  Block({0, -0.1f, 0}, {40, 0.2f, 40});
  Surface();
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  NavMeshAgent* east = Agent({-8, 0, 0});
  // The 5 cm offset keeps the meeting from being perfectly symmetric.
  NavMeshAgent* west = Agent({8, 0, 0.05f});
  ASSERT_TRUE(east->SetDestination({8, 0, 0}));
  ASSERT_TRUE(west->SetDestination({-8, 0, 0}));
  // Starts above the 16 m between the agents, so the first sample replaces it.
  float closest = 100;
  ASSERT_TRUE(StepUntil([&] {
    closest = std::min(closest, Flat(east->transform().position(), west->transform().position()));
    return !east->pathPending() && !east->hasPath() && !west->pathPending() && !west->hasPath();
  }, 60 * 30));
  // Two radii of 0.5 less the tolerance demand more than 0.8 m between centres at the closest
  // moment.
  EXPECT_GT(closest, east->radius + west->radius - 0.2f) << "they went round each other, not through";
  EXPECT_LT(Flat(east->transform().position(), {8, 0, 0}), 0.3f);
  EXPECT_LT(Flat(west->transform().position(), {-8, 0, 0}), 0.3f);
  EXPECT_EQ(east->crowdAgent()->params.obstacleAvoidanceType, NavSystem::kAvoidanceQuality);
  EXPECT_EQ(nav().crowd()->getObstacleAvoidanceParams(NavSystem::kAvoidanceQuality)->adaptiveDepth, 2)
      << "22 velocities an agent a frame";
}

// Separates two kinds of failure: a target on navmesh that cannot be walked to is accepted and
// gives a partial path, while a target with no navmesh near it is refused at once.
TEST_F(NavWorld, UnreachableDestinationsGivePartialOrInvalidPaths) {
  FloorWithBox();
  Surface();
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  struct Case {
    const char* what;
    Vec3 target;
    bool accepted;
    NavMeshPathStatus status;
  };
  const Case cases[] = {
      {"on top of the box, which no slope reaches", {0, 3, 0}, true, NavMeshPathStatus::PathPartial},
      {"far from any navmesh", {500, 0, 500}, false, NavMeshPathStatus::PathInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshAgent* agent = Agent({-8, 0, 0});
    devices_.Step();
    EXPECT_EQ(agent->SetDestination(c.target), c.accepted);
    // The result is not asserted, since a refused destination is never pending; the status below
    // decides. An agent that already reached the end of its partial path still reports the partial
    // status, which is stored on arrival.
    StepUntil([&] { return !agent->pathPending(); }, 120);
    devices_.Step();
    EXPECT_EQ(agent->pathStatus(), c.status);
    engine::Destroy(&agent->gameObject());
    devices_.Step();
  }
}

// Builds and installs the navmesh directly, without a surface or a background build, so no frames
// need stepping. The queries before the install must answer with nothing.
TEST_F(NavWorld, BoundsAndNearestPointReadTheInstalledNavmesh) {
  EXPECT_FALSE(nav().Bounds()) << "no navmesh, no box";
  EXPECT_FALSE(nav().NearestPoint({0, 0, 0}, {1, 1, 1}));
  engine::NavGeometry g;
  g.AddQuad({-20, -10}, {20, 10}, 0);
  g.AddBox({0, 1.5f, 0}, {4, 3, 4});
  engine::NavMeshBuildResult built = engine::BuildNavMesh(g, {});
  ASSERT_TRUE(built.mesh) << built.error;
  nav().Install(std::move(built.mesh));

  std::optional<NavSystem::Box> box = nav().Bounds();
  ASSERT_TRUE(box);
  // The metre of tolerance leaves room for the margin a navmesh keeps from the floor's edges.
  EXPECT_NEAR(box->min.x, -20, 1.f);
  EXPECT_NEAR(box->max.x, 20, 1.f);
  EXPECT_NEAR(box->min.z, -10, 1.f);
  EXPECT_NEAR(box->max.z, 10, 1.f);
  EXPECT_LE(box->min.y, 0.3f);
  EXPECT_GE(box->max.y, 2.7f) << "the box's top is walkable";

  // The search reaches 0.5 m down from y = 0.2, so it meets the floor at 0.
  std::optional<Vec3> floor = nav().NearestPoint({-10, 0.2f, 5}, {0.1f, 0.5f, 0.1f});
  ASSERT_TRUE(floor);
  EXPECT_NEAR(floor->x, -10, 0.01f);
  EXPECT_NEAR(floor->y, 0, 0.3f);
  EXPECT_NEAR(floor->z, 5, 0.01f);
  // The point is 5 cm from the wall at x = 2. The walkable area keeps further away than the 10 cm
  // searched, and the inside of the box is solid.
  EXPECT_FALSE(nav().NearestPoint({2.05f, 0, 0}, {0.1f, 0.5f, 0.1f})) << "hugging the box's wall";
  // Searching 0.5 m around y = 2 goes no lower than 1.5, well above the floor.
  EXPECT_FALSE(nav().NearestPoint({-10, 2, 5}, {0.1f, 0.5f, 0.1f})) << "two metres above the floor";
  EXPECT_FALSE(nav().NearestPoint({30, 0, 0}, {0.1f, 0.5f, 0.1f})) << "beyond the floor";
}

TEST_F(NavWorld, WarpTeleportsOntoTheNavmeshOrRefuses) {
  FloorWithBox();
  Surface();
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  NavMeshAgent* agent = Agent({-8, 0, 0});
  devices_.Step();
  struct Case {
    Vec3 to;
    bool accepted;
    Vec3 expected;
  };
  // The cases share one agent and run in order: the refused third warp must leave it where the
  // second one put it, so reordering them breaks the expected positions.
  const Case cases[] = {
      {{6, 0, 6}, true, {6, 0, 6}},
      {{-5, 0.5f, 9}, true, {-5, 0, 9}},     // dropped onto the floor below
      {{500, 0, 500}, false, {-5, 0, 9}},    // nowhere near: stays where it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.x);
    EXPECT_EQ(agent->Warp(c.to), c.accepted);
    // Object and crowd agent are both checked before a frame runs, because a warp takes effect
    // within the call.
    EXPECT_LT(engine::math::Magnitude(agent->transform().position() - c.expected), 0.3f);
    EXPECT_LT(engine::math::Magnitude(agent->nextPosition() - c.expected), 0.3f);
    EXPECT_TRUE(agent->isOnNavMesh());
    // A step writes the crowd's position to the object, so a slot left at the old place would show
    // up here as a jump back.
    devices_.Step();
    EXPECT_LT(engine::math::Magnitude(agent->transform().position() - c.expected), 0.3f) << "no drift back";
  }
}

TEST_F(NavWorld, DisabledAgentLeavesTheCrowdAndAMovedObjectCarriesItsAgent) {
  FloorWithBox();
  Surface();
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  NavMeshAgent* agent = Agent({-8, 0, 0});
  devices_.Step();
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_EQ(nav().agentCount(), 1u);

  agent->SetEnabled(false);
  // No frame is stepped in between: leaving the crowd, like rejoining below, happens within
  // SetEnabled.
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(nav().agentCount(), 0u);
  // Moved while disabled, so that rejoining must start from the object and not from the place the
  // agent last held.
  agent->transform().SetPosition({-6, 0, 6});
  devices_.Step();
  EXPECT_EQ(agent->transform().position(), Vec3(-6, 0, 6)) << "a disabled agent leaves its object alone";
  agent->SetEnabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_LT(Flat(agent->nextPosition(), {-6, 0, 6}), 0.2f) << "rejoins where the object stands";

  agent->transform().SetPosition({7, 0, -7});  // game code moves the object
  // The step notices that the object is no longer where the crowd last wrote it and warps the
  // agent there.
  devices_.Step();
  EXPECT_LT(Flat(agent->nextPosition(), {7, 0, -7}), 0.2f);
  EXPECT_LT(Flat(agent->transform().position(), {7, 0, -7}), 0.2f);
}

// Loads the priorities from a scene file, so the clamp is tested on authored values, and then
// compares the separation weights of neighbouring cases.
TEST_F(NavWorld, AuthoredAvoidancePriorityIsKeptInRangeAndWeighsTheSeparation) {
  struct Case {
    const char* authored;
    int expected;
  };
  // In range the values stay; 150 becomes 99 and -4 becomes 0. The weights come out at 0.5, about
  // 1.43, 3, 3 and 0.5.
  const Case cases[] = {{"0", 0}, {"37", 37}, {"99", 99}, {"150", 99}, {"-4", 0}};
  std::string objects = R"({"name": "Surface", "components": [{"type": "NavMeshSurface", "tileSize": 0}]},
    {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "NavTestBlock", "size": [40, 0.2, 40]}]})";
  // The agents stand 3 m apart, at x = -6, -3, 0, 3 and 6.
  for (size_t i = 0; i < std::size(cases); ++i)
    objects += ",\n{\"name\": \"A" + std::to_string(i) + "\", \"position\": [" + std::to_string(int(i) * 3 - 6) +
               ", 0, 0], \"components\": [{\"type\": \"NavMeshAgent\", \"avoidancePriority\": " + cases[i].authored +
               "}]}";
  Write("scenes/navlevel.json", "{\"objects\": [" + objects + "]}");
  ASSERT_EQ(world().LoadSceneNow("navlevel"), "");
  StepUntilReady();
  ASSERT_TRUE(nav().ready()) << devices_.Logs();
  devices_.Step();
  float previousWeight = -1;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].authored);
    World::Scope scope(world());
    GameObject* o = world().Find("A" + std::to_string(i));
    ASSERT_NE(o, nullptr);
    NavMeshAgent* agent = o->GetComponent<NavMeshAgent>();
    EXPECT_EQ(agent->avoidancePriority, cases[i].expected);
    ASSERT_NE(agent->crowdAgent(), nullptr);
    const float weight = agent->crowdAgent()->params.separationWeight;
    // A higher priority number must weigh more and an equal one the same. The drop from 99 to 0 in
    // the last case matches neither branch, so only its clamped value and its place in the crowd
    // are checked.
    if (i > 0 && cases[i].expected > cases[i - 1].expected) {
      EXPECT_GT(weight, previousWeight);
    } else if (i > 0 && cases[i].expected == cases[i - 1].expected) {
      EXPECT_EQ(weight, previousWeight);
    }
    previousWeight = weight;
  }
}

TEST_F(NavWorld, FailedBuildLogsOneLineAndAgentsKeepWaiting) {
  struct Case {
    bool withFloor;
    float cellSize;
    const char* line;
  };
  const Case cases[] = {
      {false, 0.3f, "NavMeshSurface 'Surface': navmesh build failed: no geometry to build from"},
      {true, 0.f, "NavMeshSurface 'Surface': navmesh build failed: cellSize must be above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case has its own world, so the log count starts at zero and blocks from another case
    // cannot supply geometry.
    support::Devices devices(1);
    World& w = devices[0];
    World::Scope scope(w);
    if (c.withFloor) w.CreateObject("Floor")->AddComponent<NavTestBlock>()->size = {20, 0.2f, 20};
    // Set before the first frame, because the surface starts its build during a step.
    w.CreateObject("Surface")->AddComponent<NavMeshSurface>()->cellSize = c.cellSize;
    NavMeshAgent* agent = w.CreateObject("Zombie")->AddComponent<NavMeshAgent>();
    EXPECT_TRUE(devices.StepUntil([&] {
      if (w.log().Contains("navmesh build failed")) return true;
      // The pause gives the build thread time; without it the 3000 frames could pass before the
      // build reports.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return false;
    }, 3000));
    EXPECT_EQ(w.log().Count(c.line), 1u) << devices.Logs();
    EXPECT_FALSE(NavSystem::Of(w).ready());
    EXPECT_FALSE(agent->isOnNavMesh());
  }
}

// Destroys a world while its build is still running, so it needs devices of its own that can be
// torn down inside the test.
TEST_F(NavWorld, WorldShutsDownCleanlyWhileTheBuildRuns) {
  auto devices = std::make_unique<support::Devices>(1);
  World& w = (*devices)[0];
  NavMeshSurface* surface = nullptr;
  {
    World::Scope scope(w);
    GameObject* floor = w.CreateObject("Floor");
    floor->AddComponent<NavTestBlock>()->size = {400, 0.2f, 400};
    surface = w.CreateObject("Surface")->AddComponent<NavMeshSurface>();
    // 400 m at 0.1 m a cell is 4000 cells a side, 16 million in all. On one thread that outlasts
    // the single frame stepped below.
    surface->cellSize = 0.1f;
    surface->buildThreads = 1;
    w.CreateObject("Zombie")->AddComponent<NavMeshAgent>();
  }
  devices->Step();
  EXPECT_TRUE(surface->isBuilding()) << "the shutdown below must meet a running build";
  devices.reset();  // cancels and joins the builder; nothing it touches belongs to the world
}

}  // namespace
