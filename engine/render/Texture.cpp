#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderAssets.h"

#include <stb_image.h>

namespace engine {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
  pixels_.resize(size_t(width_) * size_t(height_) * 4, 255);
}

Texture::~Texture() = default;

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file, std::string& error) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) {
    error = "cannot read " + file.string() + " (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")";
    return nullptr;
  }
  std::vector<uint8_t> pixels(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return std::make_shared<Texture>(w, h, std::move(pixels));
}

std::shared_ptr<Texture> Texture::Load(World& world, const std::string& name, std::string& error) {
  return RenderAssets::Of(world).LoadTexture(name, error);
}

std::shared_ptr<Texture> Texture::Solid(Color color, int size) {
  size = std::max(size, 1);
  auto byte = [](float v) { return uint8_t(std::lround(math::Clamp01(v) * 255)); };
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(size) * size_t(size) * 4);
  for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {byte(color.r), byte(color.g), byte(color.b), byte(color.a)});
  return std::make_shared<Texture>(size, size, std::move(pixels));
}

Color Texture::GetPixel(int x, int y) const {
  if (width_ == 0 || height_ == 0) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

Color Texture::GetPixelBilinear(float u, float v) const {
  if (width_ == 0 || height_ == 0 || !std::isfinite(u) || !std::isfinite(v)) return {0, 0, 0, 0};
  float fx = (u - std::floor(u)) * float(width_) - 0.5f, fy = (v - std::floor(v)) * float(height_) - 0.5f;
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - float(x0), ty = fy - float(y0);
  auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  auto at = [&](int x, int y) { return GetPixel(wrap(x, width_), wrap(y, height_)); };
  auto mix = [](Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  return mix(mix(at(x0, y0), at(x0 + 1, y0), tx), mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx), ty);
}

void Texture::SetPixels(std::vector<uint8_t> rgba) {
  rgba.resize(size_t(width_) * size_t(height_) * 4, 255);
  pixels_ = std::move(rgba);
  ++revision_;
}

}  // namespace engine
