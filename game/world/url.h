#pragma once
// url: a screen button's web link. AbrirURL (bound to the button) opens URL in the system
// browser of this device (SystemBrowser: web addresses only).
#include <string>

#include "engine/core/Component.h"

namespace game {

class url : public engine::Component {
 public:
  std::string URL;

  void AbrirURL();
  static void Describe(engine::ClassBuilder<url>& c);
};

}  // namespace game
