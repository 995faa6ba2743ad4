#pragma once
// NavSystem: a device's navigation. It runs navmesh builds on worker threads, installs a finished
// navmesh at the beginning of a frame (on the main thread), and owns the one Detour crowd that
// moves every NavMeshAgent of the device.
//
// A frame: FrameBegin picks up a finished build, then steps the crowd by the frame's game time and
// moves each agent's object to its crowd position, so game code in the updates sees this frame's
// positions and its SetDestination calls take effect the next frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/NavMeshBuilder.h"

class dtNavMeshQuery;
class dtCrowd;

namespace engine {

class NavMeshAgent;

class NavSystem final : public WorldSystem {
 public:
  explicit NavSystem(World& world);
  // Asks running builds to stop and joins their threads; they never touch the World.
  ~NavSystem() override;
  NavSystem(const NavSystem&) = delete;
  NavSystem& operator=(const NavSystem&) = delete;

  // The world's navigation, added on first use.
  static NavSystem& Of(World& world);

  // Starts building on a worker thread and answers the build's number. A build already under way
  // is abandoned: it is asked to stop and its result thrown away. `label` names the build in log
  // lines ("NavMeshSurface 'Level'").
  uint64_t StartBuild(NavGeometry geometry, NavBuildSettings settings, std::string label);
  // Forgets build `id`: abandons it while it runs, removes its navmesh once installed.
  void Withdraw(uint64_t id);
  // Installs a navmesh at once (tests, tools); agents join its crowd.
  uint64_t Install(NavMeshPtr mesh);

  bool ready() const { return mesh_ != nullptr; }
  // A build is under way (or finished and not yet taken at a frame's beginning).
  bool building() const { return wantedBuild_ != 0 && !jobs_.empty() && jobs_.back()->id == wantedBuild_; }
  bool building(uint64_t id) const { return id != 0 && id == wantedBuild_ && building(); }
  uint64_t readyBuild() const { return meshBuild_; }  // the installed navmesh's build, 0 for none
  // The thread that built the installed navmesh (the builder never runs on the main thread).
  std::thread::id builtOn() const { return builtOn_; }
  dtNavMesh* navMesh() const { return mesh_.get(); }
  dtNavMeshQuery* query() const { return query_.get(); }
  dtCrowd* crowd() const { return crowd_.get(); }

  // The box round the installed navmesh's polygons; nothing without a navmesh (or polygons).
  struct Box {
    Vec3 min, max;
  };
  std::optional<Box> Bounds() const;
  // The navmesh point nearest `p` within `halfExtents` of it on every axis; nothing without a
  // navmesh or without such a point (Detour's own answer may lie outside the box: it is refused).
  std::optional<Vec3> NearestPoint(Vec3 p, Vec3 halfExtents) const;

  void FrameBegin() override;

  // The crowd's one set of velocity-avoidance settings, which every agent uses.
  static constexpr int kAvoidanceQuality = 0;

  // For NavMeshAgent: an enabled agent is registered and joins the crowd when there is one.
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  size_t agentCount() const { return agents_.size(); }

 private:
  struct Job {
    uint64_t id = 0;
    std::string label;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    NavMeshBuildResult result;
    std::thread thread;
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const;
  };
  struct CrowdDeleter {
    void operator()(dtCrowd* c) const;
  };

  void CollectFinishedJobs();
  void SetMesh(NavMeshPtr mesh, uint64_t id);
  // Makes a crowd of at least `capacity` agents over the navmesh; every agent rejoins.
  void RebuildCrowd(int capacity);
  void StepCrowd(float dt);

  World& world_;
  std::vector<std::unique_ptr<Job>> jobs_;  // the wanted build last; abandoned ones wait to be joined
  uint64_t nextBuild_ = 1;
  uint64_t wantedBuild_ = 0;
  uint64_t meshBuild_ = 0;
  std::thread::id builtOn_;
  // Declared so the crowd and query go before the navmesh they read.
  NavMeshPtr mesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  int crowdCapacity_ = 0;
  std::vector<NavMeshAgent*> agents_;  // registered in OnEnable, removed in OnDisable
};

}  // namespace engine
