#pragma once
// Crosshair: the sight drawn at the screen centre by the local player's held item, its zoomed
// form while the controller zooms, and the hit marker for HitDuration seconds after the player's
// own hit landed (HitMark calls Hit only for hits the local player dealt).
#include <limits>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Texture;
}

namespace game {

class FPSController;

class Crosshair : public engine::Component {
 public:
  engine::Ref<FPSController> fpsController;  // the root's, found at start
  std::string CrosshairImg;                  // pictures below the assets folder; "" draws none
  std::string CrosshairZoomImg;
  std::string CrosshairHit;
  float HitDuration = 0.2f;

  void Hit();
  // The hit marker is up now.
  bool HitShowing() const;

  void OnStart() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<Crosshair>& c);

 private:
  std::shared_ptr<engine::Texture> normal_, zoom_, hit_;
  // No hit yet: the marker must not show in the first moments of a game.
  double hitTime_ = -std::numeric_limits<double>::infinity();
};

}  // namespace game
