// The bytes of the network messages: golden encodings of every wire form, round trips, and
// every way a read fails (and that a failed reader stays failed). Then NetCodec, the wire
// forms of fields and call arguments.
//
//   Golden bytes        WireBytes.*
//   Round trips         WireRoundTrip.*
//   Failing reads       WireReader.*, WireUtf8.*
//   Field/arg codecs    NetCodec.*
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/net/NetCodec.h"
#include "engine/net/Wire.h"
#include "tests/support/Devices.h"

namespace {

using engine::Quat;
using engine::Vec3;
using engine::net::NetCodec;
using engine::net::NetReader;
using engine::net::NetWriter;
using Bytes = std::vector<uint8_t>;

// Two digits for each byte with single spaces between, so 0xac 0x02 becomes "ac 02". Tests compare
// these strings rather than the vectors so that a failure prints readable bytes.
std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Takes the first list by value and extends that copy, so one prefix can serve many cases
// unchanged.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Comparing the bits is stricter than ==, which holds a NaN unequal to itself and -0 equal to 0.
uint32_t FloatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

// --- golden bytes ---------------------------------------------------------------------------

TEST(WireBytes, EveryFormWritesItsExactBytes) {
  // Pairs one write with the exact bytes it must give. These are a contract between both ends: a
  // change here means that older and newer programs no longer understand each other.
  struct Case {
    const char* what;
    std::function<void(NetWriter&)> write;
    Bytes bytes;
  };
  // Two rows traced: -9900 is 0xffffd954 as 32 bits, whose groups of seven from the low end are
  // 54, 32, 7f, 7f and 0f, and the continuation bit makes them d4 b2 ff ff 0f. The float 1.5 is
  // 0x3fc00000, written low byte first as 00 00 c0 3f.
  const Case cases[] = {
      {"uint 0", [](NetWriter& w) { w.WriteUint(0); }, {0x00}},
      {"uint 127", [](NetWriter& w) { w.WriteUint(127); }, {0x7f}},
      {"uint 128", [](NetWriter& w) { w.WriteUint(128); }, {0x80, 0x01}},
      {"uint 300", [](NetWriter& w) { w.WriteUint(300); }, {0xac, 0x02}},
      {"uint UINT32_MAX", [](NetWriter& w) { w.WriteUint(UINT32_MAX); }, {0xff, 0xff, 0xff, 0xff, 0x0f}},
      {"varint UINT64_MAX", [](NetWriter& w) { w.WriteVarUint(UINT64_MAX); },
       {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
      {"int 0", [](NetWriter& w) { w.WriteInt(0); }, {0x00}},
      {"int 100 (full HP)", [](NetWriter& w) { w.WriteInt(100); }, {0x64}},
      {"int -1 (no spawn point)", [](NetWriter& w) { w.WriteInt(-1); }, {0xff, 0xff, 0xff, 0xff, 0x0f}},
      {"int HP -9900", [](NetWriter& w) { w.WriteInt(-9900); }, {0xd4, 0xb2, 0xff, 0xff, 0x0f}},
      {"int INT32_MIN", [](NetWriter& w) { w.WriteInt(INT32_MIN); }, {0x80, 0x80, 0x80, 0x80, 0x08}},
      {"float 1.5", [](NetWriter& w) { w.WriteFloat(1.5f); }, {0x00, 0x00, 0xc0, 0x3f}},
      {"float -2", [](NetWriter& w) { w.WriteFloat(-2.f); }, {0x00, 0x00, 0x00, 0xc0}},
      {"float 0", [](NetWriter& w) { w.WriteFloat(0.f); }, {0x00, 0x00, 0x00, 0x00}},
      {"bool true", [](NetWriter& w) { w.WriteBool(true); }, {0x01}},
      {"bool false", [](NetWriter& w) { w.WriteBool(false); }, {0x00}},
      {"text empty", [](NetWriter& w) { w.WriteText(""); }, {0x00}},
      {"text Axe", [](NetWriter& w) { w.WriteText("Axe"); }, {0x03, 'A', 'x', 'e'}},
      {"text CJK", [](NetWriter& w) { w.WriteText("\xe6\x9c\xa8\xe6\x96\xa7"); },  // 木斧, a wooden axe
       {0x06, 0xe6, 0x9c, 0xa8, 0xe6, 0x96, 0xa7}},
      {"vec3 (1, -2, 0.5)", [](NetWriter& w) { w.WriteVec3(Vec3(1, -2, 0.5f)); },
       {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x3f}},
      {"quat identity as x y z w", [](NetWriter& w) { w.WriteQuat(Quat(1, 0, 0, 0)); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f}},
      {"block of two bytes",
       [](NetWriter& w) {
         // 300 takes two bytes in the inner writer, so the block is the length 02 followed by ac
         // 02.
         NetWriter inner;
         inner.WriteUint(300);
         w.WriteBlock(inner);
       },
       {0x02, 0xac, 0x02}},
      {"empty block", [](NetWriter& w) { w.WriteBlock(NetWriter()); }, {0x00}},
  };
  for (const Case& c : cases) {
    NetWriter w;
    c.write(w);
    EXPECT_EQ(Hex(w.bytes()), Hex(c.bytes)) << c.what;
  }
}

TEST(WireBytes, ALongTextTakesATwoByteLength) {
  NetWriter w;
  w.WriteText(std::string(200, 'z'));
  // 200 does not fit in seven bits: 200 & 0x7f is 0x48, which becomes 0xc8 with the continuation
  // bit, and 1 is left for the second byte. Two length bytes and 200 letters make 202.
  ASSERT_EQ(w.size(), 202u);
  EXPECT_EQ(w.bytes()[0], 0xc8);
  EXPECT_EQ(w.bytes()[1], 0x01);
  EXPECT_EQ(w.bytes()[2], 'z');
}

TEST(WireBytes, WritesFollowOneAnotherInOrder) {
  NetWriter w;
  w.WriteByte(22);
  w.WriteInt(-1);
  w.WriteBool(true);
  w.WriteText("Axe");
  // In order: 22 is 16, -1 is the five bytes up to 0f, true is 01, and the text is its length 03
  // and three letters. Nothing separates or pads them.
  EXPECT_EQ(Hex(w.bytes()), "16 ff ff ff ff 0f 01 03 41 78 65");
  // Take moves the bytes out of the writer it is called on, so it is called on a copy and the
  // original is left for the comparison.
  NetWriter copy = w;
  EXPECT_EQ(Hex(copy.Take()), Hex(w.bytes())) << "Take hands over the bytes";
  w.Clear();
  EXPECT_EQ(w.size(), 0u);
}

// --- round trips ----------------------------------------------------------------------------

TEST(WireRoundTrip, IntegersReadBackExactly) {
  // Chosen around the points where the encoding grows: 127 takes one byte and 128 two, 16383 two
  // and 16384 three. The value after UINT32_MAX shows that nothing is cut to 32 bits on the way.
  const uint64_t varints[] = {0, 1, 127, 128, 300, 16383, 16384, UINT32_MAX, uint64_t(UINT32_MAX) + 1, UINT64_MAX};
  for (uint64_t v : varints) {
    NetWriter w;
    w.WriteVarUint(v);
    NetReader r(w.bytes());
    EXPECT_EQ(r.ReadVarUint(), v);
    // AtEnd catches a reader that gets the value right but leaves bytes behind, which would shift
    // every later read in a real message.
    EXPECT_TRUE(r.ok() && r.AtEnd()) << v;
  }
  const int32_t ints[] = {0, 1, -1, 100, -9900, INT32_MAX, INT32_MIN};
  for (int32_t v : ints) {
    NetWriter w;
    w.WriteInt(v);
    NetReader r(w.bytes());
    EXPECT_EQ(r.ReadInt(), v);
    EXPECT_TRUE(r.ok() && r.AtEnd()) << v;
  }
  const uint32_t uints[] = {0, 127, 128, 300, UINT32_MAX};
  for (uint32_t v : uints) {
    NetWriter w;
    w.WriteUint(v);
    NetReader r(w.bytes());
    EXPECT_EQ(r.ReadUint(), v);
    EXPECT_TRUE(r.ok() && r.AtEnd()) << v;
  }
}

TEST(WireRoundTrip, FloatsKeepEveryBit) {
  // Negative zero, the smallest denormal, the infinities and NaN are the values that arithmetic or
  // a conversion to text would be likely to change.
  const float floats[] = {0.f,
                          -0.f,
                          1.5f,
                          -2.f,
                          3.1415926f,
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (float v : floats) {
    NetWriter w;
    w.WriteFloat(v);
    NetReader r(w.bytes());
    float back = r.ReadFloat();
    EXPECT_TRUE(r.ok() && r.AtEnd());
    // NaN would fail an ordinary comparison even when it came back intact.
    EXPECT_EQ(FloatBits(back), FloatBits(v)) << v;
  }
}

TEST(WireRoundTrip, AMessageOfEveryFormReadsBackInOrder) {
  NetWriter inner;
  inner.WriteText("Pickaxe");
  NetWriter w;
  w.WriteByte(3);
  w.WriteBool(false);
  w.WriteBool(true);
  w.WriteInt(-9900);
  w.WriteFloat(1.5f);
  w.WriteText("\xe6\x9c\xa8\xe6\x96\xa7");
  w.WriteVec3(Vec3(1, -2, 0.5f));
  // w and x have opposite signs, so a reader that took w from the front of the four floats instead
  // of the end would be caught.
  w.WriteQuat(Quat(0.5f, -0.5f, 0.5f, -0.5f));
  w.WriteUint(2);  // a count
  w.WriteBlock(inner);
  w.WriteUint(7);

  NetReader r(w.bytes());
  EXPECT_EQ(r.ReadByte(), 3);
  EXPECT_FALSE(r.ReadBool());
  EXPECT_TRUE(r.ReadBool());
  EXPECT_EQ(r.ReadInt(), -9900);
  EXPECT_EQ(r.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ReadText(), "\xe6\x9c\xa8\xe6\x96\xa7");
  EXPECT_EQ(r.ReadVec3(), Vec3(1, -2, 0.5f));
  Quat q = r.ReadQuat();
  EXPECT_EQ(q.w, 0.5f);
  EXPECT_EQ(q.x, -0.5f);
  EXPECT_EQ(q.y, 0.5f);
  EXPECT_EQ(q.z, -0.5f);
  // The count passes its check against the bytes left, because ten follow it: the block's length,
  // its eight bytes and the last integer.
  EXPECT_EQ(r.ReadCount(), 2u);
  // The block is a reader of its own over the same bytes, while the outer reader has already moved
  // past them. The two can then be read in either order.
  NetReader block = r.ReadBlock();
  EXPECT_EQ(block.ReadText(), "Pickaxe");
  EXPECT_TRUE(block.ok() && block.AtEnd());
  EXPECT_EQ(r.remaining(), 1u) << "the block's bytes were skipped in the outer reader";
  EXPECT_EQ(r.ReadUint(), 7u);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.AtEnd());
}

TEST(WireRoundTrip, ATextExactlyAtTheCapIsAccepted) {
  NetWriter w;
  // The cap is inclusive: 16384 letters pass here, and one more is refused in the failing reads
  // below.
  w.WriteText(std::string(NetReader::kMaxText, 'a'));
  NetReader r(w.bytes());
  EXPECT_EQ(r.ReadText().size(), NetReader::kMaxText);
  EXPECT_TRUE(r.ok() && r.AtEnd());
}

// --- failing reads --------------------------------------------------------------------------

// One read on its own bytes, and whether it should succeed.
struct ReadCase {
  const char* what;
  Bytes bytes;
  std::function<void(NetReader&)> read;
  bool ok;
};

// Each case gets a fresh reader, since a failure would otherwise carry over to the next. Only the
// ok flag is checked here; the values that failed reads answer have tests of their own.
void CheckReads(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    NetReader r(c.bytes);
    c.read(r);
    EXPECT_EQ(r.ok(), c.ok) << c.what << " [" << Hex(c.bytes) << "]";
  }
}

// These drop the value they read, because the tables judge only whether the read succeeded.
auto Varint = [](NetReader& r) { r.ReadVarUint(); };
auto Uint = [](NetReader& r) { r.ReadUint(); };
auto Int = [](NetReader& r) { r.ReadInt(); };

TEST(WireReader, VarintsFailWhenCutShortOrTooWide) {
  // Nine bytes carry 63 bits, each asking for another byte, so whatever Concat adds as the tenth
  // byte decides the outcome.
  const Bytes ten = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};  // nine bytes of 63 bits
  // The fifth byte of a 32-bit value may hold four bits: 0x0f there gives the largest uint, while
  // 0x10 stands for 1 << 32 and is refused. The padded zero passes because the reader accepts
  // longer forms than needed, unlike the UTF-8 check.
  CheckReads({
      {"nothing at all", {}, Varint, false},
      {"a continuation with nothing after it", {0x80}, Varint, false},
      {"cut after two bytes", {0xff, 0xff}, Varint, false},
      {"64 bits exactly", Concat(ten, {0x01}), Varint, true},
      {"a tenth byte carrying bit 65", Concat(ten, {0x02}), Varint, false},
      {"a tenth byte that continues", Concat(ten, {0x81}), Varint, false},
      {"eleven bytes", Concat(ten, {0x80, 0x00}), Varint, false},
      {"a padded zero is still a value", {0x80, 0x00}, Varint, true},
      {"uint of 32 bits", {0xff, 0xff, 0xff, 0xff, 0x0f}, Uint, true},
      {"uint of 2^32", {0x80, 0x80, 0x80, 0x80, 0x10}, Uint, false},
      {"uint of 2^64-1", Concat(ten, {0x01}), Uint, false},
      {"int of 2^32", {0x80, 0x80, 0x80, 0x80, 0x10}, Int, false},
      {"int cut short", {0xd4, 0xb2, 0xff}, Int, false},
  });
}

TEST(WireReader, FixedSizeFormsFailWhenCutShort) {
  // The first three stop one byte short of 4, 12 and 16. In the vector and the rotation the
  // earlier floats read well and the last one fails, which must fail the whole.
  CheckReads({
      {"float of three bytes", {0x00, 0x00, 0xc0}, [](NetReader& r) { r.ReadFloat(); }, false},
      {"vec3 of eleven bytes", Bytes(11, 0), [](NetReader& r) { r.ReadVec3(); }, false},
      {"quat of fifteen bytes", Bytes(15, 0), [](NetReader& r) { r.ReadQuat(); }, false},
      {"byte of nothing", {}, [](NetReader& r) { r.ReadByte(); }, false},
      {"bool of nothing", {}, [](NetReader& r) { r.ReadBool(); }, false},
  });
}

TEST(WireReader, ABoolIsZeroOrOneAndNothingElse) {
  // The value column matters for the refused bytes too: 2 or 0xff must answer false, not true as a
  // plain conversion to bool would.
  const struct {
    uint8_t byte;
    bool ok;
    bool value;
  } cases[] = {{0, true, false}, {1, true, true}, {2, false, false}, {0x80, false, false}, {0xff, false, false}};
  for (const auto& c : cases) {
    // The reader keeps only a pointer, so the bytes need a variable that lives as long as it does.
    Bytes bytes = {c.byte};
    NetReader r(bytes);
    EXPECT_EQ(r.ReadBool(), c.value) << int(c.byte);
    EXPECT_EQ(r.ok(), c.ok) << int(c.byte);
  }
}

TEST(WireReader, TextsFailBeyondTheDataOrTheCap) {
  auto Text = [](NetReader& r) { r.ReadText(); };
  auto TextOfTwo = [](NetReader& r) { r.ReadText(2); };
  NetWriter atCapPlusOne;
  // The bytes are all there, so nothing but the cap can refuse this text.
  atCapPlusOne.WriteText(std::string(NetReader::kMaxText + 1, 'a'));
  // A length may fail in three ways: it cannot be read, it exceeds the cap, or it exceeds the
  // bytes left. The huge lengths make sure that the comparison comes before any narrowing, since a
  // shortened length could seem to fit.
  CheckReads({
      {"length beyond the data", {0x05, 'A', 'x', 'e'}, Text, false},
      {"length cut short", {0x80}, Text, false},
      {"a huge length", {0xff, 0xff, 0xff, 0xff, 0x0f, 'A'}, Text, false},
      {"a 64-bit length", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 'A'}, Text, false},
      {"one byte over the default cap", atCapPlusOne.bytes(), Text, false},
      {"over a caller's cap", {0x03, 'A', 'x', 'e'}, TextOfTwo, false},
      {"at a caller's cap", {0x02, 'A', 'x'}, TextOfTwo, true},
      {"invalid UTF-8", {0x02, 0xc0, 0xaf}, Text, false},
  });
}

