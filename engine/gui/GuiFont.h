#pragma once
// GuiFont: the one font of the 2D layer, shared by every world of the process. It covers Latin
// and common Chinese and Japanese text (Noto Sans CJK; DejaVu Sans, then Dear ImGui's built-in
// font when that is missing, with one log line). The Dear ImGui atlas is built once, on first
// use, from any thread, so text is measured the same headless as on screen.
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

struct ImFont;
struct ImFontAtlas;

namespace engine {

class GuiFont {
 public:
  static const GuiFont& Shared();

  ImFontAtlas* atlas() const { return atlas_; }
  ImFont* font() const { return font_; }
  // What to draw `utf8` with at `size` pixels: the same face rasterised large for big Latin
  // text (titles would look soft scaled up from the base size), else font(). Measuring always
  // uses font(); both share the face's proportions.
  ImFont* FontFor(std::string_view utf8, float size) const;
  // The size the glyphs were rasterised at; other sizes scale it.
  float baseSize() const { return baseSize_; }
  const std::string& source() const { return source_; }

  // The advance of one character at `size` pixels (a missing character: the fallback glyph's).
  float Advance(char32_t c, float size) const;
  // One line per '\n', each line `size` pixels high.
  glm::vec2 Measure(std::string_view utf8, float size) const;

 private:
  GuiFont();
  ImFontAtlas* atlas_ = nullptr;
  ImFont* font_ = nullptr;
  ImFont* display_ = nullptr;  // Latin only, at displaySize_
  float baseSize_ = 32;
  float displaySize_ = 72;
  std::string source_;
};

// The next character of UTF-8 text at `i`, moving `i` past it; U+FFFD for a broken sequence.
char32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace engine
