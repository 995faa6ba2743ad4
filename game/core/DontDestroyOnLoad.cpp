/*
 * Hands its object to the engine's DontDestroyOnLoad at start, so protection begins only then.
 */
#include "game/core/DontDestroyOnLoad.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"

namespace game {

void DontDestroyOnLoad::OnStart() { engine::DontDestroyOnLoad(gameObject()); }

VANTOR_COMPONENT(DontDestroyOnLoad, engine::Component);

}  // namespace game
