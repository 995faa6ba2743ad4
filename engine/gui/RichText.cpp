/*
 * Turns marked-up text into runs of one style in three passes: Tokenize cuts the input into plain
 * stretches and things that read as tags, MatchTags marks the tags that pair up, and ParseRichText
 * walks the tokens with a stack of styles. Stripping is the same parse with the styles dropped, so
 * both agree on what is markup. Tokens are views into the caller's text, which must outlive the
 * call; the runs own copies. EscapeRichText relies on the way Tokenize looks for the first noparse
 * end.
 */
#include "engine/gui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine {
namespace {

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};
// Values are 0xRRGGBB without alpha; ParseRichColor takes the bytes out by shifting and makes a
// named colour opaque.
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},   {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},      {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080},    {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},     {"yellow", 0xffff00},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size test comes first because std::equal reads as many characters of b as a has. The casts
// matter for bytes above 0x7f: std::tolower is undefined for negative values, which a signed char
// would give.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Both ends must be the same quote character. The size test keeps a lone quote from counting as
// both ends.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

enum class TagKind { Color, Bold, Italic, Size };

// One token of the text: plain text, or something that looks like a tag.
struct Token {
  // For a tag this includes the brackets, so a tag that finds no partner can be put back into the
  // text as typed.
  std::string_view source;
  bool isTag = false;
  bool closing = false;
  TagKind kind = TagKind::Bold;
  Color color;
  float size = 0;
  // Set by MatchTags on both ends of a pair; a tag without it is treated as text.
  bool matched = false;
};

// Reads "<...>" at the start of `s` as a tag we know; false for anything else.
bool ReadTag(std::string_view body, Token& token) {
  // body is what sits between '<' and '>'.
  if (!body.empty() && body.front() == '/') {
    // The token is filled before the name is known to be good, so after a false return it may be
    // half written; Tokenize then drops it.
    token.closing = true;
    body.remove_prefix(1);
    if (EqualsNoCase(body, "color")) token.kind = TagKind::Color;
    else if (EqualsNoCase(body, "b")) token.kind = TagKind::Bold;
    else if (EqualsNoCase(body, "i")) token.kind = TagKind::Italic;
    else if (EqualsNoCase(body, "size")) token.kind = TagKind::Size;
    else return false;
    return true;
  }
  if (EqualsNoCase(body, "b")) {
    token.kind = TagKind::Bold;
    return true;
  }
  if (EqualsNoCase(body, "i")) {
    token.kind = TagKind::Italic;
    return true;
  }
  // Only the first '=' splits, and spaces are not trimmed, so "<color = red>" is no tag.
  size_t eq = body.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view name = body.substr(0, eq), value = Unquote(body.substr(eq + 1));
  if (EqualsNoCase(name, "color")) {
    std::optional<Color> color = ParseRichColor(value);
    if (!color) return false;
    token.kind = TagKind::Color;
    token.color = *color;
    return true;
  }
  if (EqualsNoCase(name, "size")) {
    int size = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The end check refuses trailing characters: "9x" reads as 9 but stops before the x. An empty
    // or overflowing number is reported through ec.
    if (ec != std::errc() || end != value.data() + value.size() || size < 1 || size > 500) return false;
    token.kind = TagKind::Size;
    token.size = float(size);
    return true;
  }
  return false;
}

constexpr std::string_view kNoParse = "<noparse>", kNoParseEnd = "</noparse>";

// Where `what` next starts in text at or after `from`, ignoring case; npos when nowhere.
size_t FindNoCase(std::string_view text, std::string_view what, size_t from) {
  // Written as a sum because text.size() - what.size() would wrap round when the text is the
  // shorter one.
  for (size_t at = from; at + what.size() <= text.size(); ++at)
    if (EqualsNoCase(text.substr(at, what.size()), what)) return at;
  return std::string_view::npos;
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  // The text from plainStart up to i is pending and belongs to no token yet. Whatever turns out
  // not to be a tag stays in it, so it comes out joined with the text around it.
  size_t plainStart = 0, i = 0;
  auto flushPlain = [&](size_t end) {
    if (end <= plainStart) return;
    Token plain;
    plain.source = text.substr(plainStart, end - plainStart);
    tokens.push_back(plain);
  };
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    // A closed <noparse> turns everything up to its end into plain text.
    if (EqualsNoCase(text.substr(i, kNoParse.size()), kNoParse)) {
      // The first end found closes the block, so noparse does not nest. With no end, the code
      // below treats "<noparse>" as an unknown tag: it stays text, and tags after it still work.
      size_t end = FindNoCase(text, kNoParseEnd, i + kNoParse.size());
      if (end != std::string_view::npos) {
        flushPlain(i);
        Token plain;
        plain.source = text.substr(i + kNoParse.size(), end - i - kNoParse.size());
        if (!plain.source.empty()) tokens.push_back(plain);
        i = plainStart = end + kNoParseEnd.size();
        continue;
      }
    }
    size_t close = text.find('>', i + 1);
    size_t nextOpen = text.find('<', i + 1);
    // A '<' that meets another '<' before any '>' cannot start a tag. Stepping one character gives
    // the next one its turn: in "<<b>x</b>" the first bracket is text and "<b>" is still read.
    if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
      ++i;
      continue;
    }
    Token tag;
    tag.source = text.substr(i, close + 1 - i);
    if (ReadTag(text.substr(i + 1, close - i - 1), tag)) {
      flushPlain(i);
      tag.isTag = true;
      tokens.push_back(tag);
      plainStart = close + 1;
    }
    // The bracketed piece is skipped even when it is no tag. It holds no further '<', so no tag is
    // missed, and plainStart still lies before it, which keeps it as text.
    i = close + 1;
  }
  flushPlain(text.size());
  return tokens;
}

