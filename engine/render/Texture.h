#pragma once
// Texture: RGBA8 pixels on the CPU (from a PNG or made in code), sent to the GPU the first time
// something draws it with a GL context current. Without a window it is just pixels, so game code
// and tests can load and inspect textures on a headless device.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class World;

class Texture {
 public:
  Texture(int width, int height, std::vector<uint8_t> rgba);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // A PNG (or any picture stb_image reads) as RGBA8; null with `error` set when it cannot be read.
  static std::shared_ptr<Texture> FromFile(const std::filesystem::path& file, std::string& error);
  // An asset by name below the assets folder ("textures/grass.png"; a bare name is looked up in
  // textures/). Read once per device and kept. Unsafe names are refused.
  static std::shared_ptr<Texture> Load(World& world, const std::string& name, std::string& error);
  // A one-colour texture (the stand-in for a missing one).
  static std::shared_ptr<Texture> Solid(Color color, int size = 1);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  Color GetPixel(int x, int y) const;  // clamped to the edges; y = 0 is the first row of the file
  // Bilinear colour at (u, v) in 0..1, wrapping like the sampler does (v = 0 is the first row).
  Color GetPixelBilinear(float u, float v) const;
  // Replaces the pixels (same size); the GPU copy follows at the next draw.
  void SetPixels(std::vector<uint8_t> rgba);

  // The GL texture name, uploading first when needed. Only with a current GL context.
  unsigned int GlHandle();

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  unsigned int gl_ = 0;
  uint64_t glContext_ = 0;  // which context generation made gl_
  bool dirty_ = true;
};

namespace gl {
// The live GL context's generation (0: none). The window bumps it when it makes or drops a
// context, so GPU objects of an old context are remade instead of used or freed twice.
uint64_t ContextGeneration();
void SetContextGeneration(uint64_t generation);
}  // namespace gl

}  // namespace engine
