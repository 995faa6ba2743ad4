#pragma once
// Tiny WAV files for the audio tests: a 44-byte header (RIFF, "fmt " at 12, "data" at 36)
// followed by a ramp of samples, with optional chunks between the format and the samples.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testwav {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline Bytes Make(int channels, int bits, int rate, int frames, const Bytes& extraChunks = {}) {
  uint32_t block = uint32_t(channels * bits / 8);
  uint32_t dataSize = block * uint32_t(frames);
  Bytes b(36);
  const char* riff = "RIFF\0\0\0\0WAVEfmt ";
  for (size_t i = 0; i < 16; ++i) b[i] = uint8_t(riff[i]);
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, uint16_t(channels));
  Put32(b, 24, uint32_t(rate));
  Put32(b, 28, uint32_t(rate) * block);
  Put16(b, 32, uint16_t(block));
  Put16(b, 34, uint16_t(bits));
  b.insert(b.end(), extraChunks.begin(), extraChunks.end());
  size_t dataAt = b.size();
  b.resize(dataAt + 8 + dataSize);
  b[dataAt] = 'd';
  b[dataAt + 1] = 'a';
  b[dataAt + 2] = 't';
  b[dataAt + 3] = 'a';
  Put32(b, dataAt + 4, dataSize);
  for (uint32_t i = 0; i < dataSize; ++i) b[dataAt + 8 + i] = uint8_t(i * 7);
  Put32(b, 4, uint32_t(b.size() - 8));
  return b;
}

inline void Write(const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace testwav
