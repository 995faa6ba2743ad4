#pragma once
// FadeComponent: full-screen fades and the loading picture. Alpha glides toward its target at
// Delay per second (a lerp by Delay × frame time); each GUI pass, while Alpha is above 0.01, BG
// covers the screen in white at that opacity, and while a network game is running and this
// client has not finished loading its scene, LoadingBG covers it too. Both draw only with BG set.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Texture;
}  // namespace engine

namespace game {

class FadeComponent : public engine::Component {
 public:
  std::string BG;         // fade picture (asset name)
  std::string LoadingBG;  // loading picture (asset name)
  float Alpha = 0;
  float Delay = 0.5f;

  void Fade(float start, float end, float delay);
  void Fade(float start, float end) { Fade(start, end, 1); }
  float alphaTarget() const { return alphaTarget_; }
  // A network game is running and this client's scene is not loaded yet.
  static bool ClientLoading();

  void OnStart() override;
  void OnUpdate() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<FadeComponent>& c);

 private:
  float alphaTarget_ = 0;
  std::shared_ptr<engine::Texture> bg_, loading_;
};

}  // namespace game
