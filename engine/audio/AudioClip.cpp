/*
 * Turns the bytes of a WAV file into an AudioClip, and resolves clip names to clips for game code
 * and for JSON fields. FromWav walks the chunks, checks the format and copies the samples,
 * returning null with a reason on the first problem. The two lookups go through the AudioSystem of
 * the current world and differ in where a failure goes: LoadAudioClip logs it, while the field
 * codec hands it to the field's context.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// WAV numbers are little-endian. Each byte is widened before the shift, so a high top byte cannot
// reach a sign bit. The caller must have checked that four bytes are there.
uint32_t Read32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Read16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
bool TagIs(std::span<const uint8_t> b, size_t at, const char* tag) { return std::memcmp(&b[at], tag, 4) == 0; }

// Makes a chunk name fit for an error message: bytes outside printable ASCII become '?'.
std::string TagText(std::span<const uint8_t> b, size_t at) {
  std::string tag;
  for (size_t i = 0; i < 4; ++i) {
    char c = char(b[at + i]);
    tag += (c >= 32 && c < 127) ? c : '?';
  }
  return tag;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string name, std::span<const uint8_t> bytes,
                                                     std::string& error) {
  auto fail = [&](std::string why) {
    error = name + ": " + why;
    return std::shared_ptr<const AudioClip>();
  };
  if (bytes.size() < 12) return fail("too short for a WAV header");
  if (!TagIs(bytes, 0, "RIFF")) return fail("not a RIFF file");
  if (!TagIs(bytes, 8, "WAVE")) return fail("not a WAVE file");
  // The stored size leaves out the first 8 bytes. The sum is made in 64 bits so that a size near
  // the 32-bit limit does not wrap to a small number.
  uint64_t riffEnd = uint64_t(Read32(bytes, 4)) + 8;
  if (riffEnd > bytes.size()) return fail("RIFF size runs past the end of the file");

  bool haveFormat = false;
  int format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0, byteRate = 0;
  std::span<const uint8_t> samples;
  bool haveData = false;
  size_t at = 12;
  while (at < riffEnd) {
    if (riffEnd - at < 8) return fail("truncated chunk header");
    uint32_t size = Read32(bytes, at + 4);
    size_t body = at + 8;
    // Compared by subtraction against what is left; the check above ensures that body is not past
    // riffEnd.
    if (size > riffEnd - body) return fail("chunk '" + TagText(bytes, at) + "' runs past the end of the file");
    if (TagIs(bytes, at, "fmt ")) {
      if (size < 16) return fail("format chunk too short");
      format = Read16(bytes, body);
      channels = Read16(bytes, body + 2);
      rate = Read32(bytes, body + 4);
      byteRate = Read32(bytes, body + 8);
      blockAlign = Read16(bytes, body + 12);
      bits = Read16(bytes, body + 14);
      haveFormat = true;
    } else if (TagIs(bytes, at, "data")) {
      if (!haveFormat) return fail("data before the format chunk");
      samples = bytes.subspan(body, size);
      haveData = true;
      // The first data chunk ends the walk, so chunks after it are not examined.
      break;
    }
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  if (!haveFormat) return fail("no format chunk");
  if (!haveData) return fail("no data chunk");
  if (format != 1) return fail("unsupported format " + std::to_string(format) + " (only PCM)");
  if (channels != 1 && channels != 2) return fail("unsupported channel count " + std::to_string(channels));
  if (bits != 8 && bits != 16) return fail("unsupported sample size " + std::to_string(bits) + " bits");
  if (rate == 0 || rate > 384000) return fail("unsupported sample rate " + std::to_string(rate));
  // For 16-bit stereo at 44100 Hz a frame is 2 * 16 / 8 = 4 bytes and the byte rate 176400.
  if (blockAlign != channels * bits / 8 || byteRate != rate * uint32_t(blockAlign))
    return fail("inconsistent block alignment or byte rate");
  if (samples.empty()) return fail("no samples");
  if (samples.size() % size_t(blockAlign) != 0) return fail("data is not a whole number of frames");

  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->sampleRate_ = int(rate);
  clip->bitsPerSample_ = bits;
  clip->frames_ = samples.size() / size_t(blockAlign);
  clip->data_.assign(samples.begin(), samples.end());
  error.clear();
  return clip;
}

std::shared_ptr<const AudioClip> LoadAudioClip(const std::string& name) {
  World* world = World::current();
  // Without a current world there is no log either, so this returns null silently.
  if (!world) return nullptr;
  std::string error;
  auto clip = AudioSystem::Of(*world).LoadClip(name, error);
  if (!clip) world->log().WriteError("audio: " + error);
  return clip;
}

bool FieldCodec<std::shared_ptr<const AudioClip>>::Read(const nlohmann::json& value,
                                                         std::shared_ptr<const AudioClip>& out, FieldContext& ctx) {
  // A JSON null is a valid way to say "no clip" and succeeds, unlike a name that fails to load.
  if (value.is_null()) {
    out = nullptr;
    return true;
  }
  if (!value.is_string()) return ctx.Fail("expected a clip name, found " + detail::JsonKind(value));
  World* world = World::current();
  if (!world) return ctx.Fail("no device to load the clip on");
  std::string error;
  out = AudioSystem::Of(*world).LoadClip(value.get<std::string>(), error);
  if (!out) return ctx.Fail(error);
  return true;
}

}  // namespace engine