TEST(WireReader, CountsFailAboveTheCapOrAboveWhatIsLeft) {
  auto CountOfThree = [](NetReader& r) { r.ReadCount(3); };
  auto Count = [](NetReader& r) { r.ReadCount(); };
  // The second row has six bytes behind a count of 4, so only the cap of 3 can refuse it; the
  // fourth has too few bytes and is far below its cap. Zero needs no bytes after it, so an empty
  // list at the very end of a message is valid.
  CheckReads({
      {"at the cap", {0x03, 1, 2, 3}, CountOfThree, true},
      {"above the cap with bytes to spare", {0x04, 1, 2, 3, 4, 5, 6}, CountOfThree, false},
      {"as many as the bytes left", {0x04, 1, 2, 3, 4}, Count, true},
      {"more than the bytes left", {0x05, 1, 2, 3, 4}, Count, false},
      {"zero of nothing", {0x00}, Count, true},
      {"a count cut short", {0x81}, Count, false},
  });
  // The default cap on its own: a count of 4097 with enough bytes behind it.
  NetWriter w;
  w.WriteUint(uint32_t(NetReader::kMaxListCount) + 1);
  Bytes bytes = Concat(w.bytes(), Bytes(NetReader::kMaxListCount + 1, 0));
  NetReader r(bytes);
  EXPECT_EQ(r.ReadCount(), 0u);
  EXPECT_FALSE(r.ok());
  w.Clear();
  w.WriteUint(uint32_t(NetReader::kMaxListCount));
  bytes = Concat(w.bytes(), Bytes(NetReader::kMaxListCount, 0));
  // A new reader is needed here: the first has failed for good, and the bytes it pointed at have
  // just been replaced.
  NetReader atCap(bytes);
  EXPECT_EQ(atCap.ReadCount(), NetReader::kMaxListCount);
  EXPECT_TRUE(atCap.ok());
}

