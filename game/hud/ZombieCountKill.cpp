/*
 * Reports one kill to the combo counter, found by object name at start.
 */
#include "game/hud/ZombieCountKill.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/hud/ComboKills.h"

namespace game {

void ZombieCountKill::OnStart() {
  ComboKills = engine::Find("ComboKills");
  if (!ComboKills) return;
  // The namespace is needed here, because the field ComboKills hides the type.
  if (auto* combo = ComboKills->GetComponent<game::ComboKills>()) combo->Contakills();
}

VANTOR_COMPONENT(ZombieCountKill, engine::Component);

}  // namespace game
