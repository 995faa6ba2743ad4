// The inventory and sticker texts: golden strings, and what malformed texts read as.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "game/items/InventoryText.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::itemtext::ParseInt;

// The limits of int parse and one past the upper limit does not, so an overflow gives nothing
// instead of a wrapped or clamped number. The last cell holds digits that are not ASCII, which are
// refused too. The lowest int is written as a subtraction because 2147483648 is no int literal.
TEST(InventoryTextCells, OnlyWholeDecimalIntegersParse) {
  struct Case {
    const char* cell;
    std::optional<int> value;
  } cases[] = {
      {"0", 0}, {"42", 42}, {"-1", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"", std::nullopt}, {"+5", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt},
      {"5x", std::nullopt}, {"1.5", std::nullopt}, {"1e3", std::nullopt}, {"2147483648", std::nullopt},
      {"-", std::nullopt}, {"0x10", std::nullopt}, {"١٢", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(ParseInt(k.cell), k.value) << "'" << k.cell << "'";
}

TEST(InventoryTextFormat, WritesFourColumnsEachValueFollowedByAComma) {
  using game::itemtext::WriteInventoryText;
  // An empty inventory still writes its three separators. They make four columns, so the text
  // reads back as an empty list and not as one with too few columns.
  EXPECT_EQ(WriteInventoryText({}), "|||");
  EXPECT_EQ(WriteInventoryText({{"XB3", 5, -1, 0}, {"XB7", 1, 30, -1}}), "XB3,XB7,|5,1,|-1,30,|0,-1,");
}

TEST(InventoryTextFormat, StickerTextHasOneValuePerSticker) {
  using game::itemtext::WriteStickerText;
  EXPECT_EQ(WriteStickerText({12, -1, -1}), "12,-1,-1,");
  EXPECT_EQ(WriteStickerText({}), "");
  // The cells x and the empty one are dropped but keep their places, so -1 is at position 3 and 7
  // at position 4. The -1 is a value like the others, and the last cell counts without a comma
  // after it.
  auto values = game::itemtext::ReadStickerText("3,x,,-1,7");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].position, 0u);
  EXPECT_EQ(values[1].position, 3u);
  EXPECT_EQ(values[1].index, -1);
  EXPECT_EQ(values[2].position, 4u);
}

// Each text read into an inventory with SetItemsFromText, and the inventory's text after.
// XB2 Bullets and XB3 Beans stack, XB0 Axe and XB7 Rifle do not.
TEST(InventoryTextReading, MalformedTextsReadAsTheirFallbacks) {
  // Tells a refused text from an empty one: fewer than four columns leave this record in place,
  // while "|||" clears it.
  const std::string kUnchanged = "XB4,|1,|-1,|-1,";  // what the inventory held before
  // Bad cells harm only their own record. A count that reads 0 gives no record, whereas a bad tag
  // or shortcut becomes 0 and the record stays. Empty IDs still use up a position: in ",,XB3," the
  // beans take the third count, 5, not the first 9. Two billion rifles are refused, but the beans
  // after them are still read.
  struct Case {
    const char* what;
    std::string text;
    std::string after;
  } cases[] = {
      {"empty inventory", "|||", "|||"},
      {"worked example", "XB3,XB7,|5,1,|-1,30,|0,-1,", "XB3,XB7,|5,1,|-1,30,|0,-1,"},
      {"two entries of a stackable merge", "XB3,XB3,|2,4,|-1,-1,|0,1,", "XB3,|6,|-1,|0,"},
      {"a non-stackable count becomes records", "XB7,|3,|30,|-1,", "XB7,XB7,XB7,|1,1,1,|30,30,30,|-1,-1,-1,"},
      {"unknown IDs are dropped", "XB3,QQ9,xb3,XB10,|5,1,1,1,|-1,-1,-1,-1,|0,0,0,0,", "XB3,|5,|-1,|0,"},
      {"no text at all", "", kUnchanged},
      {"too few columns", "XB3,|5,|-1,", kUnchanged},
      {"only separators, too few", "||", kUnchanged},
      {"a count that is not a number", "XB3,|abc,|-1,|0,", "|||"},
      {"a count with trailing junk", "XB3,|5x,|-1,|0,", "|||"},
      {"a count with a sign", "XB3,|+5,|-1,|0,", "|||"},
      {"a count with a space", "XB3,| 5,|-1,|0,", "|||"},
      {"a count in exponent form", "XB3,|1e3,|-1,|0,", "|||"},
      {"a count past int", "XB3,|99999999999,|-1,|0,", "|||"},
      {"a negative count", "XB3,|-4,|-1,|0,", "|||"},
      {"bad tag and shortcut read 0", "XB3,|5,|zz,|q,", "XB3,|5,|0,|0,"},
      {"missing cells read 0", "XB3,XB2,|5,|-1,|0,", "XB3,|5,|-1,|0,"},
      {"empty tag cells read 0", "XB3,|5,|,|,", "XB3,|5,|0,|0,"},
      {"empty IDs are skipped, positions kept", ",,XB3,|9,9,5,|1,1,-1,|1,1,0,", "XB3,|5,|-1,|0,"},
      {"columns past the fourth are ignored", "XB3,|5,|-1,|0,|XB2,|7,", "XB3,|5,|-1,|0,"},
      {"no trailing commas", "XB3,XB2|5,6|-1,-1|0,1", "XB3,XB2,|5,6,|-1,-1,|0,1,"},
      {"merged counts saturate", "XB3,XB3,|2147483647,5,|-1,-1,|0,0,", "XB3,|2147483647,|-1,|0,"},
      {"billions of single units are refused", "XB7,XB3,|2000000000,1,|-1,-1,|-1,0,", "XB3,|1,|-1,|0,"},
      {"separators only in the ID column", "|,,,|,,,|,,,", "|||"},
  };
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inventory = items.Survivor();
  for (const Case& k : cases) {
    // The rows share one inventory, so each one starts again from the known record.
    inventory->SetItemsFromText(kUnchanged);
    ASSERT_EQ(inventory->GetItemDataText(), kUnchanged);
    inventory->SetItemsFromText(k.text);
    EXPECT_EQ(inventory->GetItemDataText(), k.after) << k.what << ": " << k.text;
  }
}