TEST(WireReader, ABlockBeyondTheEndFailsBothReaders) {
  // A length of 5 with two bytes left, a length cut short, no length at all, and the largest
  // 32-bit length with nothing behind it.
  const Bytes cases[] = {{0x05, 0x01, 0x02}, {0x80}, {}, {0xff, 0xff, 0xff, 0xff, 0x0f}};
  for (const Bytes& bytes : cases) {
    NetReader r(bytes);
    NetReader block = r.ReadBlock();
    EXPECT_FALSE(r.ok()) << Hex(bytes);
    // The inner reader must fail as well, or a caller that checks only the block would take it for
    // a valid empty one.
    EXPECT_FALSE(block.ok()) << Hex(bytes);
    EXPECT_TRUE(block.AtEnd()) << "an empty block";
    EXPECT_EQ(block.ReadByte(), 0);
  }
  // A block that fits, then a cut-short read inside it fails the block, not the outer reader.
  Bytes bytes = {0x01, 0x80, 0x07};
  NetReader r(bytes);
  NetReader block = r.ReadBlock();
  EXPECT_TRUE(r.ok());
  // The lone 0x80 asks for another byte, and the block has none. Had the read gone on into the
  // outer 0x07, it would have answered 7 << 7 = 896 and left nothing for the outer reader.
  block.ReadVarUint();
  EXPECT_FALSE(block.ok());
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.ReadUint(), 7u) << "the varint did not run past the block into the outer bytes";
}

