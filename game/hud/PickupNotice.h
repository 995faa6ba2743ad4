#pragma once
// PickupNotice: the line the HUD shows when an item arrives in the local player's inventory
// ("Canned Food x1"). The character that took the item sends "ShowPickup" with that text to the
// HUD's object through the hub; the newest item replaces the line, and it hides ShowTime
// seconds after the last one.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace game {

class PickupNotice : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> Notice;  // its object is shown while the line stands
  float ShowTime = 2.5f;

  // The by-name message "ShowPickup". The text is shown as plain text.
  void ShowPickup(const std::string& text);
  // The line shown now, or "" while hidden.
  std::string shown() const;

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<PickupNotice>& c);

 private:
  double hideAt_ = -1;
};

}  // namespace game
