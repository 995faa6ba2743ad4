// World: the frame loop, object lifetimes, routines, invocations and scene loads.
//
// Sections: current world · construction · the frame · lifecycle plumbing · destruction ·
// routines and invocations · scenes · lookups · facades.
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace engine {

// --- current world ----------------------------------------------------------------------------

namespace {
// Thread-local so a worker thread (navmesh building, say) never sees the main thread's device.
thread_local World* gCurrent = nullptr;
}  // namespace

World* World::current() { return gCurrent; }

// Scopes nest: each one remembers the world that was current before it and puts it back, so they
// have to end in the reverse order of their creation.
World::Scope::Scope(World& world) : previous_(gCurrent) { gCurrent = &world; }
World::Scope::~Scope() { gCurrent = previous_; }

std::filesystem::path DefaultDataFolder() {
  // A variable that is set but empty counts as unset, so the search goes on from XDG_DATA_HOME to
  // HOME and then to the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vantor";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "vantor";
  // The error_code overload does not throw; if the working directory cannot be read, the result is
  // the relative path vantor-data.
  std::error_code ec;
  return std::filesystem::current_path(ec) / "vantor-data";
}

std::filesystem::path DefaultAssetsFolder() {
  // The environment variable wins over the folder compiled in, which in turn replaces the assets
  // folder under the working directory.
  if (const char* assets = std::getenv("VANTOR_ASSETS"); assets && *assets) return assets;
#ifdef VANTOR_SOURCE_ASSETS
  return VANTOR_SOURCE_ASSETS;
#else
  std::error_code ec;
  return std::filesystem::current_path(ec) / "assets";
#endif
}

// --- construction -----------------------------------------------------------------------------

namespace {
SceneReaderFactory gSceneReaderFactory = nullptr;  // constant-initialised: set before any world
}  // namespace

void World::SetSceneReaderFactory(SceneReaderFactory factory) { gSceneReaderFactory = factory; }

World::World(WorldOptions options) : options_(std::move(options)), random_(options_.seed) {
  // Both folders are settled first because the log file and the scene reader below are opened with
  // them.
  if (options_.dataFolder.empty()) options_.dataFolder = DefaultDataFolder();
  if (options_.assetsFolder.empty()) options_.assetsFolder = DefaultAssetsFolder();
  log_.SetDeviceName(options_.name);
  log_.SetEchoToStderr(options_.echoLogToStderr);
  if (options_.logToFile) log_.OpenFile(options_.dataFolder / "vantor.log");
  // The factory is read once, here. A world made without one keeps assets_ null, and PrepareScene
  // then reports an error for each scene asked of it.
  if (gSceneReaderFactory) assets_ = gSceneReaderFactory(*this, options_.assetsFolder);
  // Two scenes exist before anything is loaded: the kept one, which loads pass over, and an
  // unnamed active one, so CreateObject has a scene to put its roots in. Both are marked loaded by
  // hand because nothing is read for them.
  keptScene_ = &NewScene("DontDestroyOnLoad");
  keptScene_->loaded_ = true;
  activeScene_ = &NewScene("");
  activeScene_->loaded_ = true;
}

World::~World() { Shutdown(); }

// Runs once, whether called early or from the destructor. OnQuit reaches the created components
// while the objects still exist; then the objects go, then leftover routines and invocations, and
// the systems last, newest first.
void World::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  Scope scope(*this);
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->created_ && !c->destroying_) c->OnQuit();
  }
  // An OnDestroy may make new objects; each pass takes what existed when it began, and
  // whatever is still left after a few passes is dropped without callbacks with the world.
  for (int pass = 0; pass < 8 && !objects_.empty(); ++pass) {
    size_t count = objects_.size();
    for (size_t i = 0; i < count && i < objects_.size(); ++i) {
      // Only roots are picked, since Doom takes the whole subtree. Objects already freed in this
      // pass are null here until CompactLists closes the gaps.
      GameObject* o = objects_[i].get();
      if (o && !o->parent_) Doom(*o);
    }
    ReleaseDoomed();
    CompactLists();
  }
  // A coroutine handle does not free its frame when it goes away, so frames still suspended are
  // destroyed by hand.
  for (RoutineEntry& e : routines_)
    if (e.handle) e.handle.destroy();
  routines_.clear();
  invokes_.clear();
  pendingDestroy_.clear();
  while (!systems_.empty()) systems_.pop_back();
}

// --- the frame --------------------------------------------------------------------------------

