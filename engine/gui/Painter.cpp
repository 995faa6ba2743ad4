/*
 * Turns each draw request into a PaintCommand that carries its own copy of the clip rectangle in
 * force, so later pushes and pops don't touch what is already recorded. Text passes through three
 * stages when it is submitted: markup becomes runs, BreakLines turns the runs into lines of
 * glyphs, and Text places the lines by anchor and groups their glyphs into spans. MeasureText
 * shares BreakLines for rich text, so measured and drawn line breaks follow the same code. The
 * clip stack keeps its unclipped bottom entry at all times, because clip() reads the top without a
 * check.
 */
#include "engine/gui/Painter.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/GuiFont.h"
#include "engine/gui/RichText.h"

namespace engine {

Rect Rect::Intersect(const Rect& other) const {
  float left = std::max(x, other.x), top = std::max(y, other.y);
  float right = std::min(xMax(), other.xMax()), bottom = std::min(yMax(), other.yMax());
  // Clamping keeps sizes from going negative when the rectangles don't meet: spans 0..10 and
  // 20..30 give left 20 and right 10, so the width is 0 rather than -10.
  return {left, top, std::max(0.f, right - left), std::max(0.f, bottom - top)};
}

namespace {

// A rectangle computed from a point behind the camera or a division by zero draws nothing.
bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// One codepoint of a run. It refers to the run by index, so the runs must outlive the lines made
// from them.
struct Glyph {
  size_t run;
  size_t begin, end;  // bytes in the run's text
  float advance;
  bool space;
};

struct Line {
  std::vector<Glyph> glyphs;
  float width = 0;
  float height = 0;
};

// Takes a count so that the caller can measure a line without its trailing spaces.
float LineWidth(const std::vector<Glyph>& glyphs, size_t count) {
  float w = 0;
  for (size_t k = 0; k < count; ++k) w += glyphs[k].advance;
  return w;
}

// Breaks the runs into lines: at '\n', and with wrapping at the last space that keeps the line
// inside `wrapWidth` (or between characters when a word alone is wider).
std::vector<Line> BreakLines(const std::vector<RichRun>& runs, float baseSize, float wrapWidth) {
  const GuiFont& font = GuiFont::Shared();
  // Starts with one line, so empty text still yields a line, which finish gives the base height.
  std::vector<Line> lines(1);
  auto finish = [&](Line& line) {
    // Spaces at the end of a wrapped line take no room.
    size_t count = line.glyphs.size();
    while (count > 0 && line.glyphs[count - 1].space) --count;
    line.width = LineWidth(line.glyphs, count);
    // The base size only stands for a line without glyphs. The first glyph replaces it, so a line
    // set wholly at 10 in a base of 20 is 10 high, and otherwise the tallest run decides.
    line.height = baseSize;
    bool any = false;
    for (const Glyph& g : line.glyphs) {
      line.height = any ? std::max(line.height, runs[g.run].size) : runs[g.run].size;
      any = true;
    }
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& text = runs[r].text;
    for (size_t i = 0; i < text.size();) {
      size_t begin = i;
      char32_t c = NextCodepoint(text, i);
      // Skipped before a glyph is made, so "\r\n" breaks once and the '\r' takes no width.
      if (c == '\r') continue;
      if (c == '\n') {
        finish(lines.back());
        lines.emplace_back();
        continue;
      }
      Glyph glyph{r, begin, i, font.Advance(c, runs[r].size), c == ' ' || c == '\t'};
      Line& line = lines.back();
      // A space never starts a new line, it hangs over the edge instead. A glyph on an empty line
      // is accepted whatever its width, so a very narrow rectangle still puts at least one
      // character on each line.
      if (wrapWidth > 0 && !glyph.space && !line.glyphs.empty() &&
          LineWidth(line.glyphs, line.glyphs.size()) + glyph.advance > wrapWidth) {
        // Find the last space; what follows it moves to the next line.
        size_t cut = line.glyphs.size();
        while (cut > 0 && !line.glyphs[cut - 1].space) --cut;
        // Stays empty when the line has no space, which gives the break between characters. For
        // "ab cd" overflowing at 'd', cut is 3, 'c' is carried over and 'd' is added after it.
        std::vector<Glyph> carried;
        if (cut > 0) {
          carried.assign(line.glyphs.begin() + cut, line.glyphs.end());
          line.glyphs.resize(cut);
        }
        finish(line);
        // Growing the vector can move its elements, so `line` is dead from here on and the code
        // goes through lines.back(). That is also why finish runs first.
        lines.emplace_back();
        lines.back().glyphs = std::move(carried);
      }
      lines.back().glyphs.push_back(glyph);
    }
  }
  finish(lines.back());
  return lines;
}

}  // namespace

Painter2D::Painter2D() { clips_.push_back(Unclipped()); }

void Painter2D::Clear() {
  commands_.clear();
  controls_.clear();
  // Also drops clips that were pushed and never popped, so they don't leak into the next frame.
  clips_.assign(1, Unclipped());
}

void Painter2D::Fill(Rect rect, Color color) {
  if (!Finite(rect)) return;
  PaintCommand command;
  command.kind = PaintCommand::Kind::Fill;
  command.rect = rect;
  command.clip = clip();
  command.color = color;
  commands_.push_back(std::move(command));
}

void Painter2D::Image(Rect rect, std::shared_ptr<Texture> texture, Color tint, Rect uv) {
  if (!texture || !Finite(rect) || !Finite(uv)) return;
  PaintCommand command;
  command.kind = PaintCommand::Kind::Image;
  command.rect = rect;
  command.clip = clip();
  command.color = tint;
  command.texture = std::move(texture);
  command.uv = uv;
  commands_.push_back(std::move(command));
}

void Painter2D::Text(Rect rect, std::string_view text, float fontSize, Color color, TextAnchor anchor, bool richText,
                     bool wordWrap) {
  if (!Finite(rect)) return;
  // Written as a negated comparison so that NaN falls back to 14 too.
  if (!(fontSize > 0) || !std::isfinite(fontSize)) fontSize = 14;
  fontSize = std::min(fontSize, 1000.f);
  PaintCommand command;
  command.kind = PaintCommand::Kind::Text;
  command.rect = rect;
  command.clip = clip();
  command.color = color;
  command.text = std::string(text);
  command.fontSize = fontSize;
  command.anchor = anchor;
  command.richText = richText;
  command.wordWrap = wordWrap;

  std::vector<RichRun> runs = richText ? ParseRichText(text, color, fontSize)
                                       : std::vector<RichRun>{RichRun{std::string(text), color, fontSize}};
  for (const RichRun& run : runs) command.plainText += run.text;

  // A width of 0 means no wrapping in BreakLines.
  std::vector<Line> lines = BreakLines(runs, fontSize, wordWrap ? rect.width : 0);
  float blockHeight = 0, blockWidth = 0;
  for (const Line& line : lines) {
    blockHeight += line.height;
    blockWidth = std::max(blockWidth, line.width);
  }
  // Relies on the order of TextAnchor, three columns per row: MiddleRight is 5, so column 2 and
  // row 1.
  const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
  float top = row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - blockHeight) / 2 : rect.yMax() - blockHeight;
  // Rounds to whole pixels, as is done for the left edge of each line below.
  top = std::floor(top + 0.5f);
  float minX = rect.x + rect.width, y = top;
  for (const Line& line : lines) {
    float left = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - line.width) / 2 : rect.xMax() - line.width;
    left = std::floor(left + 0.5f);
    minX = std::min(minX, left);
    float x = left;
    for (size_t k = 0; k < line.glyphs.size();) {
      const Glyph& first = line.glyphs[k];
      const RichRun& run = runs[first.run];
      TextSpan span{"", run.color, run.size, run.bold, run.italic, {x, y + line.height - run.size}, 0};
      size_t end = k;
      // Copies glyph by glyph instead of taking one slice of the run, because a slice would bring
      // back a skipped '\r'.
      while (end < line.glyphs.size() && line.glyphs[end].run == first.run) {
        span.text.append(run.text, line.glyphs[end].begin, line.glyphs[end].end - line.glyphs[end].begin);
        span.width += line.glyphs[end].advance;
        ++end;
      }
      x += span.width;
      if (!span.text.empty()) command.spans.push_back(std::move(span));
      k = end;
    }
    y += line.height;
  }
  // An empty text has no left edge of its own, so its bounds start at the rectangle whatever the
  // anchor. The width leaves out trailing spaces, although the spans still contain them.
  command.bounds = {lines.size() == 1 && lines[0].glyphs.empty() ? rect.x : minX, top, blockWidth, blockHeight};
  commands_.push_back(std::move(command));
}

// A rectangle that isn't finite still pushes an entry, an empty one, so the caller's matching
// PopClip removes the right clip.
void Painter2D::PushClip(Rect rect) { clips_.push_back(Finite(rect) ? clip().Intersect(rect) : Rect{}); }

void Painter2D::PopClip() {
  if (clips_.size() > 1) clips_.pop_back();
}

glm::vec2 Painter2D::MeasureText(std::string_view text, float fontSize, bool richText) const {
  if (!richText) return GuiFont::Shared().Measure(text, fontSize);
  // The colour has no effect on the size, so any will do.
  std::vector<Line> lines = BreakLines(ParseRichText(text, Color{1, 1, 1, 1}, fontSize), fontSize, 0);
  glm::vec2 size{0, 0};
  for (const Line& line : lines) {
    size.x = std::max(size.x, line.width);
    size.y += line.height;
  }
  return size;
}

void Painter2D::AddControl(ControlRecord control) {
  // Overwrites whatever clip the caller put in the record.
  control.clip = clip();
  controls_.push_back(std::move(control));
}

}  // namespace engine
