// A pose's quantised wire form: how far what arrives may be from what was sent, that the
// reader gets back exactly what the writer meant, and that what cannot be quantised travels as
// it is (so the receiver's checks still refuse it).
#include "engine/net/PoseWire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/net/NetworkBehaviour.h"

namespace {

using engine::Quat;
using engine::Vec3;
using engine::net::NetReader;
using engine::net::NetWriter;
using engine::net::WirePosition;
using engine::net::WireRotation;
using engine::net::WireVelocity;
namespace pose_wire = engine::net::pose_wire;

template <class Wire>
std::vector<uint8_t> Bytes(const Wire& value) {
  NetWriter w;
  engine::net::NetCodec<Wire>::Write(w, value);
  return w.Take();
}

// Half a centimetre, or half the float's own step where that is coarser.
float PositionBound(float v) {
  // The gap from |v| to the next float. Near 1 it is about 0.0000001 and the half centimetre
  // decides; at 1e6 it is 0.0625, so an error of up to 0.0675 passes there.
  float step = std::nextafter(std::abs(v), std::numeric_limits<float>::infinity()) - std::abs(v);
  return 0.005f + step;
}

TEST(PoseWirePosition, ArrivesWithinHalfACentimetreOrTheFloatsOwnStep) {
  // A varint byte carries 7 bits and the code is zigzag(centimetres) + 1. So 63 cm gives 127, the
  // last code of one byte, and 64 cm gives 129. Two bytes end at 81.91 (code 16383), three at
  // 10485.75 (code 2097151); cases sit on both sides of these edges.
  const float cases[] = {0, 0.004f, 0.005f, 0.006f, -0.005f, 0.635f, 0.645f, -0.645f,  // one byte to two
                         81.915f, 81.925f, -81.925f, 10485.755f, 10485.765f,           // two to three, three to four
                         127.999f, 128.001f, 255.995f, 256.005f, -256.005f,            // about a cell's edge
                         12345.678f, -54321.987f, 999999.94f, -999999.94f, 1e6f, -1e6f};
  for (float x : cases) {
    for (Vec3 p : {Vec3(x, 0, 0), Vec3(0, x, 0), Vec3(1.5f, -2.25f, x)}) {
      Vec3 back = pose_wire::Quantised(WirePosition(p));
      for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(back[i] - p[i]), PositionBound(p[i])) << "axis " << i << " of " << x;
    }
  }
}

TEST(PoseWirePosition, TakesFewerBytesNearTheOrigin) {
  // 50, 1.8 and -70 give the codes 10001, 361 and 14000, two bytes apiece. At 1e6 the code is
  // 200000001, still four bytes, so 12 in all also shows that the bound itself is quantised: an
  // exact float would take five bytes an axis.
  struct Case {
    Vec3 position;
    size_t bytes;
  } cases[] = {
      {Vec3(0), 3},
      {Vec3(0.63f, -0.63f, 0), 3},
      {Vec3(50, 1.8f, -70), 6},
      {Vec3(-5000, 0, 5000), 7},
      {Vec3(1e6f, -1e6f, 1e6f), 12},
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(WirePosition(c.position)).size(), c.bytes) << c.position.x;
}

TEST(PoseWirePosition, WhatCannotBeQuantisedTravelsExactly) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // 1000000.1f is stored as 1000000.125, two float steps past the bound. Infinity equals itself,
  // so it can share the exact comparison; NaN does not and is tested apart.
  for (float x : {1000000.1f, -1000000.1f, 3e38f, -3e38f, inf, -inf}) {
    Vec3 back = pose_wire::Quantised(WirePosition(Vec3(x, 1, 2)));
    EXPECT_EQ(back.x, x) << "beyond the world's reach: as sent, never wrapped inside it";
    EXPECT_FLOAT_EQ(back.y, 1);
  }
  EXPECT_TRUE(std::isnan(pose_wire::Quantised(WirePosition(Vec3(nan, 0, 0))).x));
}

TEST(PoseWireVelocity, IsBoundedFixedPointAndBeyondTheBoundExact) {
  const float cases[] = {0, 0.05f, -3.004f, 5.6f, 99.99f, -100.5f, 999.99f};
  for (float v : cases) {
    Vec3 back = pose_wire::Quantised(WireVelocity(Vec3(v, -v, 0.5f * v)));
    EXPECT_LE(std::abs(back.x - v), 0.0051f) << v;
    EXPECT_LE(std::abs(back.y + v), 0.0051f) << v;
  }
  EXPECT_EQ(pose_wire::Quantised(WireVelocity(Vec3(1500, 0, 0))).x, 1500.f);
  EXPECT_EQ(pose_wire::Quantised(WireVelocity(Vec3(3e38f, 0, 0))).x, 3e38f);
  EXPECT_TRUE(std::isnan(pose_wire::Quantised(WireVelocity(Vec3(0, std::nanf(""), 0))).y));
  EXPECT_EQ(Bytes(WireVelocity(Vec3(0))).size(), 3u) << "standing still: a byte an axis";
}

