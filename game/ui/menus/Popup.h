#pragma once
// Popup: the menus' one-text message box, reached as Vantor::popup().
#include <string>

#include "engine/core/Component.h"

namespace game {

class Popup : public engine::Component {
 public:
  // Shows `text` as plain text: it may come from outside (a match name, the matchmaker's
  // answer), so it is never read as markup.
  void ShowPopup(const std::string& text) { text_ = text; }
  // What the box shows now.
  const std::string& text() const { return text_; }

  static void Describe(engine::ClassBuilder<Popup>& c);

 private:
  std::string text_;
};

}  // namespace game