void World::Step(float frameTime) {
  Scope scope(*this);
  inFrame_ = true;
  // Written as a negation so that NaN also becomes 0; a NaN added to the clocks would never leave
  // them.
  if (!(frameTime >= 0)) frameTime = 0;
  clock_.frameCount++;
  clock_.unscaledDeltaTime = frameTime;
  clock_.unscaledTime += frameTime;
  // The cap applies to game time only: a 0.5 s stall at scale 1 gives a deltaTime of 1/3 s, while
  // unscaledTime advances by the full 0.5.
  clock_.deltaTime = std::min(frameTime, clock_.maximumDeltaTime) * clock_.timeScale;
  clock_.time += clock_.deltaTime;

  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FrameBegin();  // a handler may add a system

  const double step = clock_.fixedDeltaTime;
  // Runs as many fixed steps as the game clock has room for. With a step of 0.02, a first frame of
  // 0.05 s runs two and leaves about 0.01 for later frames. The 1e-9 absorbs rounding in the sums,
  // and a step of 0 or less must not enter the loop, which would never end.
  while (step > 0 && clock_.fixedTime + step <= clock_.time + 1e-9) {
    clock_.fixedTime += step;
    PhysicsPhase(float(step));
  }

  // Starts are flushed again before each phase, because ForEachRunning skips components that have
  // not started. One enabled during OnUpdate can thus still take part in this frame's late update.
  RunPendingStarts();
  ForEachRunning(kUpdatePhase, [](Component& c) { c.OnUpdate(); });
  RunInvokes();
  ResumeRoutines(WaitKind::NextFrame);

  RunPendingStarts();
  ForEachRunning(kLateUpdatePhase, [](Component& c) { c.OnLateUpdate(); });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->LateFrame();

  RunPendingStarts();
  ForEachRunning(kGuiPhase, [this](Component& c) {
    if (beforeEachGui_) beforeEachGui_();
    c.OnGui();
  });

  ResumeRoutines(WaitKind::FrameEnd);
  // Destroy only queues, so an object destroyed in OnUpdate still gets its late update, GUI and
  // frame-end routines before it goes here.
  DestroyDue(false);
  inFrame_ = false;
  RunSceneLoads();
  // Compacting renumbers the slots, so it waits until the phase loops, which walk the lists by
  // index, are over.
  CompactLists();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FrameEnd();
}

void World::PhysicsPhase(float step) {
  clock_.inPhysicsStep = true;
  RunPendingStarts();
  ForEachRunning(kPhysicsPhase, [](Component& c) { c.OnPhysicsStep(); });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->PhysicsStep(step);
  // Counted before the routines resume: ResumeRoutines wants physicsSteps to be greater than the
  // step a routine was suspended in, so one that began waiting in this step's OnPhysicsStep
  // continues in the same step.
  clock_.physicsSteps++;
  ResumeRoutines(WaitKind::PhysicsStep);
  clock_.inPhysicsStep = false;
}

template <class Fn>
void World::ForEachRunning(uint8_t phase, Fn&& fn) {
  // By index: components created during the pass are appended and, not yet started, skipped.
  // The phase bytes sit side by side, so a component without this callback is never touched.
  for (size_t i = 0; i < components_.size(); ++i) {
    if (!(phases_[i] & phase)) continue;
    Component* c = components_[i];
    // Tested for each component just before its call, because an earlier callback in the same pass
    // may have disabled, deactivated or destroyed it.
    if (!c || !c->started_ || c->destroying_ || !c->enabled_ || !c->owner_->activeInHierarchy_) continue;
    fn(*c);
  }
}

// --- lifecycle plumbing -----------------------------------------------------------------------

void World::Register(Component& component) {
  // The slot indexes components_ and phases_ alike, so the two must grow together and keep the
  // same order.
  component.slot_ = components_.size();
  components_.push_back(&component);
  phases_.push_back(component.phases_);
}

// The flag is set before OnCreate, so a nested call returns at once. Afterwards the state is read
// anew, since OnCreate may have disabled or destroyed its own component, and OnEnable must not
// follow then.
void World::RunCreate(Component& c) {
  if (c.created_ || c.destroying_) return;
  c.created_ = true;
  c.OnCreate();
  if (c.enabled_ && !c.destroying_ && c.owner_->activeInHierarchy_) RunEnable(c);
}

// enabledCalled_ pairs the callbacks: OnEnable cannot run twice without an OnDisable between, and
// RunDisable does nothing for a component that was never enabled. OnStart is only queued here and
// runs before the next phase.
void World::RunEnable(Component& c) {
  if (c.enabledCalled_ || !c.created_ || c.destroying_ || c.owner_->destroying_ || !c.owner_->activeInHierarchy_) return;
  c.enabledCalled_ = true;
  c.OnEnable();
  if (!c.started_) QueueStart(c);
}

void World::RunDisable(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.OnDisable();
}

