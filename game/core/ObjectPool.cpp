/*
 * Static calls find the current world's pool through a slot in that world, then work on its two
 * maps: waiting copies by template, and handed-out copies by address. CreatePool opts a template
 * in; Spawn moves a copy from waiting to handed out, and Recycle moves it back. Templates without
 * a list are simply instantiated, and their copies are destroyed on Recycle.
 */
#include "game/core/ObjectPool.h"

#include "engine/core/World.h"

namespace game {

namespace {
// Where a device keeps its pool between uses.
struct ObjectPoolSlot : engine::WorldSystem {
  engine::Ref<ObjectPool> pool;
};
}  // namespace

ObjectPool* ObjectPool::instance() {
  engine::World* world = engine::World::current();
  if (!world) return nullptr;
  ObjectPoolSlot* slot = world->GetSystem<ObjectPoolSlot>();
  if (!slot) slot = &world->AddSystem<ObjectPoolSlot>();
  // The slot belongs to the world while the pool belongs to a scene, so this reference can be
  // empty again after a scene load, and a new pool is then made.
  if (ObjectPool* pool = slot->pool.get()) return pool;
  engine::GameObject* object = world->CreateObject("_ObjectPool");
  object->transform().SetLocalPosition(engine::Vec3(0));
  ObjectPool* pool = object->AddComponent<ObjectPool>();
  slot->pool = pool;
  return pool;
}

void ObjectPool::CreatePool(const engine::Prefab& prefab) {
  if (!prefab) return;
  // An existing list is kept with its waiting copies, so repeated calls are harmless.
  if (ObjectPool* pool = instance()) pool->pooled_.try_emplace(prefab.asset());
}

engine::GameObject* ObjectPool::Spawn(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation) {
  if (!prefab) return nullptr;
  ObjectPool* pool = instance();
  return pool ? pool->SpawnCopy(prefab, position, rotation) : nullptr;
}

engine::GameObject* ObjectPool::Spawn(const engine::Prefab& prefab, engine::Vec3 position) {
  return Spawn(prefab, position, engine::math::Identity());
}

engine::GameObject* ObjectPool::Spawn(const engine::Prefab& prefab) {
  return Spawn(prefab, engine::Vec3(0), engine::math::Identity());
}

engine::GameObject* ObjectPool::SpawnCopy(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation) {
  const std::string& templateName = prefab.asset()->root.name;
  auto list = pooled_.find(prefab.asset());
  if (list == pooled_.end()) {
    engine::GameObject* copy = engine::Instantiate(prefab, position, rotation);
    if (copy) copy->SetName(templateName);
    return copy;
  }
  engine::GameObject* copy = nullptr;
  auto& waiting = list->second;
  // With a destroyed copy, A and B waiting, the dead entry is dropped, A is taken and B stays.
  while (!waiting.empty() && !copy) {
    copy = waiting.front().get();
    waiting.erase(waiting.begin());
  }
  if (copy) {
    // Detached first, so that the local pose set next is also the world pose.
    copy->SetParent(nullptr, false);
    copy->transform().SetLocalPosition(position);
    copy->transform().SetLocalRotation(rotation);
    copy->SetActive(true);
  } else {
    copy = engine::Instantiate(prefab, position, rotation);
    if (!copy) return nullptr;
    copy->SetName(templateName);
  }
  // Recorded before the message goes out, so a handler that recycles the copy at once finds its
  // entry.
  Remember(*copy, prefab);
  copy->SendMessage("OnSpawned");
  return copy;
}

void ObjectPool::Remember(engine::GameObject& copy, const engine::Prefab& prefab) {
  std::erase_if(handedOut_, [](const auto& entry) { return !entry.second.copy; });  // destroyed elsewhere
  handedOut_.insert_or_assign(&copy, HandedOut{&copy, prefab});
}

void ObjectPool::Recycle(engine::GameObject* instance) {
  if (!instance) return;
  if (ObjectPool* pool = ObjectPool::instance()) pool->RecycleCopy(*instance);
}

void ObjectPool::Recycle(engine::Component* instance) {
  if (instance) Recycle(&instance->gameObject());
}

void ObjectPool::RecycleCopy(engine::GameObject& instance) {
  auto it = handedOut_.find(&instance);
  // Recycling the same copy twice in a row also ends here, because the first call removed its
  // entry: the object is then destroyed.
  if (it == handedOut_.end() || it->second.copy.get() != &instance) {
    if (it != handedOut_.end()) handedOut_.erase(it);  // a destroyed copy's stale entry
    world().Destroy(&instance);
    return;
  }
  // Copied out because erasing the entry destroys the stored prefab, which is still needed as the
  // list's key.
  engine::Prefab prefab = it->second.prefab;
  handedOut_.erase(it);
  // operator[] makes the list again when Clear dropped it.
  pooled_[prefab.asset()].emplace_back(&instance);
  instance.SetParent(&gameObject());
  instance.SetActive(false);
}

int ObjectPool::Count(const engine::Prefab& prefab) {
  if (!prefab) return 0;
  ObjectPool* pool = instance();
  if (!pool) return 0;
  auto it = pool->pooled_.find(prefab.asset());
  return it == pool->pooled_.end() ? 0 : int(it->second.size());
}

void ObjectPool::Clear() {
  // Only the lists go; waiting copies are not destroyed here. Until a list exists again, Spawn
  // makes copies that are not remembered.
  if (ObjectPool* pool = instance()) pool->pooled_.clear();
}

VANTOR_COMPONENT(ObjectPool, engine::Component);

}  // namespace game
