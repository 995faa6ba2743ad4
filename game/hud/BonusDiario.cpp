/*
 * Polls for an object named "ComboKills" at each update and, on first finding it, logs one index
 * per item.
 */
#include "game/hud/BonusDiario.h"

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

void BonusDiario::OnStart() { world().DontDestroyOnLoad(gameObject()); }

void BonusDiario::OnUpdate() {
  // Ends the search while the object lives. If it is destroyed, the Ref reads as absent and the
  // search resumes, but FimDoFor prevents a second listing.
  if (ComboKills) return;
  ComboKills = engine::Find("ComboKills");
  if (!ComboKills || FimDoFor) return;
  FimDoFor = true;
  for (size_t i = 0; i < Items.size(); ++i) engine::Log::Info(std::to_string(i));
}

void BonusDiario::Describe(engine::ClassBuilder<BonusDiario>& c) {
  c.Field("ComboKills", &BonusDiario::ComboKills);
  c.Field("Items", &BonusDiario::Items);
}

VANTOR_COMPONENT(BonusDiario, engine::Component);

}  // namespace game
