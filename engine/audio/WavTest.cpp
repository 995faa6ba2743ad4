// The WAV reader: the PCM files a clip is made from, and every way a file can be refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "tests/support/WavTestFiles.h"

namespace {

using engine::AudioClip;
using testwav::Bytes;

// One readable format; the expected byte count and duration are worked out from these numbers.
struct GoodCase {
  const char* what;
  int channels;
  int bits;
  int rate;
  int frames;
};

TEST(WavReader, ReadsPcmFormats) {
  const GoodCase cases[] = {
      {"mono 8-bit", 1, 8, 8000, 800},
      {"mono 16-bit", 1, 16, 22050, 2205},
      {"stereo 8-bit", 2, 8, 11025, 1},
      {"stereo 16-bit", 2, 16, 44100, 4410},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = AudioClip::FromWav("sounds/Probe", testwav::Make(c.channels, c.bits, c.rate, c.frames), error);
    // Ends the test on a null clip, since the lines below dereference it.
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "sounds/Probe");
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->bitsPerSample(), c.bits);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_EQ(clip->frames(), size_t(c.frames));
    // For the last case this is 4410 * 2 * 16 / 8 = 17640 bytes, and the duration below is 4410 /
    // 44100 = 0.1 seconds.
    EXPECT_EQ(clip->data().size(), size_t(c.frames * c.channels * c.bits / 8));
    EXPECT_FLOAT_EQ(clip->duration(), float(c.frames) / float(c.rate));
  }
}

// RIFF chunks start on even offsets, so a chunk of 3 bytes is followed by a pad byte its size does
// not count. A reader that skipped only the 3 bytes would look for the next chunk one byte early
// and miss the samples.
TEST(WavReader, SkipsOtherChunksWithTheirPadding) {
  Bytes extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, one pad byte
  std::string error;
  auto clip = AudioClip::FromWav("sounds/Tagged", testwav::Make(1, 16, 8000, 10, extra), error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->frames(), 10u);
}

// One way to damage a good file, with a fragment that the error text has to contain.
struct BadCase {
  const char* what;
  std::function<void(Bytes&)> spoil;
  const char* error;
};

TEST(WavReader, RefusesBadFiles) {
  // Offsets in a file from testwav::Make: RIFF size at 4, format fields from 20, data size at 40.
  const BadCase cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, "too short"},
      {"truncated header", [](Bytes& b) { b.resize(10); }, "too short"},
      {"wrong RIFF tag", [](Bytes& b) { b[0] = 'X'; }, "not a RIFF file"},
      {"wrong WAVE tag", [](Bytes& b) { b[8] = 'A'; }, "not a WAVE file"},
      {"RIFF size beyond file", [](Bytes& b) { testwav::Put32(b, 4, uint32_t(b.size())); }, "RIFF size"},
      {"data size beyond file", [](Bytes& b) { testwav::Put32(b, 40, 100000); }, "'data' runs past"},
      {"data size at the limit of 32 bits", [](Bytes& b) { testwav::Put32(b, 40, 0xFFFFFFFFu); }, "'data' runs past"},
      {"truncated inside a chunk header", [](Bytes& b) { b.resize(40); testwav::Put32(b, 4, 32); }, "truncated chunk"},
      {"floating-point samples", [](Bytes& b) { testwav::Put16(b, 20, 3); }, "unsupported format 3"},
      {"compressed samples", [](Bytes& b) { testwav::Put16(b, 20, 2); }, "unsupported format 2"},
      {"three channels", [](Bytes& b) { testwav::Put16(b, 22, 3); }, "channel count 3"},
      {"no channels", [](Bytes& b) { testwav::Put16(b, 22, 0); }, "channel count 0"},
      {"24-bit samples", [](Bytes& b) { testwav::Put16(b, 34, 24); }, "24 bits"},
      {"zero sample rate", [](Bytes& b) { testwav::Put32(b, 24, 0); }, "sample rate 0"},
      {"byte rate that disagrees", [](Bytes& b) { testwav::Put32(b, 28, 1); }, "byte rate"},
      {"format chunk too short", [](Bytes& b) { testwav::Put32(b, 16, 14); }, "format chunk too short"},
      {"no format chunk", [](Bytes& b) { b[12] = 'j'; b[13] = 'u'; b[14] = 'n'; b[15] = 'k'; }, "data before the format"},
      {"no data chunk", [](Bytes& b) { b[36] = 'j'; }, "no data chunk"},
      {"no samples", [](Bytes& b) { testwav::Put32(b, 40, 0); b.resize(44); testwav::Put32(b, 4, 36); }, "no samples"},
      {"half a frame", [](Bytes& b) { testwav::Put32(b, 40, 3); b.resize(47); testwav::Put32(b, 4, 39); }, "whole number of frames"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new good file of 44 header bytes and 20 sample bytes, so it meets
    // only its own damage. Cases that resize the file also rewrite the RIFF size as length minus 8
    // (47 bytes gives 39) where they need to get past that check and reach a later one.
    Bytes bytes = testwav::Make(1, 16, 8000, 10);
    c.spoil(bytes);
    std::string error;
    EXPECT_FALSE(AudioClip::FromWav("sounds/Bad", bytes, error));
    // The message must name the clip as well as the reason.
    EXPECT_NE(error.find("sounds/Bad: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Cuts a 60-byte file (44 of header, 16 of samples) at each length from 0 to 59. The sizes in the
// header are left alone, so they promise more than the cut file holds, and the reader must refuse
// with a message instead of reading past the end.
TEST(WavReader, SurvivesEveryTruncationOfAGoodFile) {
  Bytes whole = testwav::Make(2, 16, 8000, 4);
  for (size_t size = 0; size < whole.size(); ++size) {
    Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
    std::string error;
    EXPECT_FALSE(AudioClip::FromWav("sounds/Cut", cut, error)) << "kept at " << size << " bytes";
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