TEST(WireReader, AFailedReaderStaysFailedAndAnswersZeros) {
  // All of these are valid and follow the bad byte, so each zero answered below comes from the
  // failed state and not from missing data.
  NetWriter w;
  w.WriteUint(300);
  w.WriteInt(-1);
  w.WriteFloat(1.5f);
  w.WriteBool(true);
  w.WriteText("Axe");
  w.WriteVec3(Vec3(1, 2, 3));
  w.WriteQuat(Quat(0.5f, 0.5f, 0.5f, 0.5f));
  w.WriteUint(1);
  NetWriter inner;
  inner.WriteByte(9);
  w.WriteBlock(inner);
  Bytes bytes = Concat({0x02}, w.bytes());  // a bool byte of 2 fails the reader first

  NetReader r(bytes);
  EXPECT_FALSE(r.ReadBool());
  // Stops the test here, because the checks that follow mean nothing on a reader that has not
  // failed.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.ReadUint(), 0u);
  EXPECT_EQ(r.ReadInt(), 0);
  EXPECT_EQ(r.ReadFloat(), 0.f);
  EXPECT_FALSE(r.ReadBool());
  EXPECT_EQ(r.ReadText(), "");
  EXPECT_EQ(r.ReadVec3(), Vec3(0));
  Quat q = r.ReadQuat();
  EXPECT_TRUE(q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0) << "a failed rotation is the identity";
  EXPECT_EQ(r.ReadCount(), 0u);
  NetReader block = r.ReadBlock();
  EXPECT_FALSE(block.ok());
  EXPECT_EQ(block.ReadByte(), 0);
  EXPECT_EQ(r.ReadByte(), 0);
  EXPECT_FALSE(r.ok());
  // Only the bool byte was used up: it is taken before its value is judged, so the position stands
  // at 1.
  EXPECT_EQ(r.remaining(), bytes.size() - 1) << "nothing after the failure was consumed";

  // The same bytes without the bad one in front, which would read as 300 if Fail() had not been
  // called.
  NetReader manual(w.bytes());
  manual.Fail();
  EXPECT_EQ(manual.ReadUint(), 0u) << "Fail() is as final as a bad byte";
  EXPECT_FALSE(manual.ok());
}

