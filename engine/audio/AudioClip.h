#pragma once
// AudioClip: a sound read from a WAV file under the assets folder (PCM, 8 or 16 bits, mono or
// stereo), decoded once per device and shared by every source that plays it.
//
// A clip is named like any asset, by its path below the assets folder; ".wav" is added when the
// name lacks it ("sounds/Gunshot" and "sounds/Gunshot.wav" are the same clip). Authored as
//   "clip": "sounds/Gunshot"    or    "clip": null
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"

namespace engine {

class AudioClip {
 public:
  // Reads a WAV file's bytes. Null, with `error` saying what was wrong, for anything that is not
  // a complete PCM 8/16-bit mono/stereo file: every size is checked against the bytes present.
  static std::shared_ptr<const AudioClip> FromWav(std::string name, std::span<const uint8_t> bytes,
                                                  std::string& error);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  int bitsPerSample() const { return bitsPerSample_; }
  size_t frames() const { return frames_; }
  // Seconds at pitch 1.
  float duration() const { return float(double(frames_) / double(sampleRate_)); }
  // The samples as stored in the file: interleaved, unsigned for 8 bits, little-endian signed for 16.
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  AudioClip() = default;
  std::string name_;
  int channels_ = 1;
  int sampleRate_ = 1;
  int bitsPerSample_ = 16;
  size_t frames_ = 0;
  std::vector<uint8_t> data_;
};

// The current device's clip by name; null, with a log line, when it cannot be loaded.
std::shared_ptr<const AudioClip> LoadAudioClip(const std::string& name);

// An authored clip names its asset; it is loaded (and checked) with the scene or template.
template <>
struct FieldCodec<std::shared_ptr<const AudioClip>> {
  static const char* Name() { return "audio clip"; }
  static bool Read(const nlohmann::json& value, std::shared_ptr<const AudioClip>& out, FieldContext& ctx);
};

}  // namespace engine
