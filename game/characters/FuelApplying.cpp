/*
 * On start, sends its fuel as a message to the closest car component in range, then destroys its
 * own object whether or not one was found. The car class is looked up in the component registry by
 * name, so this code needs no car header.
 */
#include "game/characters/FuelApplying.h"

#include <glm/geometric.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

engine::Component* FuelApplying::NearestCar() const {
  // Cars sit above the characters: they are known by their registered class name.
  const engine::ComponentClass* car = engine::ComponentRegistry::Instance().Find("CarControl");
  if (!car) return nullptr;
  const engine::Vec3 here = transform().position();
  engine::Component* nearest = nullptr;
  // Starting at the radius lets one comparison both limit the range and find the closest: with
  // MinDistance 2, distances 1.5 and then 1.2 select the second.
  float best = MinDistance;
  for (engine::GameObject* object : world().AllObjects()) {
    if (!object->activeInHierarchy()) continue;
    for (engine::Component* component : object->GetComponents<engine::Component>()) {
      const engine::ComponentClass* cls = engine::ComponentRegistry::Instance().Find(std::type_index(typeid(*component)));
      // Classes derived from the car class count too; components of unregistered types are
      // skipped.
      if (!cls || !cls->IsA(*car)) continue;
      const float distance = glm::distance(object->transform().localPosition(), here);
      if (distance < best) {
        best = distance;
        nearest = component;
      }
    }
  }
  return nearest;
}

void FuelApplying::OnStart() {
  if (engine::Component* car = NearestCar()) car->gameObject().SendMessage("ApplyFuel", FuelPlus);
  world().Destroy(&gameObject());
}

void FuelApplying::Describe(engine::ClassBuilder<FuelApplying>& c) {
  c.Field("FuelPlus", &FuelApplying::FuelPlus);
  c.Field("MinDistance", &FuelApplying::MinDistance);
}

VANTOR_COMPONENT(FuelApplying, engine::Component);

}  // namespace game