TEST(WireReader, APartlyReadVec3OrQuatAnswersItsSafeValue) {
  Bytes eight(8, 0);
  // Makes the first float 0x3f000000, which is 0.5. A reader that handed back what it had so far
  // would answer 0.5 for x instead of a zero vector.
  eight[3] = 0x3f;
  NetReader v(eight);
  EXPECT_EQ(v.ReadVec3(), Vec3(0)) << "not half a vector";
  EXPECT_FALSE(v.ok());
  // Three floats of about 0.75 and no fourth, so a rotation built from the parts would plainly
  // differ from the identity.
  Bytes twelve(12, 0x3f);
  NetReader q(twelve);
  Quat back = q.ReadQuat();
  EXPECT_FALSE(q.ok());
  EXPECT_TRUE(back.w == 1 && back.x == 0 && back.y == 0 && back.z == 0);
}

// --- UTF-8 ----------------------------------------------------------------------------------

TEST(WireUtf8, AcceptsWellFormedTextAndRefusesTheRest) {
  // Some rows worked out: c0 af gives 0x2f, a slash that needs only one byte; ed a0 80 gives
  // 0xd800, the first surrogate; f4 90 80 80 gives 0x110000, one past the last code point. The
  // text with a NUL states its length, as the literal alone would end at the NUL.
  const struct {
    const char* what;
    std::string text;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "Axe", true},
      {"two-byte (e acute)", "\xc3\xa9", true},
      {"three-byte CJK", "\xe6\x9c\xa8\xe6\x96\xa7", true},
      {"four-byte emoji", "\xf0\x9f\xaa\x93", true},
      {"last before the surrogates U+D7FF", "\xed\x9f\xbf", true},
      {"first after the surrogates U+E000", "\xee\x80\x80", true},
      {"U+FFFF", "\xef\xbf\xbf", true},
      {"the last code point U+10FFFF", "\xf4\x8f\xbf\xbf", true},
      {"an embedded NUL", std::string("a\0b", 3), true},
      {"overlong slash in two bytes", "\xc0\xaf", false},
      {"overlong NUL in two bytes", "\xc0\x80", false},
      {"overlong U+7FF in three bytes", "\xe0\x9f\xbf", false},
      {"overlong U+FFFF in four bytes", "\xf0\x8f\xbf\xbf", false},
      {"high surrogate U+D800", "\xed\xa0\x80", false},
      {"low surrogate U+DFFF", "\xed\xbf\xbf", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"a lead byte for above U+10FFFF", "\xf5\x80\x80\x80", false},
      {"a lone continuation", "\x80", false},
      {"a continuation after ASCII", "a\xbf", false},
      {"a sequence cut short", "\xe6\x9c", false},
      {"a sequence cut short at the end", "Axe\xf0\x9f\xaa", false},
      {"a lead byte without its continuation", "\xc3" "a", false},
      {"a five-byte lead", "\xf8\x88\x80\x80\x80", false},
      {"0xff", "\xff", false},
      {"0xfe", "\xfe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::net::IsValidUtf8(c.text), c.valid) << c.what;
    // And the reader applies the same check to every text it reads.
    NetWriter w;
    // The writer does not check its text, so malformed bytes do reach the wire here and the reader
    // has to refuse them.
    w.WriteText(c.text);
    NetReader r(w.bytes());
    std::string back = r.ReadText();
    EXPECT_EQ(r.ok(), c.valid) << c.what;
    // A refused text comes back empty, never in part.
    EXPECT_EQ(back, c.valid ? c.text : std::string()) << c.what;
  }
}

