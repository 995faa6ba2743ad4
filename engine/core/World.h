#pragma once
// World: one device. Its scenes and objects, clock, random source, settings store, log, and the
// systems (physics, navigation, audio, rendering, network) that later plug in.
//
// World::current() is the engine's one global: the device whose callbacks are running. Every
// static facade the game reads (Time, Random, Settings, Log::Info, the game's hub) goes through
// it, which is how a test runs a host and three clients as four worlds in one process: World::Step
// makes its world current for the frame, and World::Scope does the same for code outside a frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneReader.h"
#include "engine/core/Time.h"

namespace engine {

class SettingsStore;
namespace content {
class Assets;
}

struct WorldOptions {
  std::string name;                     // shown in log lines; empty for a lone device
  std::filesystem::path dataFolder;     // settings store and log file; empty: DefaultDataFolder()
  std::filesystem::path assetsFolder;   // empty: DefaultAssetsFolder()
  uint64_t seed = 0x5eed;
  bool echoLogToStderr = true;
  bool logToFile = true;
};

// $XDG_DATA_HOME/vantor, else ~/.local/share/vantor, else ./vantor-data.
std::filesystem::path DefaultDataFolder();
// $VANTOR_ASSETS, else the source tree's assets/ folder.
std::filesystem::path DefaultAssetsFolder();

// An engine service stepped with the frame (physics, network, rendering, ...).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void FrameBegin() {}             // before anything else in the frame
  virtual void PhysicsStep(float /*step*/) {}  // after the components' OnPhysicsStep
  virtual void LateFrame() {}              // after OnLateUpdate, before the GUI pass
  virtual void FrameEnd() {}               // after destruction and scene loads
  virtual void ScreenChanged(int /*width*/, int /*height*/) {}  // Screen::SetSize, in pixels
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* current();
  // Makes a world current for a block of code (tests, set-up), restoring the previous one.
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  // Runs one frame of `frameTime` seconds of real time (scaled and capped into game time).
  void Step(float frameTime);
  // Asks the application to quit after this frame; Shutdown does the quitting.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // OnQuit to every component, then everything is destroyed. Idempotent; the destructor runs it.
  void Shutdown();

  const std::string& name() const { return options_.name; }
  const WorldOptions& options() const { return options_; }
  Clock& clock() { return clock_; }
  RandomSource& random() { return random_; }
  Log& log() { return log_; }
  // The device's settings store, opened on first use; nullptr when its file is unusable (the
  // reason is logged once, and the file is left as it was). Defined in engine/settings.
  SettingsStore* settings();
  // The device's authored content: its scene reader, as engine/content made it. Defined there.
  content::Assets& assets();
  // Who reads scene files for every world made from now on (engine/content installs its Assets).
  static void SetSceneReaderFactory(SceneReaderFactory factory);

  // Counts changes to the objects' poses (Transform stamps each with it): what read a pose after
  // the counter stood at n has not changed while no transform of its chain changed after n.
  uint64_t transformChanges() const { return transformChanges_; }
  uint64_t NoteTransformChange() { return ++transformChanges_; }

  // --- Objects ----------------------------------------------------------------------------
  // A new active root object in the active scene.
  GameObject* CreateObject(std::string name = "GameObject");
  // A new object for a loader: its components' callbacks wait for Awaken.
  GameObject* CreateUnawakened(std::string name, GameObject* parent, Scene* scene);
  // Runs the deferred OnCreate/OnEnable of a loader-built hierarchy.
  void Awaken(GameObject& root);
  // Throws away a loader-built hierarchy that never awoke (a load that failed half-way).
  void Discard(GameObject& root);

  // Destroys an object (with its children) or a component at the end of the frame in which
  // `delay` seconds have passed. Calling it again is harmless; the earliest time wins.
  void Destroy(Object* target, float delay = 0);
  void Destroy(const Ref<GameObject>& target, float delay = 0) { Destroy(target.get(), delay); }
  // Keeps the object's root across scene loads.
  void DontDestroyOnLoad(GameObject& object);

