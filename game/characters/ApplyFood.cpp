/*
 * Applies a one-shot effect at start: it passes the three amounts to the root character's
 * CharacterLiving, then destroys its own object.
 */
#include "game/characters/ApplyFood.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"

namespace game {

void ApplyFood::OnStart() {
  // Only the root object itself is searched, so a character lower in the hierarchy is not found.
  CharacterSystem* character = gameObject().root().GetComponent<CharacterSystem>();
  CharacterLiving* living = character ? character->gameObject().GetComponent<CharacterLiving>() : nullptr;
  if (character && living) {
    living->Eating(FoodPlus);
    living->Drinking(DrinkPlus);
    living->Healing(HealthPlus);
  }
  world().Destroy(&gameObject());
}

void ApplyFood::Describe(engine::ClassBuilder<ApplyFood>& c) {
  c.Field("FoodPlus", &ApplyFood::FoodPlus);
  c.Field("DrinkPlus", &ApplyFood::DrinkPlus);
  c.Field("HealthPlus", &ApplyFood::HealthPlus);
}

VANTOR_COMPONENT(ApplyFood, engine::Component);

}  // namespace game
