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
  // Counts the pixels' changes (1 for the first ones), so a GPU copy knows when it is stale.
  uint64_t revision() const { return revision_; }

  // What the GPU backend keeps of these pixels (gl::TextureName), freed with the texture.
  struct GpuCopy {
    virtual ~GpuCopy() = default;
  };
  GpuCopy* gpuCopy() const { return gpu_.get(); }
  void SetGpuCopy(std::unique_ptr<GpuCopy> copy) { gpu_ = std::move(copy); }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t revision_ = 1;
  std::unique_ptr<GpuCopy> gpu_;
};

}  // namespace engine
