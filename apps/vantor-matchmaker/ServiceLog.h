#pragma once
// The service's log: one line at a time on stderr, from any thread. Lines never carry
// passwords or host tokens.
#include <string_view>

namespace matchmaker {

void LogLine(std::string_view text);

}  // namespace matchmaker
