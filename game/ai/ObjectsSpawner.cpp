/*
 * Tops up a set of local copies on a timer. OnStart and OnUpdate both lead to Spawn, which
 * recounts the list, draws a template and drops a random point of the area to the ground for the
 * copy. timeTemp_ holds the time of the last attempt the limit did not turn away.
 */
#include "game/ai/ObjectsSpawner.h"

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/world/SpawnArea.h"

namespace game {

void ObjectsSpawner::OnStart() {
  if (SpawnOnStart) Spawn();
}

void ObjectsSpawner::OnUpdate() {
  if (engine::Time::timeAsDouble() > timeTemp_ + timeSpawn) Spawn();
}

engine::Vec3 ObjectsSpawner::DetectGround(engine::Vec3 position) const { return DropToGround(position, Offset); }

int ObjectsSpawner::ObjectExistCheck() {
  objectsNumber_ = itemList_.Recount();
  return objectsNumber_;
}

void ObjectsSpawner::Spawn() {
  // Leaves timeTemp_ alone, so an interval that has run out stays run out and OnUpdate tries again
  // each frame.
  if (ObjectExistCheck() >= ObjMax) return;
  double now = engine::Time::timeAsDouble();
  if (Obj.empty()) {
    timeTemp_ = now;
    return;
  }
  const engine::Prefab& obj = Obj[size_t(engine::Random::Range(0, int(Obj.size())))];
  if (obj)
    itemList_.Add(world().assets().Instantiate(obj, DetectGround(SpawnAreaPoint(transform())), engine::math::Identity()));
  // Drawing an empty template makes nothing but still uses up the interval.
  timeTemp_ = now;
}

void ObjectsSpawner::Describe(engine::ClassBuilder<ObjectsSpawner>& c) {
  c.Field("SpawnOnStart", &ObjectsSpawner::SpawnOnStart);
  c.Field("timeSpawn", &ObjectsSpawner::timeSpawn);
  c.Field("Obj", &ObjectsSpawner::Obj);
  c.Field("ObjMax", &ObjectsSpawner::ObjMax);
  c.Field("Offset", &ObjectsSpawner::Offset);
  c.Field("PlaceOnGround", &ObjectsSpawner::PlaceOnGround);
}

VANTOR_COMPONENT(ObjectsSpawner, engine::Component);

}  // namespace game