// --- NetCodec -------------------------------------------------------------------------------

template <class T>
Bytes Encode(const T& v) {
  // Goes through the codec rather than a writer method, so it tests which wire form the codec
  // picks for the type.
  NetWriter w;
  NetCodec<T>::Write(w, v);
  return w.bytes();
}

// Reads one T from the bytes; the value and whether the read succeeded and used them all.
template <class T>
std::pair<T, bool> Decode(const Bytes& bytes) {
  NetReader r(bytes);
  // Starts from the type's zero value, so there is something defined to return when the read
  // fails.
  T out{};
  bool ok = NetCodec<T>::Read(r, out);
  // Checked on every decode in these tests: a codec that answered true on a failed reader would
  // let a caller go on with a bad value.
  EXPECT_EQ(ok, r.ok()) << "Read answers what the reader says";
  // Bytes left over count as a failure too, so a codec that reads too little does not pass.
  return {out, ok && r.AtEnd()};
}

// Compares with ==, so a NaN cannot be among the values; the float test above covers it by its
// bits.
template <class T>
void ExpectRoundTrip(const std::vector<T>& values) {
  for (const T& v : values) {
    auto [back, ok] = Decode<T>(Encode(v));
    EXPECT_TRUE(ok);
    EXPECT_EQ(back, v);
  }
}

// The negative value shows that an enum keeps its sign. The two enums have a signed and an
// unsigned underlying type of different widths, so both paths are used.
enum class Stance : int32_t { Prone = -1, Crouch = 0, Stand = 1, Sprint = 7 };
enum class Slot : uint8_t { Hand = 0, Belt = 3 };

