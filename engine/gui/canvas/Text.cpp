/*
 * Draws a label's string inside its rectangle and reports the string as a reader sees it, with the
 * rich text tags stripped when they are in use.
 */
#include "engine/gui/canvas/Text.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/RichText.h"

namespace engine::ui {

void Text::Describe(ClassBuilder<Text>& c) {
  c.Field("text", &Text::text);
  c.Field("fontSize", &Text::fontSize);
  c.Field("alignment", &Text::alignment);
  c.Field("richText", &Text::richText);
  c.Field("wordWrap", &Text::wordWrap);
}
VANTOR_COMPONENT(Text, engine::ui::Graphic);

void Text::Paint(Painter2D& painter, const Rect& rect, float unitScale, Color c) {
  // The negated test also turns away a NaN size.
  if (text.empty() || !(fontSize > 0)) return;
  // A number outside the nine anchors is drawn as UpperLeft.
  int anchor = static_cast<int>(alignment);
  TextAnchor shown = anchor >= 0 && anchor <= 8 ? alignment : TextAnchor::UpperLeft;  // authored numbers
  painter.Text(rect, text, fontSize * unitScale, c, shown, richText, wordWrap);
}

std::string Text::shownText() const { return richText ? StripRichText(text) : text; }

}  // namespace engine::ui
