#pragma once
// Keeps its object (its root, that is) alive across every later scene load.
#include "engine/core/Component.h"

namespace game {

class DontDestroyOnLoad : public engine::Component {
 public:
  void OnStart() override;
};

}  // namespace game
