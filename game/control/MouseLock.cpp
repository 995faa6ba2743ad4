#include "game/control/MouseLock.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/core/Vantor.h"

namespace game {

namespace {

// One device's lock: kept per world so a test's host and clients each have their own.
class MouseLockState : public engine::WorldSystem {
 public:
  bool locked = false;
  bool freedByEscape = false;
};

MouseLockState* State(bool create) {
  engine::World* world = engine::World::current();
  if (!world) return nullptr;
  if (auto* state = world->GetSystem<MouseLockState>()) return state;
  return create ? &world->AddSystem<MouseLockState>() : nullptr;
}

void Apply(MouseLockState& state, bool locked) {
  state.locked = locked;
  engine::Input::SetCursorLocked(locked);
}

}  // namespace

bool MouseLock::MouseLocked() {
  MouseLockState* state = State(false);
  return state && state->locked;
}

void MouseLock::SetMouseLocked(bool locked) {
  MouseLockState* state = State(true);
  if (!state) return;
  // An explicit set cancels a pending relock, so a click in a panel opened after Escape leaves the
  // pointer free.
  state->freedByEscape = false;
  Apply(*state, locked);
}

bool MouseLock::HandleDesktopKeys() {
  MouseLockState* state = State(true);
  if (!state) return false;
  // A level with a HUD gives Escape to its in-game menu, which frees the pointer itself: freeing
  // it here too would undo the menu's lock when Escape closes it.
  if (state->locked && !Vantor::Hud() && engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    Apply(*state, false);
    state->freedByEscape = true;
    return false;
  }
  if (!state->locked && state->freedByEscape && engine::Input::GetMouseButtonDown(0)) {
    state->freedByEscape = false;
    Apply(*state, true);
    return true;
  }
  return false;
}

VANTOR_COMPONENT(MouseLock, engine::Component);

}  // namespace game
