/*
 * Decodes UTF-8 and builds one glyph atlas: a base face for all text and, when a font file loads,
 * a larger face for Latin. Shared() runs the constructor once and hands out the font after the
 * atlas is built, so callers on other threads wait for a finished one. Measure walks text with
 * NextCodepoint and sums Advance from the base face; FontFor walks it the same way to choose the
 * face to draw with.
 */
#include "engine/gui/GuiFont.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace engine {

// Needs i < text.size(), since the first byte is read before any check. A bad lead byte, a cut-off
// tail or a wrong continuation byte skips one byte, so decoding picks up again at the next: E4 41
// gives U+FFFD, then 'A'.
char32_t NextCodepoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xfffd;
  }
  if (length == 1) {
    ++i;
    return c;
  }
  // The mask keeps the lead byte's payload bits and each later byte adds six: E7 8E A9 goes 0x7,
  // 0x1ce, 0x73a9.
  char32_t cp = c & (0x7f >> length);
  for (int k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xc0) != 0x80) {
      ++i;
      return 0xfffd;
    }
    cp = (cp << 6) | (next & 0x3f);
  }
  i += length;
  // Overlong forms and surrogates are not characters.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // i is already past the whole sequence here, so the overlong C0 80 yields one U+FFFD, not two.
  if (cp < kMin[length] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0xfffd;
  return cp;
}

const GuiFont& GuiFont::Shared() {
  static const GuiFont* shared = nullptr;
  static std::once_flag once;
  std::call_once(once, [] { shared = new GuiFont(); });  // lives as long as the process
  return *shared;
}

GuiFont::GuiFont() {
  atlas_ = IM_NEW(ImFontAtlas)();
  // Latin (with Latin-1), general punctuation, the CJK symbols, kana and the common simplified
  // Chinese characters: about 4,900 glyphs, built in about 0.1 s; and Latin again, large.
  static ImVector<ImWchar> ranges;
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(atlas_->GetGlyphRangesDefault());
  builder.AddRanges(atlas_->GetGlyphRangesChineseSimplifiedCommon());
  builder.AddRanges(atlas_->GetGlyphRangesJapanese());
  static const ImWchar extra[] = {0x2000, 0x206f, 0x2190, 0x21ff, 0x25a0, 0x25ff, 0xff00, 0xffef, 0};
  builder.AddRanges(extra);
  // The atlas keeps a pointer to these ranges and reads them in Build(), so they are static rather
  // than local.
  builder.BuildRanges(&ranges);

  ImFontConfig config;
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  struct Candidate {
    const char* path;
    int faceIndex;
  };
  // In the collection, face 2 is the simplified Chinese one; every face holds all the glyphs.
  const Candidate candidates[] = {
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
  };
  for (const Candidate& candidate : candidates) {
    std::error_code ec;
    // A missing file is passed over here because AddFontFromFileTTF treats one as a usage error
    // and asserts.
    if (!std::filesystem::is_regular_file(candidate.path, ec)) continue;
    config.FontNo = candidate.faceIndex;
    font_ = atlas_->AddFontFromFileTTF(candidate.path, baseSize_, &config, ranges.Data);
    if (font_) {
      source_ = candidate.path;
      display_ = atlas_->AddFontFromFileTTF(candidate.path, displaySize_, &config, atlas_->GetGlyphRangesDefault());
      break;
    }
  }
  if (!font_) {
    std::fprintf(stderr, "gui: no CJK or DejaVu font found; using the built-in font (Latin only)\n");
    ImFontConfig fallback;
    fallback.SizePixels = baseSize_;
    font_ = atlas_->AddFontDefault(&fallback);
    source_ = "built-in";
  }
  atlas_->Build();
}

ImFont* GuiFont::FontFor(std::string_view utf8, float size) const {
  // With a base size of 32 the large face starts at 48 pixels. The built-in font leaves display_
  // null and stays on the base face.
  if (!display_ || size < baseSize_ * 1.5f) return font_;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = NextCodepoint(utf8, i);
    // One character missing from the large face sends the whole text to the base face, so a string
    // is not drawn in two faces.
    if (c > 0xffff || !display_->FindGlyphNoFallback(static_cast<ImWchar>(c))) return font_;
  }
  return display_;
}

float GuiFont::Advance(char32_t c, float size) const {
  if (c > 0xffff) c = 0xfffd;  // the atlas keeps 16-bit characters
  const ImFontGlyph* glyph = font_->FindGlyph(static_cast<ImWchar>(c));
  return glyph ? glyph->AdvanceX * (size / baseSize_) : 0;
}

glm::vec2 GuiFont::Measure(std::string_view utf8, float size) const {
  // width holds the widest finished line and line the current one. Empty text still counts as one
  // line, and "ab\n" at size 20 is 40 high.
  float width = 0, line = 0;
  int lines = 1;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = NextCodepoint(utf8, i);
    if (c == '\n') {
      width = std::max(width, line);
      line = 0;
      ++lines;
      continue;
    }
    if (c == '\r') continue;
    line += Advance(c, size);
  }
  return {std::max(width, line), lines * size};
}

}  // namespace engine
