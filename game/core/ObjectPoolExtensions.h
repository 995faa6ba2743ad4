#pragma once
// ObjectPoolExtensions: the pool's operations in the form that names the template or the copy
// first, as the sound service calls them. Each forwards to ObjectPool unchanged.
#include "game/core/ObjectPool.h"

namespace game {

struct ObjectPoolExtensions {
  ObjectPoolExtensions() = delete;

  static void CreatePool(const engine::Prefab& prefab) { ObjectPool::CreatePool(prefab); }
  static engine::GameObject* Spawn(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation) {
    return ObjectPool::Spawn(prefab, position, rotation);
  }
  static engine::GameObject* Spawn(const engine::Prefab& prefab, engine::Vec3 position) {
    return ObjectPool::Spawn(prefab, position);
  }
  static engine::GameObject* Spawn(const engine::Prefab& prefab) { return ObjectPool::Spawn(prefab); }
  template <class T>
  static T* Spawn(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation) {
    return ObjectPool::Spawn<T>(prefab, position, rotation);
  }
  static void Recycle(engine::GameObject* instance) { ObjectPool::Recycle(instance); }
  static void Recycle(engine::Component* instance) { ObjectPool::Recycle(instance); }
  static int Count(const engine::Prefab& prefab) { return ObjectPool::Count(prefab); }
};

}  // namespace game