  // --- Lookups ----------------------------------------------------------------------------
  // Active objects only, in creation order.
  template <class T>
  T* FindObjectOfType() const {
    for (Component* c : OfType<T>())
      if (T* found = LiveActive<T>(c)) return found;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> found;
    for (Component* c : OfType<T>())
      if (T* t = LiveActive<T>(c)) found.push_back(t);
    return found;
  }
  // An active object by name, or by a path of names from a root ("Canvas/Panel").
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // Every object, active or not, in creation order (for tools and tests).
  std::vector<GameObject*> AllObjects() const;

  // --- Scenes -----------------------------------------------------------------------------
  // Loads the scene at the end of this frame as the only one: every object not kept across
  // loads is destroyed. A scene that fails to load leaves the current ones in place and logs.
  void LoadScene(std::string name);
  // The same in the background, over the next frames; progress and completion on the handle.
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string name);
  Scene* activeScene() const { return activeScene_; }
  std::string activeSceneName() const;
  std::vector<Scene*> loadedScenes() const;
  // Runs after every scene load, once the new scene's objects are created and enabled.
  int AddSceneLoadedListener(std::function<void(Scene&)> listener);
  void RemoveSceneLoadedListener(int id);
  // The last scene load's failure ("" when it succeeded); cleared by the next load.
  const std::string& lastSceneError() const { return lastSceneError_; }
  // Loads a scene at once, outside a frame (the boot of a program, tests). Answers the error.
  std::string LoadSceneNow(const std::string& name);

  // --- Systems ----------------------------------------------------------------------------
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *system;
    systems_.push_back({std::type_index(typeid(T)), std::move(system)});
    return added;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& [type, system] : systems_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(system.get());
    return nullptr;
  }
  // Runs before each component's OnGui: the GUI starts every component's pass from its defaults
  // (skin, colours, no open group), so one component's settings never reach another's.
  void SetBeforeEachGui(std::function<void()> hook) { beforeEachGui_ = std::move(hook); }

  // --- For components (see Component) -------------------------------------------------------
  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutines(const Component& owner);
  void AddInvoke(Component& owner, std::string name, std::function<void()> fn, float delay, float rate);
  void CancelInvokes(const Component& owner, std::optional<std::string_view> name);
  bool IsInvoking(const Component& owner, std::string_view name) const;

 private:
  friend class GameObject;
  friend class Component;
  friend struct Screen;

  uint64_t transformChanges_ = 0;

  struct RoutineEntry {
    uint64_t id;
    Component* owner;
    std::shared_ptr<detail::Lifetime> ownerLife;
    Routine::Handle handle;
    bool running = false;
    bool stopped = false;
  };
  struct InvokeEntry {
    Component* owner;
    std::shared_ptr<detail::Lifetime> ownerLife;
    std::string name;
    std::function<void()> fn;
    double due;
    float rate;
    bool cancelled = false;
  };
  struct PendingLoad {
    std::string name;
    std::shared_ptr<SceneLoad> handle;  // null for LoadScene
    std::shared_ptr<void> prepared;     // the parsed file, between the frames of a background load
  };

  // The lookups by type keep, for each type asked for, its components in creation order: the ones
  // made since the last lookup are added to it, and a destroyed one drops every list (rebuilt at the
  // next lookup). A frame's lookups (the camera, the listener, the network's manager) so cost a
  // pass over their own type's components, not over every component of the world.
  struct TypeIndex {
    uint64_t removals = ~0ull;  // componentRemovals_ when it was built
    size_t scanned = 0;         // components_ entries looked at
    std::vector<Component*> found;
  };
  template <class T>
  const std::vector<Component*>& OfType() const {
    TypeIndex& index = typeIndex_[std::type_index(typeid(T))];
    if (index.removals != componentRemovals_) {
      index.removals = componentRemovals_;
      index.scanned = 0;
      index.found.clear();
    }
    for (; index.scanned < components_.size(); ++index.scanned)
      if (Component* c = components_[index.scanned]; c && dynamic_cast<T*>(c)) index.found.push_back(c);
    return index.found;
  }

  template <class T>
  static T* LiveActive(Component* c) {
    if (!c || c->destroying_ || !c->owner_->activeInHierarchy_) return nullptr;
    return dynamic_cast<T*>(c);
  }

  // Lifecycle plumbing, called by GameObject and Component.
  void Register(Component& component);
  void RunCreate(Component& component);
  void RunEnable(Component& component);
  void RunDisable(Component& component);
  void QueueStart(Component& component);
  void RunPendingStarts();
  void ObjectDeactivated(GameObject& object);

  void PhysicsPhase(float step);
  template <class Fn>
  void ForEachRunning(uint8_t phase, Fn&& fn);
  void ResumeRoutines(WaitKind kind);
  void Resume(RoutineEntry& entry);
  void RunInvokes();
  void DestroyDue(bool all);
  // Destruction in two steps: Doom runs the callbacks and makes Refs absent; ReleaseDoomed
  // unlinks and frees every doomed object at once (one pass per parent and scene).
  void Doom(GameObject& object);
  void ReleaseDoomed();
  void DestroyComponentNow(Component& component);
  void EndRoutine(RoutineEntry& entry);
  void SupersedePendingLoads();
  static World* WorldOf(Object& target);
  void CompactLists();
  std::shared_ptr<void> PrepareScene(const std::string& name, std::string& error);
  void RunSceneLoads();
  std::string FinishLoad(PendingLoad& load);
  void NotifySceneLoaded(Scene& scene);
  Scene& NewScene(const std::string& name);

  WorldOptions options_;
  Clock clock_;
  RandomSource random_;
  Log log_;
  std::shared_ptr<SettingsStore> settings_;  // shared_ptr: freed here, made where its type is known
  bool settingsTried_ = false;
  std::unique_ptr<SceneReader> assets_;

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  std::vector<Component*> components_;               // creation order; null once destroyed
  uint64_t componentRemovals_ = 0;  // counts the times a component left components_ or it was compacted
  mutable std::unordered_map<std::type_index, TypeIndex> typeIndex_;
  std::vector<uint8_t> phases_;                      // each component's Phase bits, side by side
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Object>> pendingDestroy_;
  std::vector<GameObject*> doomed_;
  std::vector<RoutineEntry> routines_;
  std::vector<InvokeEntry> invokes_;
  uint64_t nextRoutineId_ = 1;
  bool listsDirty_ = false;

  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* activeScene_ = nullptr;
  Scene* keptScene_ = nullptr;  // objects kept across loads
  int nextSceneHandle_ = 1;
  std::vector<PendingLoad> pendingLoads_;
  std::vector<std::shared_ptr<SceneLoad>> supersededLoads_;
  std::vector<std::pair<int, std::function<void(Scene&)>>> sceneListeners_;
  int nextListenerId_ = 1;
  std::string lastSceneError_;

  std::function<void()> beforeEachGui_;  // before systems_: a system's destructor may clear it
  std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;
  int screenWidth_ = 1280, screenHeight_ = 720;  // see Screen
  bool quitRequested_ = false;
  bool shutDown_ = false;
  bool inFrame_ = false;
};

// Game-code forms that act on the current world.
GameObject* CreateObject(std::string name = "GameObject");
void Destroy(Object* target, float delay = 0);
inline void Destroy(const Ref<GameObject>& target, float delay = 0) { Destroy(target.get(), delay); }
void DontDestroyOnLoad(GameObject& object);
GameObject* Find(std::string_view nameOrPath);
GameObject* FindWithTag(std::string_view tag);
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
template <class T>
T* FindObjectOfType() {
  World* world = World::current();
  return world ? world->FindObjectOfType<T>() : nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType() {
  World* world = World::current();
  return world ? world->FindObjectsOfType<T>() : std::vector<T*>{};
}

}  // namespace engine