void World::QueueStart(Component& c) {
  // A component enabled, disabled and enabled again before the queue is flushed still has a single
  // entry in it.
  if (c.startQueued_ || c.started_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(&c);
}

// An OnStart may enable further components. Swapping the queue out keeps the vector being walked
// from growing, and the outer loop goes on until those newcomers have started too.
void World::RunPendingStarts() {
  while (!startQueue_.empty()) {
    std::vector<Ref<Component>> queue;
    queue.swap(startQueue_);
    for (const Ref<Component>& ref : queue) {
      Component* c = ref.get();
      if (!c || c->started_ || c->destroying_) continue;
      // Cleared before the active check, otherwise QueueStart would turn the component away when
      // it is enabled again.
      c->startQueued_ = false;
      if (!c->isActiveAndEnabled()) continue;  // queued again when it is next enabled
      c->started_ = true;
      c->OnStart();
    }
  }
}

// Deactivation ends routines and cancels invocations for good; activating the object again does
// not bring them back. Only this object's own components are handled, not those of its children.
void World::ObjectDeactivated(GameObject& object) {
  for (const auto& c : object.components_) {
    StopRoutines(*c);
    CancelInvokes(*c, std::nullopt);
  }
}

// The new object is a root of the active scene. objects_ owns it, the returned pointer does not,
// and slot_ is its index there.
GameObject* World::CreateObject(std::string name) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* created = object.get();
  created->scene_ = activeScene_;
  activeScene_->roots_.push_back(created);
  created->slot_ = objects_.size();
  objects_.push_back(std::move(object));
  return created;
}

// Makes an object whose components get no OnCreate yet, so a whole tree can be put together first.
// Awaken then clears the mark and runs the callbacks, while Discard drops the tree without them.
GameObject* World::CreateUnawakened(std::string name, GameObject* parent, Scene* scene) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* created = object.get();
  created->awaitingAwaken_ = true;
  if (parent && parent->destroying_) {
    scene = parent->scene();  // a parent on its way out takes no new children
    parent = nullptr;
  }
  if (parent) {
    created->parent_ = parent;
    // A child is listed by its parent alone; only objects without a parent are entered in a
    // scene's roots_.
    parent->children_.push_back(created);
    created->activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    created->scene_ = scene ? scene : activeScene_;
    created->scene_->roots_.push_back(created);
  }
  created->slot_ = objects_.size();
  objects_.push_back(std::move(object));
  return created;
}

// Runs OnCreate over the tree, parents before children, and skips inactive objects. The components
// are collected as Refs before the first callback, because an OnCreate may destroy or deactivate
// others that are still waiting their turn.
void World::Awaken(GameObject& root) {
  std::vector<GameObject*> order;
  root.VisitPreOrder(true, [&](const GameObject& o) {
    order.push_back(const_cast<GameObject*>(&o));
    return true;
  });
  for (GameObject* o : order) o->awaitingAwaken_ = false;
  std::vector<Ref<Component>> pending;
  for (GameObject* o : order)
    if (o->activeInHierarchy_)
      for (const auto& c : o->components_) pending.emplace_back(c.get());
  for (const Ref<Component>& ref : pending)
    if (Component* c = ref.get(); c && c->owner_->activeInHierarchy_) RunCreate(*c);
}

// Drops a tree that was never awakened. Marking the components as destroying first keeps Doom from
// calling OnDestroy on them; Doom still accepts the objects because awaitingAwaken_ is set.
void World::Discard(GameObject& root) {
  std::vector<GameObject*> order;
  root.VisitPreOrder(true, [&](const GameObject& o) {
    order.push_back(const_cast<GameObject*>(&o));
    return true;
  });
  for (GameObject* o : order) {
    o->destroying_ = true;
    for (const auto& c : o->components_) c->destroying_ = true;
  }
  Doom(root);
  ReleaseDoomed();
}

// --- destruction ------------------------------------------------------------------------------

World* World::WorldOf(Object& target) {
  if (auto* object = dynamic_cast<GameObject*>(&target)) return &object->world_;
  if (auto* component = dynamic_cast<Component*>(&target)) return component->owner_ ? &component->owner_->world_ : nullptr;
  return nullptr;
}

void World::Destroy(Object* target, float delay) {
  if (!target || !target->alive()) return;
  // The request goes to the device the target lives on, whichever is current.
  if (World* owner = WorldOf(*target); owner && owner != this) return owner->Destroy(target, delay);
  // Due times are in game time, so a timeScale below 1 stretches the delay. A negative, infinite
  // or NaN delay counts as 0.
  double due = clock_.time + std::max(0.f, std::isfinite(delay) ? delay : 0.f);
  if (target->destroyQueued_) {
    // The earlier request wins: at time 10, a delay of 5 followed by a delay of 1 leaves the
    // target due at 11.
    target->destroyDue_ = std::min(target->destroyDue_, due);
    return;
  }
  target->destroyQueued_ = true;
  target->destroyDue_ = due;
  pendingDestroy_.emplace_back(target);
}

