#pragma once
// The text markup labels and canvas texts understand:
//   <color=#RRGGBB>..</color>, <color=#RRGGBBAA>..</color>, <color=red>..</color> (named colours,
//   quotes around the value allowed), <b>..</b>, <i>..</i>, <size=N>..</size> (N in 1..500),
//   and <noparse>..</noparse>, whose inside is plain text however it looks.
// Parsing is strict: a tag that is malformed, has a bad value, is never closed or is closed out of
// order is not markup and is drawn as the plain text it is. Nothing here throws.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct RichRun {
  std::string text;
  Color color;
  float size = 0;
  bool bold = false;
  bool italic = false;
  bool operator==(const RichRun&) const = default;
};

// The text split into runs of one style; the base colour's alpha scales every run's alpha.
// Adjacent runs of the same style are merged; empty runs are dropped.
std::vector<RichRun> ParseRichText(std::string_view text, Color baseColor, float baseSize);
// The text as a rich label shows it: the markup removed, unmatched tags kept.
std::string StripRichText(std::string_view text);
// The text wrapped so that a rich label shows it exactly as typed (a player's name in a line
// that has markup of its own): ParseRichText gives one run of it, StripRichText the text itself.
// A text without '<' is returned as it is.
std::string EscapeRichText(std::string_view text);
// "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "lime", "silver", ...), case-insensitive.
std::optional<Color> ParseRichColor(std::string_view value);

}  // namespace engine
