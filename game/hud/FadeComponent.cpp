/*
 * Fade and OnStart set a target, OnUpdate moves Alpha toward it, and OnGui paints the result, with
 * the loading picture drawn last and so on top.
 */
#include "game/hud/FadeComponent.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/Gui.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkSystem.h"
#include "game/core/GamePicture.h"

namespace game {

// Despite its name, Delay is a speed: a larger value fades faster.
void FadeComponent::Fade(float start, float end, float delay) {
  Alpha = start;
  alphaTarget_ = end;
  Delay = delay;
}

bool FadeComponent::ClientLoading() {
  engine::net::NetworkManager* network = engine::net::NetworkManager::singleton();
  if (!network || !network->isNetworkActive()) return false;
  const engine::net::NetworkSystem& system = network->system();
  return system.clientActive() && !system.clientReady();
}

void FadeComponent::OnStart() {
  // Without this the authored Alpha would drift to 0 from the first frame.
  alphaTarget_ = Alpha;
  bg_ = LoadPicture(world(), BG, "Fade");
  loading_ = LoadPicture(world(), LoadingBG, "Loading picture");
}

void FadeComponent::OnUpdate() {
  // With Delay 1 and frames of 0.1 seconds, a fade from 1 to 0 goes 0.9, 0.81 and so on. The clamp
  // keeps a very long frame from overshooting the target.
  const float t = std::clamp(Delay * engine::Time::deltaTime(), 0.f, 1.f);
  Alpha += (alphaTarget_ - Alpha) * t;
}

void FadeComponent::OnGui() {
  if (!bg_) return;
  const engine::Rect screen{0, 0, float(engine::Screen::width()), float(engine::Screen::height())};
  if (Alpha > 0.01f) {
    engine::GUI::color = engine::Color{1, 1, 1, Alpha};
    engine::GUI::DrawTexture(screen, bg_);
    // Restores plain white, or the loading picture would be drawn faded too.
    engine::GUI::color = engine::Color{1, 1, 1, 1};
  }
  if (loading_ && ClientLoading()) engine::GUI::DrawTexture(screen, loading_);
}

void FadeComponent::Describe(engine::ClassBuilder<FadeComponent>& c) {
  c.Field("BG", &FadeComponent::BG);
  c.Field("LoadingBG", &FadeComponent::LoadingBG);
  c.Field("Alpha", &FadeComponent::Alpha);
  c.Field("Delay", &FadeComponent::Delay);
}

VANTOR_COMPONENT(FadeComponent, engine::Component);

}  // namespace game
