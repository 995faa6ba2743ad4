/*
 * Matches components against a class given by its registered name, going through the component
 * registry so that derived classes match too.
 */
#include "game/combat/CombatLookup.h"

#include <typeindex>

#include "engine/content/ComponentRegistry.h"

namespace game::combat {

bool IsOfClass(const engine::Component& component, std::string_view className) {
  auto& registry = engine::ComponentRegistry::Instance();
  const engine::ComponentClass* wanted = registry.Find(className);
  // An unregistered name matches nothing, so ComponentsOfClass answers an empty list.
  if (!wanted) return false;
  const engine::ComponentClass* cls = registry.Find(std::type_index(typeid(component)));
  return cls && cls->IsA(*wanted);
}

std::vector<engine::Component*> ComponentsOfClass(const engine::GameObject& object, std::string_view className) {
  std::vector<engine::Component*> found;
  // Empty slots and components no longer alive are passed over.
  for (const auto& c : object.components())
    if (c && c->alive() && IsOfClass(*c, className)) found.push_back(c.get());
  return found;
}

}  // namespace game::combat