void World::DestroyDue(bool all) {
  // Destroying may ask for more destruction (an OnDestroy that destroys another object); take
  // whatever is due until nothing is, a bounded number of rounds.
  for (int round = 0; round < 16; ++round) {
    std::vector<Ref<Object>> due;
    // Due entries leave the list before anything is destroyed, so callbacks can queue more without
    // disturbing this pass. Entries whose target is already gone are dropped on the way.
    std::erase_if(pendingDestroy_, [&](const Ref<Object>& ref) {
      Object* target = ref.get();
      if (!target) return true;
      if (all || target->destroyDue_ <= clock_.time + 1e-9) {
        due.push_back(ref);
        return true;
      }
      return false;
    });
    if (due.empty()) return;
    for (const Ref<Object>& ref : due) {
      Object* target = ref.get();
      if (!target) continue;
      target->destroyQueued_ = false;
      if (auto* object = dynamic_cast<GameObject*>(target))
        Doom(*object);
      else if (auto* component = dynamic_cast<Component*>(target))
        DestroyComponentNow(*component);
    }
    ReleaseDoomed();
  }
}

// Takes a subtree out of use without freeing it: the objects stay in memory, listed in doomed_,
// until ReleaseDoomed. Callers can therefore doom several objects in a loop over raw pointers and
// release them together.
void World::Doom(GameObject& object) {
  // A second call on the same object does nothing. An object still awaiting Awaken is let through
  // even when marked, which Discard relies on.
  if (!object.alive() || (object.destroying_ && !object.awaitingAwaken_)) return;
  // The whole subtree, parents before children; descendants already doomed on their own stay out.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    // Pushed in reverse so they pop in order: for children A and B, B goes on the stack first and
    // A is visited first.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      if ((*it)->alive() && (!(*it)->destroying_ || (*it)->awaitingAwaken_)) stack.push_back(*it);
  }
  // The whole subtree is marked before any callback, so RunEnable refuses its components and a
  // nested Doom leaves its objects alone. All OnDisable calls then come before the first
  // OnDestroy.
  for (GameObject* o : subtree) o->destroying_ = true;
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) RunDisable(*o->components_[i]);
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      StopRoutines(c);
      CancelInvokes(c, std::nullopt);
      if (c.created_ && !c.destroying_) c.OnDestroy();
    }
  for (GameObject* o : subtree) {
    for (const auto& c : o->components_) {
      c->destroying_ = true;
      c->lifetime_->alive = false;
      // The slot is nulled, not erased, so loops running over components_ by index keep their
      // place and the other slots stay right.
      if (c->slot_ < components_.size() && components_[c->slot_] == c.get()) components_[c->slot_] = nullptr;
      ++componentRemovals_;
    }
    o->lifetime_->alive = false;
    doomed_.push_back(o);
  }
}

// Unlinks the doomed objects from whatever survives them, then frees them. An object whose parent
// goes too needs no unlinking, as that parent's list disappears with it.
void World::ReleaseDoomed() {
  if (doomed_.empty()) return;
  std::vector<GameObject*> doomed;
  doomed.swap(doomed_);
  std::unordered_set<GameObject*> gone(doomed.begin(), doomed.end());
  // One pass per parent and per scene, however many of their children go at once.
  std::unordered_set<GameObject*> parents;
  std::unordered_set<Scene*> scenes;
  for (GameObject* o : doomed) {
    if (o->parent_ && !gone.count(o->parent_))
      parents.insert(o->parent_);
    else if (!o->parent_ && o->scene_)
      scenes.insert(o->scene_);
  }
  for (GameObject* parent : parents) std::erase_if(parent->children_, [&](GameObject* c) { return gone.count(c) > 0; });
  for (Scene* scene : scenes) std::erase_if(scene->roots_, [&](GameObject* r) { return gone.count(r) > 0; });
  // This frees the object and leaves a null in objects_ until CompactLists closes the gap, so
  // loops over that list must test for null.
  for (GameObject* o : doomed)
    if (o->slot_ < objects_.size() && objects_[o->slot_].get() == o) objects_[o->slot_].reset();
  listsDirty_ = true;
}

