/*
 * Keeps an RGBA8 image in memory and mirrors it into a GL texture on demand. Loading, reading and
 * replacing pixels need no GL context; changes only set dirty_, and GlHandle does the upload. The
 * context generation recorded beside the GL name tells whether that name still belongs to the live
 * context, which both GlHandle and the destructor check.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/render/GlApi.h"
#include "engine/render/RenderAssets.h"

#include <stb_image.h>

namespace engine {

namespace gl {
namespace {
std::atomic<uint64_t> contextGeneration{0};
}
uint64_t ContextGeneration() { return contextGeneration.load(); }
void SetContextGeneration(uint64_t generation) { contextGeneration.store(generation); }
}  // namespace gl

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
  // A short buffer is padded with 255, opaque white, and a long one is cut, so pixel lookups stay
  // within the array.
  pixels_.resize(size_t(width_) * size_t(height_) * 4, 255);
}

Texture::~Texture() {
  // A texture of a context that is gone was freed with it.
  if (gl_ && glContext_ == gl::ContextGeneration()) glDeleteTextures(1, &gl_);
}

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for four channels whatever the file has, which is why the copy below is w * h
  // * 4 bytes.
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
  // Must come before the clamps, whose upper bound would be -1 for an empty texture.
  if (width_ == 0 || height_ == 0) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

Color Texture::GetPixelBilinear(float u, float v) const {
  if (width_ == 0 || height_ == 0 || !std::isfinite(u) || !std::isfinite(v)) return {0, 0, 0, 0};
  // Texel centres sit at half steps, hence the 0.5. With width 4, u = 0 gives fx = -0.5, x0 = -1
  // and tx = 0.5: an even blend of columns 3 and 0.
  float fx = (u - std::floor(u)) * float(width_) - 0.5f, fy = (v - std::floor(v)) * float(height_) - 0.5f;
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - float(x0), ty = fy - float(y0);
  // In C++ -1 % 4 is -1, so n is added and the remainder taken again, giving 3.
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
  dirty_ = true;
}

unsigned int Texture::GlHandle() {
  uint64_t generation = gl::ContextGeneration();
  // Without a context no GL call is made and the caller gets 0.
  if (generation == 0) return 0;
  if (gl_ && glContext_ != generation) gl_ = 0;  // its context is gone, and the name with it
  if (!gl_) {
    glGenTextures(1, &gl_);
    glContext_ = generation;
    // A new name has no image yet, so the pixels must go up even if they have not changed.
    dirty_ = true;
  }
  if (dirty_) {
    glBindTexture(GL_TEXTURE_2D, gl_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An empty texture still gets 1 x 1 storage; the null pointer stops GL from reading pixels
    // that do not exist.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(width_, 1), std::max(height_, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels_.empty() ? nullptr : pixels_.data());
    // Runs after each upload because the minifying filter reads the smaller levels, which would
    // otherwise keep the old image.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    dirty_ = false;
  }
  return gl_;
}

}  // namespace engine
