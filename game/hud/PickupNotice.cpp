/*
 * Shows a line for a limited time: ShowPickup sets a deadline in hideAt_, and OnUpdate hides the
 * text's object once the clock reaches it.
 */
#include "game/hud/PickupNotice.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gui/canvas/Text.h"

namespace game {

void PickupNotice::ShowPickup(const std::string& text) {
  if (!Notice) return;
  Notice->richText = false;
  Notice->text = text;
  Notice->gameObject().SetActive(true);
  hideAt_ = engine::Time::timeAsDouble() + ShowTime;
}

std::string PickupNotice::shown() const {
  return Notice && Notice->gameObject().activeInHierarchy() ? Notice->text : std::string();
}

void PickupNotice::OnStart() {
  // A deadline already set means a message came before the start, so its line stays up.
  if (Notice && hideAt_ < 0) Notice->gameObject().SetActive(false);
}

void PickupNotice::OnUpdate() {
  if (hideAt_ >= 0 && engine::Time::timeAsDouble() >= hideAt_) {
    // A negative value means no deadline is pending, so each one hides the line once.
    hideAt_ = -1;
    if (Notice) Notice->gameObject().SetActive(false);
  }
}

void PickupNotice::Describe(engine::ClassBuilder<PickupNotice>& c) {
  c.Field("Notice", &PickupNotice::Notice);
  c.Field("ShowTime", &PickupNotice::ShowTime);
  c.Message("ShowPickup", &PickupNotice::ShowPickup);
}

VANTOR_COMPONENT(PickupNotice, engine::Component);

}  // namespace game