TEST(NetCodec, ScalarsRoundTrip) {
  // Each integer type is tried at its own limits, where a codec of the wrong width or sign would
  // first go wrong.
  ExpectRoundTrip<int>({0, 1, -1, 100, -9900, INT32_MAX, INT32_MIN});
  ExpectRoundTrip<uint32_t>({0, 128, 300, UINT32_MAX});
  ExpectRoundTrip<uint64_t>({0, uint64_t(UINT32_MAX) + 1, UINT64_MAX});
  ExpectRoundTrip<int8_t>({0, -1, INT8_MIN, INT8_MAX});
  ExpectRoundTrip<int16_t>({0, -300, INT16_MIN, INT16_MAX});
  ExpectRoundTrip<uint8_t>({0, 200, UINT8_MAX});
  ExpectRoundTrip<uint16_t>({0, 40000, UINT16_MAX});
  ExpectRoundTrip<bool>({false, true});
  ExpectRoundTrip<float>({0.f, -0.5f, 1.5f, 1e30f, -std::numeric_limits<float>::infinity()});
  ExpectRoundTrip<std::string>({"", "Axe", "\xe6\x9c\xa8\xe6\x96\xa7", std::string(1000, 'w')});
  ExpectRoundTrip<Stance>({Stance::Prone, Stance::Crouch, Stance::Stand, Stance::Sprint});
  ExpectRoundTrip<Slot>({Slot::Hand, Slot::Belt});
  ExpectRoundTrip<Vec3>({Vec3(0), Vec3(1, -2, 0.5f), Vec3(-1000.25f, 3, 1e-6f)});
}

TEST(NetCodec, TheCodecsWriteTheWireForms) {
  EXPECT_EQ(Hex(Encode<int>(-9900)), "d4 b2 ff ff 0f");
  EXPECT_EQ(Hex(Encode<int8_t>(-1)), "ff ff ff ff 0f") << "narrow ints travel as 32-bit ones";
  EXPECT_EQ(Hex(Encode<uint16_t>(300)), "ac 02");
  EXPECT_EQ(Hex(Encode<Stance>(Stance::Prone)), "ff ff ff ff 0f") << "an enum travels as its int";
  EXPECT_EQ(Hex(Encode<float>(1.5f)), "00 00 c0 3f");
  EXPECT_EQ(Hex(Encode<bool>(true)), "01");
  EXPECT_EQ(Hex(Encode<std::string>("Axe")), "03 41 78 65");
  // The count 02, then 1 in one byte and -1 in five: items follow one another with no length of
  // their own.
  EXPECT_EQ(Hex(Encode<std::vector<int>>({1, -1})), "02 01 ff ff ff ff 0f");
}

TEST(NetCodec, NarrowIntegersRefuseValuesTheyCannotHold) {
  struct Case {
    const char* what;
    std::function<bool(const Bytes&)> decodes;
    // 64 bits wide so that one column can hold both -9900 and UINT32_MAX.
    int64_t wire;  // what the sender put on the wire, as a 32-bit int or uint
    bool ok;
  };
  // Each hides its type behind the same signature, so that one table can cover all four widths.
  auto I8 = [](const Bytes& b) { return Decode<int8_t>(b).second; };
  auto I16 = [](const Bytes& b) { return Decode<int16_t>(b).second; };
  auto U8 = [](const Bytes& b) { return Decode<uint8_t>(b).second; };
  auto U16 = [](const Bytes& b) { return Decode<uint16_t>(b).second; };
  // The rows come in pairs on either side of a limit, such as 127 and 128. A codec that merely
  // cast the value would turn 128 into -128 and 256 into 0 and report success.
  const Case cases[] = {
      {"int8 127", I8, 127, true},
      {"int8 128", I8, 128, false},
      {"int8 -128", I8, -128, true},
      {"int8 -129", I8, -129, false},
      {"int8 -9900", I8, -9900, false},
      {"int16 32767", I16, 32767, true},
      {"int16 32768", I16, 32768, false},
      {"int16 -32768", I16, -32768, true},
      {"int16 -32769", I16, -32769, false},
      {"uint8 255", U8, 255, true},
      {"uint8 256", U8, 256, false},
      {"uint8 UINT32_MAX", U8, UINT32_MAX, false},
      {"uint16 65535", U16, 65535, true},
      {"uint16 65536", U16, 65536, false},
  };
  for (const Case& c : cases) {
    NetWriter w;
    if (c.wire < 0)
      w.WriteInt(int32_t(c.wire));
    else
      w.WriteUint(uint32_t(c.wire));
    EXPECT_EQ(c.decodes(w.bytes()), c.ok) << c.what;
  }
  // A refused value leaves the reader failed for whatever follows.
  NetWriter w;
  // 300 is a sound 32-bit integer but too large for int8. The 5 after it would read well by
  // itself, so a zero below shows that the refusal carried over.
  w.WriteInt(300);
  w.WriteInt(5);
  NetReader r(w.bytes());
  int8_t small = 0;
  int next = 0;
  EXPECT_FALSE(NetCodec<int8_t>::Read(r, small));
  EXPECT_FALSE(NetCodec<int>::Read(r, next));
  EXPECT_EQ(next, 0);
}

