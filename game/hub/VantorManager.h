#pragma once
// VantorManager: one per scene that needs the managers. When it is created (with its scene,
// before the scene's first frame) it fills the hub (Vantor) with the single active instance
// of each manager among all loaded scenes, or absent, and copies its GameKeyVersion into it.
// Objects kept across loads (the GameManager, the GameNetwork) are found again every time.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game {

class HubSystem;

class VantorManager : public engine::Component {
 public:
  std::string GameKeyVersion = "first_build";

  // The hub's entries by class name, in the order they are filled.
  static std::vector<std::string> FillOrder();
  // Fills the current device's hub from the loaded scenes.
  void Fill();

  void OnCreate() override;
  static void Describe(engine::ClassBuilder<VantorManager>& c);
};

}  // namespace game