// The dot product of two unit quaternions is the cosine of half the angle between them: upright
// against a quarter turn gives 0.7071, so 45 degrees, doubled to 90. abs lets q and -q count as
// one turn, and min keeps a product rounded just above 1 from making acos return NaN.
float Degrees(Quat a, Quat b) {
  float d = std::min(1.f, std::abs(glm::dot(a, b)));
  return glm::degrees(2 * std::acos(d));
}

TEST(PoseWireRotation, ArrivesWithinAThirdOfADegree) {
  // Quat takes w first, so Quat(0, 0, 1, 0) is y alone. Ties for the largest component and a
  // negative largest one are the delicate cases: Quat(-0.9, 0.3, -0.3, 0.1) travels negated, as x
  // -0.3, y 0.3, z -0.1 with w left out.
  struct Case {
    const char* what;
    Quat rotation;
  } cases[] = {
      {"upright", Quat(1, 0, 0, 0)},
      {"a quarter turn about y", glm::angleAxis(glm::radians(90.f), Vec3(0, 1, 0))},
      {"about x", glm::angleAxis(glm::radians(37.f), Vec3(1, 0, 0))},
      {"about z", glm::angleAxis(glm::radians(-61.f), Vec3(0, 0, 1))},
      {"near +180 about y", glm::angleAxis(glm::radians(179.9f), Vec3(0, 1, 0))},
      {"near -180 about y", glm::angleAxis(glm::radians(-179.9f), Vec3(0, 1, 0))},
      {"exactly 180 about y", Quat(0, 0, 1, 0)},
      {"exactly 180 about x", Quat(0, 1, 0, 0)},
      {"exactly 180 about z", Quat(0, 0, 0, 1)},
      {"two equal components (w and y)", Quat(0.70710678f, 0, 0.70710678f, 0)},
      {"all four equal", Quat(0.5f, 0.5f, 0.5f, 0.5f)},
      {"all four equal, signs mixed", Quat(0.5f, -0.5f, 0.5f, -0.5f)},
      {"the largest negative (the sign case)", Quat(-0.9f, 0.3f, -0.3f, 0.1f)},
      {"y largest and negative", Quat(0.2f, 0.1f, -0.95f, 0.2f)},
      {"an odd turn", glm::normalize(Quat(0.31f, -0.42f, 0.77f, -0.12f))},
  };
  for (const Case& c : cases) {
    // Quat(0.2, 0.1, -0.95, 0.2) has a squared length of 0.9925, outside the slack of 0.001, so
    // unnormalised it would go as exact floats and miss the four-byte check.
    Quat q = glm::normalize(c.rotation);
    Quat back = pose_wire::Quantised(WireRotation(q));
    EXPECT_LE(Degrees(q, back), 0.3f) << c.what;
    // The largest component is not on the wire; the reader has to work it out from the unit
    // length.
    EXPECT_NEAR(glm::length(back), 1, 1e-6f) << c.what;
    EXPECT_EQ(Bytes(WireRotation(q)).size(), 4u) << c.what;
  }
}

TEST(PoseWireRotation, HoldsAPureTurnAboutTheVerticalToATenthOfADegree) {
  for (float degrees = -180; degrees <= 180; degrees += 7.5f) {
    Quat q = glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0));
    Quat back = pose_wire::Quantised(WireRotation(q));
    EXPECT_LE(Degrees(q, back), 0.1f) << degrees;
    EXPECT_EQ(back.x, 0.f) << "still a turn about y alone";
    EXPECT_EQ(back.z, 0.f);
  }
}

TEST(PoseWireRotation, ReadsBackAsItselfOnceQuantised) {
  // The server relays what it read: quantising again changes nothing.
  for (Quat q : {glm::normalize(Quat(0.31f, -0.42f, 0.77f, -0.12f)), Quat(-0.9f, 0.3f, -0.3f, 0.1f),
                 glm::angleAxis(1.f, Vec3(0, 1, 0))}) {
    Quat once = pose_wire::Quantised(WireRotation(glm::normalize(q)));
    // Comparing bytes catches a second pass that picks another largest component or moves a code
    // by one, which an angle tolerance could hide.
    EXPECT_EQ(Bytes(WireRotation(once)), Bytes(WireRotation(glm::normalize(q))));
  }
}

