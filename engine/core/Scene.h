#pragma once
// Scenes: the loaded levels and menus of a device, and the handle of a background load.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  const std::string& name() const { return name_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  // The scene's root objects in their creation order (destroyed ones left out).
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class World;
  friend class GameObject;
  std::string name_;
  int handle_;
  bool loaded_ = false;
  std::vector<GameObject*> roots_;
};

// A load in the background: progress goes from 0 to 1, and the completion notice runs once
// after the scene is in place (or the load failed, with `error` saying why).
class SceneLoad {
 public:
  const std::string& sceneName() const { return sceneName_; }
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Runs `fn` when the load completes; at once when it already has.
  void OnCompleted(std::function<void(SceneLoad&)> fn);

 private:
  friend class World;
  void Complete(std::string error);

  std::string sceneName_;
  float progress_ = 0;
  bool done_ = false;
  std::string error_;
  std::vector<std::function<void(SceneLoad&)>> completed_;
};

}  // namespace engine
