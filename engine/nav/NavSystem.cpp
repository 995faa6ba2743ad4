/*
 * Runs navmesh builds on worker threads and steps the crowd that walks the installed navmesh.
 * StartBuild numbers each build and makes it the wanted one; FrameBegin joins finished jobs and
 * passes only the wanted job's mesh to SetMesh, which replaces mesh, query and crowd together. A
 * worker reports through its own Job, using the atomic cancel and done flags. Agents may register
 * before a navmesh exists, and join whenever a crowd is made.
 */
#include "engine/nav/NavSystem.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/nav/NavMeshAgent.h"

namespace engine {

void NavSystem::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
void NavSystem::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }

NavSystem::NavSystem(World& world) : world_(world) {}

NavSystem::~NavSystem() {
  // Every job is told to stop before the first join, so they wind down side by side instead of one
  // after another.
  for (auto& job : jobs_) job->cancel = true;
  for (auto& job : jobs_)
    if (job->thread.joinable()) job->thread.join();
}

NavSystem& NavSystem::Of(World& world) {
  if (NavSystem* system = world.GetSystem<NavSystem>()) return *system;
  return world.AddSystem<NavSystem>(world);
}

uint64_t NavSystem::StartBuild(NavGeometry geometry, NavBuildSettings settings, std::string label) {
  for (auto& job : jobs_) job->cancel = true;
  auto job = std::make_unique<Job>();
  job->id = nextBuild_++;
  job->label = std::move(label);
  Job* raw = job.get();  // outlives the thread: the destructor joins before the job goes
  job->thread = std::thread([raw, geometry = std::move(geometry), settings] {
    // The game's frames come first: on a machine of one or two cores the builder (and the
    // helpers it starts, which inherit this) takes the time the main thread leaves.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    raw->result = BuildNavMesh(geometry, settings, &raw->cancel);
    // Set last: once the main thread sees done it joins the thread and reads result, which must be
    // complete by then.
    raw->done = true;
  });
  wantedBuild_ = raw->id;
  jobs_.push_back(std::move(job));
  return wantedBuild_;
}

void NavSystem::Withdraw(uint64_t id) {
  for (auto& job : jobs_)
    if (job->id == id) job->cancel = true;
  // A withdrawn job stays in jobs_ until it finishes; with wantedBuild_ at 0 its result is then
  // dropped without a log line.
  if (wantedBuild_ == id) wantedBuild_ = 0;
  if (meshBuild_ == id) SetMesh(nullptr, 0);
}

uint64_t NavSystem::Install(NavMeshPtr mesh) {
  for (auto& job : jobs_) job->cancel = true;
  // Taking a fresh number makes older jobs unwanted, so one that finishes later cannot replace
  // this mesh. No job carries the number, so building() stays false.
  wantedBuild_ = nextBuild_++;
  SetMesh(std::move(mesh), wantedBuild_);
  builtOn_ = std::this_thread::get_id();
  return wantedBuild_;
}

void NavSystem::FrameBegin() {
  // Collected first, so a navmesh installed this frame has its crowd stepped in the same frame.
  CollectFinishedJobs();
  if (crowd_) StepCrowd(world_.clock().deltaTime);
}

void NavSystem::CollectFinishedJobs() {
  for (size_t i = 0; i < jobs_.size();) {
    Job& job = *jobs_[i];
    if (!job.done) {
      ++i;
      continue;
    }
    // The thread has already set done, so this join hardly waits.
    job.thread.join();
    if (job.id == wantedBuild_) {
      NavMeshBuildResult& r = job.result;
      if (r.mesh) {
        char line[160];
        std::snprintf(line, sizeof line, ": navmesh ready, %d tiles, %d polygons in %.2f s", r.tiles, r.polygons,
                      r.seconds);
        world_.log().Write(job.label + line);
        SetMesh(std::move(r.mesh), job.id);
        builtOn_ = r.builtOn;
      } else {
        world_.log().WriteError(job.label + ": navmesh build failed: " + r.error);
      }
      // Cleared on failure too, which ends building(); a navmesh installed earlier then remains in
      // place.
      wantedBuild_ = 0;
    }
    // The erase moves the next job into slot i, so i does not advance here.
    jobs_.erase(jobs_.begin() + long(i));
  }
}