TEST(NetCodec, ScalarReadsFailOnBadBytes) {
  // The second pair of parentheses is needed because the preprocessor would split the macro's
  // argument at the commas inside the braces.
  EXPECT_FALSE((Decode<bool>({0x02}).second));
  EXPECT_FALSE((Decode<float>({0x00, 0x00}).second));
  EXPECT_FALSE((Decode<int>({0x80, 0x80, 0x80, 0x80, 0x10}).second)) << "wider than 32 bits";
  EXPECT_FALSE((Decode<uint32_t>({0xff}).second));
  // Here the sequence stops after two of its three bytes; the next line completes it and is
  // refused for the code point it gives.
  EXPECT_FALSE((Decode<std::string>({0x02, 0xed, 0xa0}).second));
  EXPECT_FALSE((Decode<std::string>({0x03, 0xed, 0xa0, 0x80}).second)) << "a surrogate";
  EXPECT_FALSE((Decode<Stance>({}).second));
  EXPECT_FALSE((Decode<Vec3>(Bytes(11, 0)).second));
}

TEST(NetCodec, VectorsRoundTripAndRefuseBadCountsOrItems) {
  // Includes an empty list and, for texts, an empty item between two others, which must not be
  // dropped or end the list.
  ExpectRoundTrip<std::vector<int>>({{}, {1}, {0, -1, -9900, INT32_MAX}});
  ExpectRoundTrip<std::vector<std::string>>({{}, {"Axe", "", "\xe6\x9c\xa8\xe6\x96\xa7"}});
  ExpectRoundTrip<std::vector<float>>({{1.5f, -2.f}});
  ExpectRoundTrip<std::vector<Vec3>>({{Vec3(1, 2, 3), Vec3(-1)}});

  // The first two fail at the count, before any item is read. The last two have a plausible count
  // and fail inside an item, which must fail the whole list.
  const struct {
    const char* what;
    Bytes bytes;
  } bad[] = {
      {"a count beyond the bytes", {0x03, 0x01, 0x02}},
      {"a count cut short", {0x80}},
      {"an item cut short", {0x02, 0x01, 0x80}},
      {"an item too wide", {0x01, 0x80, 0x80, 0x80, 0x80, 0x10}},
  };
  for (const auto& c : bad) {
    auto [back, ok] = Decode<std::vector<int>>(c.bytes);
    EXPECT_FALSE(ok) << c.what;
  }
  // Above the list cap, even with a byte for every item.
  NetWriter w;
  // Every zero byte that follows is a valid bool, so 4097 items could be read and only the cap of
  // 4096 refuses them.
  w.WriteUint(uint32_t(NetReader::kMaxListCount) + 1);
  EXPECT_FALSE((Decode<std::vector<bool>>(Concat(w.bytes(), Bytes(NetReader::kMaxListCount + 1, 0))).second));
  // A vector read replaces what was there.
  Bytes four = Encode<std::vector<int>>({4});
  NetReader r(four);
  // Filled beforehand with more items than will arrive, so that appending to the list or
  // overwriting only its front would show.
  std::vector<int> out = {9, 9, 9};
  EXPECT_TRUE(NetCodec<std::vector<int>>::Read(r, out));
  EXPECT_EQ(out, std::vector<int>{4});
}

TEST(NetCodec, AnObjectReferenceTravelsAsItsNetIdAndReadsBackAbsentWhenNotSpawnedHere) {
  support::Devices devices(1);
  // Neither the writer nor the reader names a world, so the scope has to say whose objects an ID
  // refers to.
  engine::World::Scope scope(devices[0]);
  EXPECT_EQ(Hex(Encode<engine::Ref<engine::GameObject>>({})), "00") << "no object is id 0";
  engine::GameObject* plain = devices[0].CreateObject("Rock");
  EXPECT_EQ(Hex(Encode<engine::Ref<engine::GameObject>>(engine::Ref<engine::GameObject>(plain))), "00")
      << "an object without an identity travels as none";
  // No object, ID 42 and the largest ID, none of them spawned here. An unknown ID is not
  // malformed: the read succeeds and the reference is null, so whoever uses such a field or
  // argument must expect null.
  for (const Bytes& bytes : {Bytes{0x00}, Bytes{0x2a}, Bytes{0xff, 0xff, 0xff, 0xff, 0x0f}}) {
    auto [back, ok] = Decode<engine::Ref<engine::GameObject>>(bytes);
    EXPECT_TRUE(ok) << Hex(bytes);
    EXPECT_EQ(back.get(), nullptr) << Hex(bytes);
  }
  // 1 << 32 is too wide for an ID, so this one fails the read instead of answering null.
  EXPECT_FALSE((Decode<engine::Ref<engine::GameObject>>({0x80, 0x80, 0x80, 0x80, 0x10}).second));
}

}  // namespace
