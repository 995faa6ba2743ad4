#pragma once
// ObjectPool: reusable copies of templates (the sound service's sound groups). Per template it
// keeps a list of inactive copies ready for reuse, and per copy handed out the template it
// came from. The device's one pool is made on first use as a scene object "_ObjectPool" in
// the active scene; it is not kept across scene loads, so pooled copies go with the scene and
// the next use makes a fresh pool.
//
// Every operation is static and acts on the current device's pool; ObjectPoolExtensions offers
// the same ones. A template is an asset (Prefab); the component forms return the copy's first
// component of that class.
#include <map>
#include <memory>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

class ObjectPool : public engine::Component {
 public:
  // Gives the template an empty list unless it has one. Nothing for an empty template.
  static void CreatePool(const engine::Prefab& prefab);

  // A copy of the template at the pose. With a list: reuses the first live copy in it (dead
  // entries before it are dropped), detached from the pool, posed by local values and
  // activated, or makes a new one; either way the copy is remembered with its template and
  // receives "OnSpawned". Without a list: a new copy, not remembered. nullptr for an empty
  // template.
  static engine::GameObject* Spawn(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation);
  static engine::GameObject* Spawn(const engine::Prefab& prefab, engine::Vec3 position);
  static engine::GameObject* Spawn(const engine::Prefab& prefab);
  template <class T>
  static T* Spawn(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation) {
    engine::GameObject* copy = Spawn(prefab, position, rotation);
    return copy ? copy->GetComponent<T>() : nullptr;
  }

  // A remembered copy goes back to its template's list (a list dropped by Clear is made
  // again), is forgotten, parented under the pool and deactivated. Any other object is
  // destroyed.
  static void Recycle(engine::GameObject* instance);
  static void Recycle(engine::Component* instance);

  // Copies waiting in the template's list (0 without a list). Entries whose copies were
  // destroyed count until a Spawn drops them.
  static int Count(const engine::Prefab& prefab);

  // Drops every list; copies handed out stay remembered.
  static void Clear();

  // The current device's pool, made when there is none (or the last one went with its scene).
  // nullptr only when no device is current.
  static ObjectPool* instance();

 private:
  using TemplateKey = std::shared_ptr<const engine::content::TemplateAsset>;
  struct HandedOut {
    engine::Ref<engine::GameObject> copy;
    engine::Prefab prefab;
  };

  engine::GameObject* SpawnCopy(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation);
  void RecycleCopy(engine::GameObject& instance);
  void Remember(engine::GameObject& copy, const engine::Prefab& prefab);

  std::map<TemplateKey, std::vector<engine::Ref<engine::GameObject>>> pooled_;
  // By address; an entry counts only while its Ref still names that live object, so a new
  // object at the address of a destroyed copy is never mistaken for it.
  std::map<const engine::GameObject*, HandedOut> handedOut_;
};

}  // namespace game