TEST(PoseWireRotation, WhatIsNotAUnitRotationTravelsExactly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Quat rotation;
  } cases[] = {
      {"a little long", Quat(1.05f, 0, 0, 0)},
      {"a fifth too long", Quat(1.2f, 0, 0, 0)},
      {"absurd", Quat(1e30f, 0, 1e30f, 0)},
      {"nothing", Quat(0, 0, 0, 0)},
      {"not a number", Quat(nan, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    Quat back = pose_wire::Quantised(WireRotation(c.rotation));
    EXPECT_EQ(Bytes(WireRotation(c.rotation)).size(), 20u) << c.what;
    for (int i = 0; i < 4; ++i) {
      if (std::isnan(c.rotation[i]))
        EXPECT_TRUE(std::isnan(back[i])) << c.what;
      else
        EXPECT_EQ(back[i], c.rotation[i]) << c.what;
    }
  }
}

TEST(PoseWireRotation, AComponentCodeNoWriterMakesIsMalformed) {
  // Codes run from 0 to 1022. The first three values put 1023 in one field each; the last adds
  // index 3, which still is not the all-ones marker because the fields between are zero.
  for (uint32_t bits : {0x3ffu, 0x3ffu << 10, 0x3ffu << 20, 0xc00003ffu}) {
    std::vector<uint8_t> bytes{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    NetReader r(bytes);
    WireRotation out;
    EXPECT_FALSE(engine::net::NetCodec<WireRotation>::Read(r, out)) << std::hex << bits;
  }
  std::vector<uint8_t> shortRaw{0xff, 0xff, 0xff, 0xff, 0, 0, 0x80, 0x3f};  // the marker, then too few floats
  NetReader r(shortRaw);
  WireRotation out;
  EXPECT_FALSE(engine::net::NetCodec<WireRotation>::Read(r, out));
}

TEST(PoseWirePose, CutShortAnywhereFailsTheReader) {
  NetWriter w;
  engine::net::NetCodec<WirePosition>::Write(w, WirePosition(Vec3(12.5f, 3e38f, -7)));
  engine::net::NetCodec<WireRotation>::Write(w, WireRotation(glm::angleAxis(0.5f, Vec3(0, 1, 0))));
  engine::net::NetCodec<WireVelocity>::Write(w, WireVelocity(Vec3(3, 0, -1)));
  // The poses take 9 + 4 + 5 = 18 bytes, with the exact float for 3e38 among them, so the cuts
  // from 0 to 17 fall inside varints, a raw float and the packed rotation as well as between
  // values.
  for (size_t cut = 0; cut < w.size(); ++cut) {
    NetReader r(w.bytes().data(), cut);
    WirePosition p;
    WireRotation q;
    WireVelocity v;
    // The results are ignored because a failed reader stays failed: the one check after the three
    // reads sees a failure in any of them.
    engine::net::NetCodec<WirePosition>::Read(r, p);
    engine::net::NetCodec<WireRotation>::Read(r, q);
    engine::net::NetCodec<WireVelocity>::Read(r, v);
    EXPECT_FALSE(r.ok()) << cut;
  }
}

// A call's arguments go in the wire form of its parameters, whatever the caller passed.
struct Caller : engine::net::NetworkBehaviour {
  void Take(engine::net::WirePosition, float, std::string) {}
};

TEST(CallArguments, AreWrittenAsTheParametersTheReceiverReads) {
  NetWriter w;
  // The caller passes a Vec3, an int and a literal, while the reads below expect a quantised
  // position, a float and a text. Had the int gone as a varint, one byte would stand where four
  // are read.
  engine::net::detail::WriteArgs<&Caller::Take>(w, Vec3(1, 2, 3), 1, "hi");
  NetReader r(w.bytes());
  WirePosition p;
  float f = 0;
  std::string text;
  ASSERT_TRUE(engine::net::NetCodec<WirePosition>::Read(r, p));
  ASSERT_TRUE(engine::net::NetCodec<float>::Read(r, f));
  ASSERT_TRUE(engine::net::NetCodec<std::string>::Read(r, text));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(Vec3(p), Vec3(1, 2, 3));
  EXPECT_EQ(f, 1.f) << "an int passed for a float goes as a float";
  EXPECT_EQ(text, "hi");
}

}  // namespace