// Adding needs only three columns and merges into what is held: 1 water plus 2 makes 3. The tag
// comes from the text, as the axe's 5 does, but the shortcut is -1 even when a fourth column gives
// 7.
TEST(InventoryTextReading, AddingATextKeepsTheListAndGivesNoShortcuts) {
  struct Case {
    const char* what;
    std::string text;
    std::string after;
  } cases[] = {
      {"three columns add", "XB3,XB0,|2,1,|-1,5,", "XB4,XB3,XB0,|1,2,1,|-1,-1,5,|-1,-1,-1,"},
      {"a fourth column is ignored", "XB4,|2,|-1,|7,", "XB4,|3,|-1,|-1,"},
      {"two columns add nothing", "XB3,|2,", "XB4,|1,|-1,|-1,"},
      {"unknown IDs add nothing", "QQ,|2,|-1,", "XB4,|1,|-1,|-1,"},
  };
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inventory = items.Survivor();
  for (const Case& k : cases) {
    inventory->SetItemsFromText("XB4,|1,|-1,|-1,");
    inventory->AddItemFromText(k.text);
    EXPECT_EQ(inventory->GetItemDataText(), k.after) << k.what;
  }
}

TEST(InventoryTextReading, AnEmptyTextClearsTheListAndAddsNothing) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inventory = items.Survivor();
  inventory->SetItemsFromText("XB3,XB7,|5,1,|-1,30,|0,-1,");
  // Makes sure there was something to clear, or the last check would prove nothing.
  EXPECT_EQ(inventory->Items.size(), 2u);
  inventory->SetItemsFromText("|||");
  EXPECT_TRUE(inventory->Items.empty());
}

// Groups thousands with "." and uses "," for decimals, as many players' phones do.
struct GroupingPunct : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  char do_decimal_point() const override { return ','; }
  // One character of value 3, not the digit: groups of three, repeated, so a stream would write
  // 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(InventoryTextReading, NumbersIgnoreTheProcessLocale) {
  // The new locale takes ownership of the facet, so it is not deleted here. The call returns the
  // previous global locale, kept for restoring.
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
  // Copied into a string because a later setlocale call may overwrite the text its pointer refers
  // to.
  std::string savedC = std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed; the C++ locale above groups in any case
  std::string written = game::itemtext::WriteInventoryText({{"XB2", 1234567, -1, 0}});
  // Both are parsed while the grouping locale is active; the second is that locale's own way of
  // writing the number and must still be refused.
  std::optional<int> read = ParseInt("1234567"), grouped = ParseInt("1.234.567");
  // Both locales are put back before the checks, so a failing check cannot leave them changed for
  // other tests.
  std::setlocale(LC_ALL, savedC.c_str());
  std::locale::global(saved);
  EXPECT_EQ(written, "XB2,|1234567,|-1,|0,");
  EXPECT_EQ(read, 1234567);
  EXPECT_EQ(grouped, std::nullopt);
}

}  // namespace