// Removes one component while its object stays. The order matches Doom: OnDisable, routines and
// invocations, then OnDestroy, and only after that does its lifetime end.
void World::DestroyComponentNow(Component& c) {
  if (c.destroying_ || !c.alive()) return;
  c.destroying_ = true;  // from here on nothing enables it again
  RunDisable(c);
  StopRoutines(c);
  CancelInvokes(c, std::nullopt);
  if (c.created_) c.OnDestroy();
  c.lifetime_->alive = false;
  if (c.slot_ < components_.size() && components_[c.slot_] == &c) components_[c.slot_] = nullptr;
  ++componentRemovals_;
  auto& owned = c.owner_->components_;
  // The owner's smart pointer goes with this erase, so c must not be used after it.
  owned.erase(std::remove_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == &c; }), owned.end());
  listsDirty_ = true;
}

// Drops ended routines and finished invocations on each call, but rebuilds the object and
// component lists only when something was removed. It moves entries, so nothing may be walking
// these lists by index meanwhile.
void World::CompactLists() {
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                  routines_.end());
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [](const InvokeEntry& e) { return e.cancelled || !e.ownerLife->alive; }),
                 invokes_.end());
  if (!listsDirty_) return;
  listsDirty_ = false;
  components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
  ++componentRemovals_;
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  phases_.resize(components_.size());
  // Slots and phase bytes are rewritten together, which restores the shared index that
  // ForEachRunning depends on.
  for (size_t i = 0; i < components_.size(); ++i) {
    components_[i]->slot_ = i;
    phases_[i] = components_[i]->phases_;
  }
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
}

// Moves the whole tree, even when given a child, since only the root belongs to a scene.
// FinishLoad passes over the kept scene, and so the tree outlives a load.
void World::DontDestroyOnLoad(GameObject& object) {
  GameObject& root = object.root();
  if (root.scene_ == keptScene_ || !root.scene_) return;
  auto& roots = root.scene_->roots_;
  roots.erase(std::remove(roots.begin(), roots.end(), &root), roots.end());
  root.scene_ = keptScene_;
  keptScene_->roots_.push_back(&root);
}

// --- routines and invocations -----------------------------------------------------------------

namespace detail {
double RoutineNow() { return World::current() ? World::current()->clock().time : 0; }
int64_t RoutineFrame() { return World::current() ? World::current()->clock().frameCount : 0; }
int64_t RoutinePhysicsSteps() { return World::current() ? World::current()->clock().physicsSteps : 0; }
}  // namespace detail

// Takes over the coroutine and runs it at once up to its first wait, before returning. The id
// stays good while entries move, and stopping a routine that has already ended finds nothing to
// stop.
RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  if (owner.destroying_ || !owner.alive() || !owner.owner_->activeInHierarchy_) {
    log_.WriteError("A routine cannot start on " + owner.name() + ": the object is inactive or destroyed");
    // Release handed the frame over, so a refused routine has to be destroyed here.
    handle.destroy();
    return {};
  }
  uint64_t id = nextRoutineId_++;
  routines_.push_back({id, &owner, owner.lifetime(), handle});
  owner.routineCount_++;
  Scope scope(*this);
  Resume(routines_.back());
  return {id};
}

void World::Resume(RoutineEntry& entry) {
  // The entry may move while the routine runs (it can start routines); find it again by id.
  uint64_t id = entry.id;
  // The entry may be gone from this address once the routine has run, so the handle is copied and
  // the entry is not read after the resume.
  Routine::Handle handle = entry.handle;
  entry.running = true;
  handle.resume();
  for (RoutineEntry& e : routines_)
    if (e.id == id) {
      e.running = false;
      // A routine stopped during its own run could not be destroyed while executing; its frame
      // goes now that it is suspended.
      if (handle.done() || e.stopped) EndRoutine(e);
      return;
    }
}

// Empties the entry but leaves it in place, so indices in a running ResumeRoutines stay valid;
// CompactLists removes it later. The owner is touched only while alive, since the pointer may
// dangle afterwards.
void World::EndRoutine(RoutineEntry& e) {
  if (!e.handle) return;
  e.handle.destroy();
  e.handle = {};
  if (e.ownerLife->alive) e.owner->routineCount_--;
}

