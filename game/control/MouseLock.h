#pragma once
// MouseLock: the device's pointer-lock switch. While MouseLocked is set the local player's look
// input and triggers are read; panels, menus and the death screen clear it while they are open
// and set it again when they close. Setting it also locks (or frees) the input layer's cursor.
//
// On a desktop the player can free the pointer with Escape; a click into the game locks it again,
// but only when it was Escape that freed it (a panel that cleared the flag keeps it cleared). In a
// level with a HUD, Escape is the in-game menu's key instead.
#include "engine/core/Component.h"

namespace game {

class MouseLock : public engine::Component {
 public:
  // The current device's flag; false outside a device.
  static bool MouseLocked();
  static void SetMouseLocked(bool locked);

  // The Escape-and-click handling above, for the local player's controller once per frame.
  // Answers true in the frame in which a click locked the pointer again (that click is not a shot).
  static bool HandleDesktopKeys();
};

}  // namespace game