std::optional<NavSystem::Box> NavSystem::Bounds() const {
  if (!mesh_) return std::nullopt;
  const dtNavMesh& mesh = *mesh_;
  std::optional<Box> box;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    // getMaxTiles counts slots, and a slot that holds no tile has no header.
    if (!tile || !tile->header) continue;
    // The polygons' corners and the detail mesh's heights: a tile's own box is its whole square
    // of the grid, walkable or not.
    auto add = [&](const float* v) {
      const Vec3 p(v[0], v[1], v[2]);
      // Starts from the first vertex, so the origin is not drawn into the box.
      if (!box) box = Box{p, p};
      box->min = glm::min(box->min, p);
      box->max = glm::max(box->max, p);
    };
    for (int v = 0; v < tile->header->vertCount; ++v) add(&tile->verts[v * 3]);
    for (int v = 0; v < tile->header->detailVertCount; ++v) add(&tile->detailVerts[v * 3]);
  }
  return box;
}

std::optional<Vec3> NavSystem::NearestPoint(Vec3 p, Vec3 halfExtents) const {
  if (!query_) return std::nullopt;
  const float center[3] = {p.x, p.y, p.z}, half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float out[3];
  // Detour can report success with no polygon found, which shows only as a ref of 0.
  if (dtStatusFailed(query_->findNearestPoly(center, half, &filter, &ref, out)) || !ref) return std::nullopt;
  const Vec3 found(out[0], out[1], out[2]);
  if (std::abs(found.x - p.x) > halfExtents.x || std::abs(found.y - p.y) > halfExtents.y ||
      std::abs(found.z - p.z) > halfExtents.z)
    return std::nullopt;
  return found;
}

void NavSystem::SetMesh(NavMeshPtr mesh, uint64_t id) {
  // Agents leave while the old crowd still exists; then the crowd and query go before the mesh
  // they point into.
  for (NavMeshAgent* agent : agents_) agent->LeaveCrowd();
  crowd_.reset();
  query_.reset();
  mesh_ = std::move(mesh);
  meshBuild_ = mesh_ ? id : 0;
  crowdCapacity_ = 0;
  if (!mesh_) return;
  query_.reset(dtAllocNavMeshQuery());
  if (!query_ || dtStatusFailed(query_->init(mesh_.get(), 2048))) {
    world_.log().WriteError("navigation: the navmesh query could not be set up");
    query_.reset();
    mesh_.reset();
    meshBuild_ = 0;
    return;
  }
  // Leaves room for growth: 10 agents get a capacity of 128, 100 agents get 200.
  RebuildCrowd(std::max<int>(128, int(agents_.size()) * 2));
}

void NavSystem::RebuildCrowd(int capacity) {
  for (NavMeshAgent* agent : agents_) agent->LeaveCrowd();
  crowd_.reset(dtAllocCrowd());
  float maxRadius = 1.f;
  // A crowd's largest radius is fixed at init, so it is taken from the agents registered now, and
  // is at least 1.
  for (NavMeshAgent* agent : agents_) maxRadius = std::max(maxRadius, agent->radius);
  if (!crowd_ || !crowd_->init(capacity, maxRadius, mesh_.get())) {
    world_.log().WriteError("navigation: the crowd could not be set up");
    crowd_.reset();
    crowdCapacity_ = 0;
    return;
  }
  // Velocity avoidance samples 22 velocities an agent a frame (Detour's own default samples 75): a
  // crowd of hundreds steers round its neighbours as well and costs a third of the time.
  dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(kAvoidanceQuality);
  // Each of the 2 depth passes tries 5 x 2 ring samples and the centre, 11 in all, which gives the
  // 22.
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd_->setObstacleAvoidanceParams(kAvoidanceQuality, &avoidance);
  crowdCapacity_ = capacity;
  for (NavMeshAgent* agent : agents_) agent->JoinCrowd();
}

void NavSystem::StepCrowd(float dt) {
  for (size_t i = 0; i < agents_.size(); ++i) agents_[i]->BeforeCrowdStep();
  // With no game time the crowd stands still, but the agents still get both of their calls.
  if (dt > 0) crowd_->update(dt, nullptr);
  for (size_t i = 0; i < agents_.size(); ++i) agents_[i]->AfterCrowdStep(dt);
}

void NavSystem::Register(NavMeshAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) != agents_.end()) return;
  agents_.push_back(&agent);
  if (!crowd_) return;
  // The agent is already in agents_, so a rebuild joins it along with the others: the 129th agent
  // in a crowd of 128 makes one of 256.
  if (int(agents_.size()) > crowdCapacity_)
    RebuildCrowd(crowdCapacity_ * 2);
  else
    agent.JoinCrowd();
}

void NavSystem::Unregister(NavMeshAgent& agent) {
  auto it = std::find(agents_.begin(), agents_.end(), &agent);
  if (it == agents_.end()) return;
  agent.LeaveCrowd();
  agents_.erase(it);
}

}  // namespace engine