// Called at three kinds of points in the frame, with kind naming which one; a routine continues
// only when its own wait belongs to that point.
void World::ResumeRoutines(WaitKind kind) {
  size_t count = routines_.size();  // routines started during this pass wait for the next
  for (size_t i = 0; i < count; ++i) {
    if (!routines_[i].handle || routines_[i].running) continue;
    if (!routines_[i].ownerLife->alive || routines_[i].stopped) {
      EndRoutine(routines_[i]);
      continue;
    }
    Routine::promise_type& p = routines_[i].handle.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::NextFrame:
      case WaitKind::Seconds:
      case WaitKind::Until:
        // A routine suspended in frame 7 is not taken up before frame 8, even though this pass
        // comes after OnUpdate in the same frame.
        if (kind != WaitKind::NextFrame || clock_.frameCount <= p.suspendedFrame) break;
        if (p.wait == WaitKind::NextFrame) ready = true;
        // Measured on the game clock, so the wait does not progress while timeScale is 0.
        if (p.wait == WaitKind::Seconds) ready = clock_.time + 1e-9 >= p.wakeTime;
        if (p.wait == WaitKind::Until) {
          // The condition is game code: it may start or stop routines, so look again after it.
          routines_[i].running = true;
          std::function<bool()> condition = p.until;
          ready = !condition || condition();
          routines_[i].running = false;
          if (routines_[i].stopped || !routines_[i].ownerLife->alive) {
            EndRoutine(routines_[i]);
            continue;
          }
        }
        break;
      case WaitKind::FrameEnd:
        // There is no frame test here: a routine that starts waiting during OnUpdate continues at
        // the end of that same frame.
        ready = kind == WaitKind::FrameEnd;
        break;
      case WaitKind::PhysicsStep:
        ready = kind == WaitKind::PhysicsStep && clock_.physicsSteps > p.suspendedStep;
        break;
      case WaitKind::None:
        ready = kind == WaitKind::NextFrame && clock_.frameCount > p.suspendedFrame;
        break;
    }
    if (!ready || !routines_[i].owner->owner_->activeInHierarchy_) continue;
    Resume(routines_[i]);
  }
}

void World::StopRoutine(RoutineHandle handle) {
  for (RoutineEntry& e : routines_)
    if (e.id == handle.id && e.handle) {
      if (e.running)
        e.stopped = true;  // the routine is stopping itself: end it when it next waits
      else
        EndRoutine(e);
    }
}

void World::StopRoutines(const Component& owner) {
  if (owner.routineCount_ == 0) return;  // most components never start one
  // The lifetime test rules out entries of a dead component whose address has been taken by a new
  // one.
  for (RoutineEntry& e : routines_)
    if (e.owner == &owner && e.handle && e.ownerLife->alive) {
      if (e.running)
        e.stopped = true;
      else
        EndRoutine(e);
    }
}

// A request with no function, or on an inactive or dying owner, is ignored without a message. A
// rate above 0 repeats; any other rate runs once.
void World::AddInvoke(Component& owner, std::string name, std::function<void()> fn, float delay, float rate) {
  if (!fn || owner.destroying_ || !owner.owner_->activeInHierarchy_) return;
  invokes_.push_back({&owner, owner.lifetime(), std::move(name), std::move(fn),
                      clock_.time + std::max(0.f, std::isfinite(delay) ? delay : 0.f), rate});
  owner.invokeCount_++;
}

// Without a name, all of the owner's invocations are cancelled. Entries are only marked, because
// RunInvokes may be in the middle of the list.
void World::CancelInvokes(const Component& owner, std::optional<std::string_view> name) {
  if (owner.invokeCount_ == 0) return;
  for (InvokeEntry& e : invokes_)
    if (e.owner == &owner && !e.cancelled && (!name || e.name == *name)) {
      e.cancelled = true;
      owner.invokeCount_--;
    }
}

bool World::IsInvoking(const Component& owner, std::string_view name) const {
  for (const InvokeEntry& e : invokes_)
    if (e.owner == &owner && !e.cancelled && e.ownerLife->alive && e.name == name) return true;
  return false;
}

void World::RunInvokes() {
  // Fixed before the loop, so invocations added by a call wait for the next frame even with a
  // delay of 0.
  size_t count = invokes_.size();
  for (size_t i = 0; i < count; ++i) {
    if (invokes_[i].cancelled || !invokes_[i].ownerLife->alive || clock_.time + 1e-9 < invokes_[i].due) continue;
    if (!invokes_[i].owner->owner_->activeInHierarchy_) continue;
    std::function<void()> fn = invokes_[i].fn;  // the call may add invocations and move the list
    if (invokes_[i].rate > 0) {
      invokes_[i].due += invokes_[i].rate;
      // Missed repeats are dropped, not fired in a burst: due at 1.0 with rate 0.5 and the clock
      // at 3.2, the next due time is first 1.5, which is past, and so becomes 3.7.
      if (invokes_[i].due <= clock_.time) invokes_[i].due = clock_.time + invokes_[i].rate;
    } else {
      // Marked before the call, so inside it IsInvoking no longer counts this entry and
      // CancelInvokes cannot lower the count a second time.
      invokes_[i].cancelled = true;
      invokes_[i].owner->invokeCount_--;
    }
    fn();
  }
}

// --- scenes -----------------------------------------------------------------------------------

Scene& World::NewScene(const std::string& name) {
  // Scenes are held by pointer, so references to them survive when scenes_ grows.
  scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++));
  return *scenes_.back();
}

std::string World::activeSceneName() const { return activeScene_ ? activeScene_->name() : std::string(); }

