/*
 * Turns picture files or plain colours into RGBA8 pixel buffers and samples them on the CPU.
 * FromFile checks a file's size and PNG chunk lengths before stb_image decodes it; its result and
 * Solid's both go through the constructor. The constructor and SetPixels fit the buffer to width x
 * height x 4 bytes, and GetPixel relies on that when it indexes. GetPixelBilinear blends four
 * GetPixel results. SetPixels also raises the revision, which shows that a GPU copy is stale.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/render/RenderAssets.h"

#include <stb_image.h>

namespace engine {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
  // A short buffer is padded with 255 (opaque white) and a long one is cut: 2 x 2 needs 16 bytes,
  // so 12 given bytes leave the last pixel white.
  pixels_.resize(size_t(width_) * size_t(height_) * 4, 255);
}

Texture::~Texture() = default;

namespace {

// The largest texture file read: a 4096 x 4096 picture takes less, however it is stored.
constexpr uintmax_t kMaxTextureFileBytes = 128u << 20;

// Empty when every chunk of a PNG in `bytes` fits in the bytes after it; otherwise why not. The
// image reader grows its buffer to a data chunk's stated length before it reads the chunk, so a
// file of a few bytes that claims a chunk of a gigabyte would have it allocate that much.
std::string PngChunkProblem(const std::string& bytes) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return "";
  size_t at = sizeof kSignature;
  // `at` never passes the end, so the subtraction cannot wrap: the length check below keeps each
  // step within the file. After the 8-byte signature, a 13-byte first chunk moves `at` to 8 + 12 +
  // 13 = 33.
  while (bytes.size() - at >= 12) {  // length, type, data, CRC
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const uint64_t length = uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
    if (length > bytes.size() - at - 12) return "a PNG chunk claims more bytes than the file holds";
    if (std::memcmp(p + 4, "IEND", 4) == 0) return "";
    at += 12 + size_t(length);
  }
  return "";  // cut short: the reader says so
}

}  // namespace

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file, std::string& error) {
  auto refuse = [&](const std::string& why) -> std::shared_ptr<Texture> {
    error = "cannot read " + file.string() + " (" + why + ")";
    return nullptr;
  };
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return refuse(ec.message());
  // This cap also keeps the size within int, which the stb_image call below takes.
  if (size > kMaxTextureFileBytes) return refuse("larger than " + std::to_string(kMaxTextureFileBytes >> 20) + " MB");
  std::ifstream in(file, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), std::streamsize(size))) return refuse("it cannot be read");
  if (std::string problem = PngChunkProblem(bytes); !problem.empty()) return refuse(problem);
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h,
                                        &channels, 4);
  if (!data) return refuse(stbi_failure_reason() ? stbi_failure_reason() : "?");
  std::vector<uint8_t> pixels(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return std::make_shared<Texture>(w, h, std::move(pixels));
}

std::shared_ptr<Texture> Texture::Load(World& world, const std::string& name, std::string& error) {
  return RenderAssets::Of(world).LoadTexture(name, error);
}

std::shared_ptr<Texture> Texture::Solid(Color color, int size) {
  size = std::max(size, 1);
  // 0.5 gives 127.5, rounded to 128, so GetPixel reads back about 0.502.
  auto byte = [](float v) { return uint8_t(std::lround(math::Clamp01(v) * 255)); };
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(size) * size_t(size) * 4);
  for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {byte(color.r), byte(color.g), byte(color.b), byte(color.a)});
  return std::make_shared<Texture>(size, size, std::move(pixels));
}

Color Texture::GetPixel(int x, int y) const {
  // With a zero size the clamp's upper bound would be -1, below its lower one, which std::clamp
  // does not allow.
  if (width_ == 0 || height_ == 0) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

Color Texture::GetPixelBilinear(float u, float v) const {
  if (width_ == 0 || height_ == 0 || !std::isfinite(u) || !std::isfinite(v)) return {0, 0, 0, 0};
  // Texel centres lie at half steps, hence the 0.5. With width 4 and u = 0, fx is -0.5, x0 is -1
  // and tx is 0.5; wrap turns -1 into 3, so columns 3 and 0 mix equally.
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