// Pairs each closing tag with the innermost open tag; a closing tag of another kind than the
// innermost open one is not markup. Open tags left over at the end are not markup either.
void MatchTags(std::vector<Token>& tokens) {
  // Indices of open tags, innermost last. In "<b><color=red>x</b></color>" the "</b>" meets color
  // on top and is passed over without a pop, "</color>" then pairs with color, and "<b>" is left
  // unmatched.
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (!t.isTag) continue;
    if (!t.closing) {
      open.push_back(i);
    } else if (!open.empty() && tokens[open.back()].kind == t.kind) {
      tokens[open.back()].matched = true;
      t.matched = true;
      open.pop_back();
    }
  }
}

}  // namespace

std::optional<Color> ParseRichColor(std::string_view value) {
  if (!value.empty() && value.front() == '#') {
    value.remove_prefix(1);
    if (value.size() != 6 && value.size() != 8) return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour; eight overwrite it, "80" becoming
    // 8 * 16 + 0 = 128.
    int bytes[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < value.size() / 2; ++k) {
      int hi = HexDigit(value[2 * k]), lo = HexDigit(value[2 * k + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes[k] = hi * 16 + lo;
    }
    return Color{bytes[0] / 255.f, bytes[1] / 255.f, bytes[2] / 255.f, bytes[3] / 255.f};
  }
  for (const NamedColor& named : kNamedColors)
    if (EqualsNoCase(value, named.name))
      return Color{((named.rgb >> 16) & 0xff) / 255.f, ((named.rgb >> 8) & 0xff) / 255.f, (named.rgb & 0xff) / 255.f, 1};
  return std::nullopt;
}

std::vector<RichRun> ParseRichText(std::string_view text, Color baseColor, float baseSize) {
  std::vector<Token> tokens = Tokenize(text);
  MatchTags(tokens);

  struct Style {
    Color color;
    float size;
    bool bold, italic;
  };
  // The bottom entry is the base style. It must never be popped, since append reads the top of the
  // stack for every piece.
  std::vector<Style> stack{{baseColor, baseSize, false, false}};
  std::vector<RichRun> runs;
  auto append = [&](std::string_view piece) {
    if (piece.empty()) return;
    const Style& s = stack.back();
    // Neighbouring tokens can share a style, such as a noparse block and the text after it, so
    // "<noparse><b>x</b></noparse>y" gives the single run "<b>x</b>y".
    if (!runs.empty()) {
      RichRun& last = runs.back();
      if (last.color == s.color && last.size == s.size && last.bold == s.bold && last.italic == s.italic) {
        last.text.append(piece);
        return;
      }
    }
    runs.push_back(RichRun{std::string(piece), s.color, s.size, s.bold, s.italic});
  };
  for (const Token& t : tokens) {
    if (!t.isTag || !t.matched) {
      append(t.source);
      continue;
    }
    if (t.closing) {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    // Copying the enclosing style lets a tag change one property and inherit the rest.
    Style next = stack.back();
    switch (t.kind) {
      // Alpha is scaled by the base colour, not by the enclosing tag's, so nested colours do not
      // fade each other. An alpha of 128/255 over a base of 0.5 gives about 0.25.
      case TagKind::Color: next.color = Color{t.color.r, t.color.g, t.color.b, t.color.a * baseColor.a}; break;
      case TagKind::Bold: next.bold = true; break;
      case TagKind::Italic: next.italic = true; break;
      case TagKind::Size: next.size = t.size; break;
    }
    stack.push_back(next);
  }
  return runs;
}

std::string EscapeRichText(std::string_view text) {
  if (text.find('<') == std::string_view::npos) return std::string(text);  // no tag can start
  // A "</noparse>" inside is written as "<" (still inside), a fresh start, then "/noparse>".
  std::string escaped(kNoParse);
  size_t from = 0;
  for (size_t at; (at = FindNoCase(text, kNoParseEnd, from)) != std::string_view::npos; from = at + kNoParseEnd.size()) {
    escaped.append(text.substr(from, at - from));
    // The tail is copied from the text and not from kNoParseEnd, so "</NoParse>" keeps its
    // capitals.
    escaped.append("<").append(kNoParseEnd).append(kNoParse).append(text.substr(at + 1, kNoParseEnd.size() - 1));
  }
  escaped.append(text.substr(from)).append(kNoParseEnd);
  return escaped;
}

std::string StripRichText(std::string_view text) {
  std::string plain;
  // The colour and size given here only fill the parameters; they cannot change the text, because
  // all runs are joined again.
  for (const RichRun& run : ParseRichText(text, Color{1, 1, 1, 1}, 1)) plain += run.text;
  return plain;
}

}  // namespace engine