std::vector<Scene*> World::loadedScenes() const {
  std::vector<Scene*> loaded;
  for (const auto& s : scenes_)
    if (s->loaded_ && s.get() != keptScene_) loaded.push_back(s.get());
  return loaded;
}

// Each load replaces every scene, so only the newest request counts; an earlier background
// load waiting in line completes as failed.
void World::SupersedePendingLoads() {
  // Only background loads have a handle. They are completed in RunSceneLoads, so their callbacks
  // do not run inside the call that replaced them.
  for (PendingLoad& load : pendingLoads_)
    if (load.handle) supersededLoads_.push_back(load.handle);
  pendingLoads_.clear();
}

// Only queues the request; the scene changes near the end of a Step, once the frame's callbacks
// are done.
void World::LoadScene(std::string name) {
  SupersedePendingLoads();
  pendingLoads_.push_back({std::move(name), nullptr, nullptr});
}

std::shared_ptr<SceneLoad> World::LoadSceneAsync(std::string name) {
  SupersedePendingLoads();
  auto handle = std::make_shared<SceneLoad>();
  handle->sceneName_ = name;
  pendingLoads_.push_back({std::move(name), handle, nullptr});
  return handle;
}

int World::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
  int id = nextListenerId_++;
  sceneListeners_.emplace_back(id, std::move(listener));
  return id;
}

void World::RemoveSceneLoadedListener(int id) {
  std::erase_if(sceneListeners_, [&](const auto& entry) { return entry.first == id; });
}

std::shared_ptr<void> World::PrepareScene(const std::string& name, std::string& error) {
  if (!assets_) {
    error = "scene " + name + ": this program has no scene reader";
    return nullptr;
  }
  return assets_->PrepareScene(name, error);
}

void World::RunSceneLoads() {
  std::vector<std::shared_ptr<SceneLoad>> superseded;
  superseded.swap(supersededLoads_);
  for (auto& handle : superseded) handle->Complete("superseded by a later scene load");
  // The queue is moved out before any load runs, because loading calls game code that may ask for
  // another scene; such a request lands in the emptied queue.
  std::vector<PendingLoad> loads;
  loads.swap(pendingLoads_);
  std::vector<PendingLoad> later;
  for (PendingLoad& load : loads) {
    if (load.handle && !load.prepared) {
      // First frame of a background load: read and check the file; build on the next frame.
      std::string error;
      load.prepared = PrepareScene(load.name, error);
      if (!load.prepared) {
        lastSceneError_ = error;
        log_.WriteError(error);
        load.handle->Complete(error);
        continue;
      }
      load.handle->progress_ = 0.9f;
      later.push_back(std::move(load));
      continue;
    }
    // A plain load is read and built in this one call. A background load arrives here a frame
    // later with its data already prepared.
    std::string error = FinishLoad(load);
    if (load.handle) load.handle->Complete(error);
  }
  for (PendingLoad& load : later) pendingLoads_.push_back(std::move(load));
}

// Builds the new scene completely before touching the old ones, so a load that fails leaves the
// game where it was. Returns an empty string on success and the error otherwise.
std::string World::FinishLoad(PendingLoad& load) {
  std::string error;
  std::shared_ptr<void> prepared = load.prepared ? load.prepared : PrepareScene(load.name, error);
  if (!prepared) {
    lastSceneError_ = error;
    log_.WriteError(error);
    return error;
  }
  Scene& scene = NewScene(load.name);
  if (!assets_->BuildScene(prepared, scene, error)) {
    std::erase_if(scenes_, [&](const auto& s) { return s.get() == &scene; });
    lastSceneError_ = error;
    log_.WriteError(error);
    return error;
  }
  lastSceneError_.clear();
  // The new scene is built; now the old ones go, and the new one wakes. It is active first, so
  // whatever the old scene's OnDestroy makes lands in the scene that stays.
  Scene* previous = activeScene_;
  activeScene_ = &scene;
  for (const auto& old : scenes_) {
    if (old.get() == keptScene_ || old.get() == &scene || !old->loaded_) continue;
    // Copied because the OnDestroy callbacks run by Doom may change the scene's own list.
    std::vector<GameObject*> roots = old->roots_;
    for (GameObject* root : roots)
      if (root->alive()) Doom(*root);
    old->loaded_ = false;
  }
  ReleaseDoomed();
  (void)previous;
  // The old scenes may go only after ReleaseDoomed, which still edits their root lists.
  std::erase_if(scenes_, [&](const auto& s) { return s.get() != keptScene_ && s.get() != &scene && !s->loaded_; });
  CompactLists();
  scene.loaded_ = true;
  activeScene_ = &scene;
  // A copy again: an OnCreate may add roots to this scene, and those are not part of the tree
  // being awakened.
  std::vector<GameObject*> roots = scene.roots_;
  for (GameObject* root : roots)
    if (root->alive()) Awaken(*root);
  log_.Write("Loaded scene " + scene.name());
  NotifySceneLoaded(scene);
  return {};
}

