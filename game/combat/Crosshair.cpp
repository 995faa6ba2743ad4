/*
 * Loads three pictures at start, then draws the normal or zoomed sight in OnGui with the hit
 * marker over it. Hit only stores the time; drawing compares it with the clock, so nothing has to
 * switch the marker off.
 */
#include "game/combat/Crosshair.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/render/Texture.h"
#include "game/control/FPSController.h"
#include "game/core/GamePicture.h"

namespace game {

namespace {
// Unscaled, centred, each half in whole pixels.
void DrawCentred(const std::shared_ptr<engine::Texture>& image) {
  if (!image) return;
  // Integer halves are taken before the cast: width 1365 with a 33 wide picture gives 682 - 16 =
  // 666.
  float left = float(engine::Screen::width() / 2 - image->width() / 2);
  float top = float(engine::Screen::height() / 2 - image->height() / 2);
  engine::GUI::DrawTexture(engine::Rect{left, top, float(image->width()), float(image->height())}, image);
}
}  // namespace

void Crosshair::OnStart() {
  // A controller already set is kept; if none is found, OnGui stays with the normal sight.
  if (!fpsController) fpsController = gameObject().root().GetComponent<FPSController>();
  normal_ = LoadPicture(world(), CrosshairImg, "Crosshair");
  zoom_ = LoadPicture(world(), CrosshairZoomImg, "Crosshair");
  hit_ = LoadPicture(world(), CrosshairHit, "Crosshair");
}

void Crosshair::Hit() { hitTime_ = engine::Time::timeAsDouble(); }

// A new hit restarts the span: with 0.2, hits at 10.0 and 10.1 show until 10.3.
bool Crosshair::HitShowing() const { return engine::Time::timeAsDouble() < hitTime_ + HitDuration; }

void Crosshair::OnGui() {
  DrawCentred(fpsController && fpsController->zooming ? zoom_ : normal_);
  if (HitShowing()) DrawCentred(hit_);
}

void Crosshair::Describe(engine::ClassBuilder<Crosshair>& c) {
  c.Field("fpsController", &Crosshair::fpsController);
  c.Field("CrosshairImg", &Crosshair::CrosshairImg);
  c.Field("CrosshairZoomImg", &Crosshair::CrosshairZoomImg);
  c.Field("CrosshairHit", &Crosshair::CrosshairHit);
  c.Field("HitDuration", &Crosshair::HitDuration);
}

VANTOR_COMPONENT(Crosshair, engine::Component);

}  // namespace game
