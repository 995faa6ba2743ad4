/*
 * Checks the markup parser with tables of inputs against the exact runs or plain text they must
 * give, and checks escaping by sending each escaped text back through the parser and the stripper.
 * Rows use EXPECT, so one bad row does not hide the others.
 */
#include "engine/gui/RichText.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// These channels are exactly 0 or 1, as the parser's division of 0 and 255 by 255 gives, so runs
// can be compared with ==.
const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};
const Color kYellow{1, 1, 0, 1};
// The name for full green is "lime"; "green" in the parser's table is the darker 0x008000.
const Color kLime{0, 1, 0, 1};

TEST(RichText, ParsesValidNestedUnclosedAndBadMarkup) {
  struct Case {
    const char* name;
    const char* text;
    // A run lists text, colour, size, bold, italic; flags left out are false. The size is 14, the
    // base size passed below, unless a size tag changes it. Floats are compared exactly, which is
    // why the alpha row is written as 128 / 255.f, the same division the parser makes.
    std::vector<RichRun> runs;
  } cases[] = {
      {"plain", "hello", {{"hello", kWhite, 14}}},
      {"empty", "", {}},
      {"named colour", "<color=red>a</color>b", {{"a", kRed, 14}, {"b", kWhite, 14}}},
      {"hex colour", "<color=#FFFF00>name : </color>hi", {{"name : ", kYellow, 14}, {"hi", kWhite, 14}}},
      {"hex with alpha", "<color=#ff000080>x</color>", {{"x", {1, 0, 0, 128 / 255.f}, 14}}},
      {"quoted value", "<color=\"lime\">ok</color>", {{"ok", kLime, 14}}},
      {"case of names", "<COLOR=Red>a</Color>", {{"a", kRed, 14}}},
      {"nested", "<b>x<color=red>y<size=30>z</size></color></b>",
       {{"x", kWhite, 14, true}, {"y", kRed, 14, true}, {"z", kRed, 30, true}}},
      {"item row", "Axe <color=lime>x 3</color>", {{"Axe ", kWhite, 14}, {"x 3", kLime, 14}}},
      {"unclosed", "<color=red>abc", {{"<color=red>abc", kWhite, 14}}},
      {"stray close", "a</color>b", {{"a</color>b", kWhite, 14}}},
      {"bad hex", "<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>", kWhite, 14}}},
      {"short hex", "<color=#f00>x</color>", {{"<color=#f00>x</color>", kWhite, 14}}},
      {"unknown name", "<color=blurple>x</color>", {{"<color=blurple>x</color>", kWhite, 14}}},
      {"bad size", "<size=0>x</size><size=9x>y</size>", {{"<size=0>x</size><size=9x>y</size>", kWhite, 14}}},
      {"crossed tags", "<b><color=red>x</b></color>", {{"<b>", kWhite, 14}, {"x</b>", kRed, 14}}},
      {"unknown tag", "<u>x</u> < 3 > 2", {{"<u>x</u> < 3 > 2", kWhite, 14}}},
      {"lone bracket", "<color=red", {{"<color=red", kWhite, 14}}},
      {"bracket inside", "<<b>x</b>", {{"<", kWhite, 14}, {"x", kWhite, 14, true}}},
      {"italic", "<i>x</i>", {{"x", kWhite, 14, false, true}}},
      {"noparse", "<noparse><b>x</b></noparse>y", {{"<b>x</b>y", kWhite, 14}}},
      {"noparse inside colour", "<color=red><noparse></color></noparse></color>", {{"</color>", kRed, 14}}},
      {"unclosed noparse", "<noparse><b>x</b>", {{"<noparse>", kWhite, 14}, {"x", kWhite, 14, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.text, kWhite, 14), c.runs) << c.name;
}

TEST(RichText, BaseAlphaScalesMarkupColours) {
  auto runs = ParseRichText("<color=red>x</color>", {1, 1, 1, 0.5f}, 10);
  // This one must stop the test, because runs[0] is read next.
  ASSERT_EQ(runs.size(), 1u);
  // Red has an alpha of 1 of its own, so the result is 1 * 0.5.
  EXPECT_FLOAT_EQ(runs[0].color.a, 0.5f);
}

TEST(RichText, StripKeepsWhatIsNotMarkup) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {
      {"<color=yellow>Bob : </color>hello", "Bob : hello"},
      {"<color=red>Need 2</color>", "Need 2"},
      {"<color=red>open", "<color=red>open"},
      {"\xff\xfe<b>x</b>", "\xff\xfex"},  // bytes that are not UTF-8 pass through untouched
  };
  for (const Case& c : cases) EXPECT_EQ(StripRichText(c.text), c.plain) << c.text;
}

TEST(RichText, AnEscapedTextShowsAsTypedWhateverItHolds) {
  // The inputs cover text without markup, complete tags, an opener with no end, noparse ends in
  // two spellings, which would break out of a simple wrapping, and brackets that form no tag.
  const char* texts[] = {
      "Ana",
      "",
      "<b>Bo</b>",
      "<color=red>red</color>",
      "<size=500>BIG",
      "</noparse><b>out</b>",
      "</NoParse></noparse>x",
      "<noparse>",
      "a < b > c",
  };
  for (const char* text : texts) {
    std::string escaped = EscapeRichText(text);
    EXPECT_EQ(StripRichText(escaped), text) << escaped;
    // Stripping alone would not notice a tag that took effect without changing the text, so the
    // style is checked too: one run in the base style.
    std::vector<RichRun> runs = ParseRichText(escaped, kWhite, 14);
    // Empty text gives no runs at all, since the parser drops empty pieces, so there is no single
    // run to compare.
    if (*text) {
      EXPECT_EQ(runs, (std::vector<RichRun>{{text, kWhite, 14}})) << escaped;
    }
    // Inside other markup it takes that markup's style and none of its own.
    EXPECT_EQ(StripRichText("<color=red>" + escaped + "</color>!"), std::string(text) + "!") << escaped;
  }
  EXPECT_EQ(EscapeRichText("Ana"), "Ana");
  EXPECT_EQ(EscapeRichText("<b>Bo</b>"), "<noparse><b>Bo</b></noparse>");
  // The inner end tag is split: its '<' closes the first block as text, and "/noparse>" opens the
  // second, so neither half reads as a tag.
  EXPECT_EQ(EscapeRichText("x</noparse>y"), "<noparse>x<</noparse><noparse>/noparse>y</noparse>");
}

}  // namespace
}  // namespace engine