void World::NotifySceneLoaded(Scene& scene) {
  // Components created by these callbacks lie beyond the count and are not told about this scene.
  size_t count = components_.size();
  for (size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->created_ && !c->destroying_ && c->owner_->activeInHierarchy_) c->OnSceneLoaded(scene);
  }
  // Listeners may add or remove listeners, so a copy is called; one removed during this round can
  // still hear of this scene.
  auto listeners = sceneListeners_;
  for (auto& [id, listener] : listeners) listener(scene);
}

// An empty result means loaded, or merely put off when called inside a frame; a failure of a load
// put off shows up later in lastSceneError_ and the log.
std::string World::LoadSceneNow(const std::string& name) {
  if (inFrame_) {
    // Inside a frame the caller may be one of the objects the load destroys: wait for the end.
    log_.Write("Scene " + name + " will load at the end of this frame");
    LoadScene(name);
    return {};
  }
  Scope scope(*this);
  PendingLoad load{name, nullptr, nullptr};
  return FinishLoad(load);
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  for (GameObject* r : roots_)
    if (r->alive() && !r->destroying()) roots.push_back(r);
  return roots;
}

// A callback added after the load has finished is called right away, so it makes no difference
// whether the caller was too late.
void SceneLoad::OnCompleted(std::function<void(SceneLoad&)> fn) {
  if (done_)
    fn(*this);
  else
    completed_.push_back(std::move(fn));
}

void SceneLoad::Complete(std::string error) {
  error_ = std::move(error);
  progress_ = 1;
  done_ = true;
  // done_ is set and the list emptied first, so OnCompleted called from a callback runs at once
  // and does not alter the list being walked.
  auto callbacks = std::move(completed_);
  for (auto& fn : callbacks) fn(*this);
}

// --- lookups ----------------------------------------------------------------------------------

GameObject* World::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  // "Door" matches an active object at any depth, "/Door" only a root, and "House/Door" starts
  // from a root named House and leaves the rest to that object's own Find.
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& o : objects_)
      if (o && o->activeInHierarchy_ && !o->destroying_ && o->name_ == path) return o.get();
    return nullptr;
  }
  if (slash == 0) {
    std::string_view rest = path.substr(1);
    if (rest.find('/') != std::string_view::npos) return Find(rest);
    for (const auto& o : objects_)  // "/Name": a root of that name
      if (o && !o->parent_ && o->activeInHierarchy_ && !o->destroying_ && o->name_ == rest) return o.get();
    return nullptr;
  }
  std::string_view first = path.substr(0, slash), rest = path.substr(slash + 1);
  // Several roots may share the first name, so a root without the rest of the path does not end
  // the search.
  for (const auto& o : objects_)
    if (o && !o->parent_ && o->activeInHierarchy_ && !o->destroying_ && o->name_ == first)
      if (GameObject* found = o->Find(rest); found && found->activeInHierarchy_) return found;
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o && o->activeInHierarchy_ && !o->destroying_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  for (const auto& o : objects_)
    if (o && o->activeInHierarchy_ && !o->destroying_ && o->tag_ == tag) found.push_back(o.get());
  return found;
}

// Inactive objects are included, unlike in the searches by name and tag.
std::vector<GameObject*> World::AllObjects() const {
  std::vector<GameObject*> all;
  for (const auto& o : objects_)
    if (o && !o->destroying_) all.push_back(o.get());
  return all;
}

// --- facades ----------------------------------------------------------------------------------

GameObject* CreateObject(std::string name) {
  World* world = World::current();
  return world ? world->CreateObject(std::move(name)) : nullptr;
}
void Destroy(Object* target, float delay) {
  // Without a current world the request is dropped. With one, World::Destroy passes it on to the
  // world the target lives in.
  if (World* world = World::current()) world->Destroy(target, delay);
}
// Uses the object's own world, so it also works when no world is current.
void DontDestroyOnLoad(GameObject& object) { object.world().DontDestroyOnLoad(object); }
GameObject* Find(std::string_view nameOrPath) {
  World* world = World::current();
  return world ? world->Find(nameOrPath) : nullptr;
}
GameObject* FindWithTag(std::string_view tag) {
  World* world = World::current();
  return world ? world->FindWithTag(tag) : nullptr;
}
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
  World* world = World::current();
  return world ? world->FindGameObjectsWithTag(tag) : std::vector<GameObject*>{};
}

}  // namespace engine
