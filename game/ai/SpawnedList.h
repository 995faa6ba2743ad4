#pragma once
// SpawnedList: what an area spawner has made and still has standing. Each spawner counts it
// against its limit; an entry that is gone (destroyed, picked up, or dead where the spawner says
// so) is forgotten at the recount, so the list never grows past what stands in the world.
#include <functional>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace game {

class SpawnedList {
 public:
  void Add(engine::GameObject* object);
  // Forgets every entry that no longer exists or that `gone` says is gone; answers how many remain.
  int Recount(const std::function<bool(engine::GameObject&)>& gone = {});
  int size() const { return int(objects_.size()); }
  const std::vector<engine::Ref<engine::GameObject>>& objects() const { return objects_; }

  // Network objects are made on the server: true there, and in a game without network.
  static bool ServerHere(const engine::Component& spawner);

 private:
  std::vector<engine::Ref<engine::GameObject>> objects_;
};

}  // namespace game
