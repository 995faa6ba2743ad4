#include "engine/render/GlResources.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/render/GlApi.h"
#include "engine/render/Texture.h"

namespace engine::gl {

namespace {
std::atomic<uint64_t> contextGeneration{0};

// A texture's pixels as a GL texture of one context.
struct GlTextureCopy final : Texture::GpuCopy {
  unsigned int name = 0;
  uint64_t context = 0;   // which context generation made `name`
  uint64_t uploaded = 0;  // the texture's revision last sent; 0: none yet

  ~GlTextureCopy() override {
    // A texture of a context that is gone was freed with it.
    if (name && context == ContextGeneration()) glDeleteTextures(1, &name);
  }
};
}  // namespace

uint64_t ContextGeneration() { return contextGeneration.load(); }
void SetContextGeneration(uint64_t generation) { contextGeneration.store(generation); }

unsigned int TextureName(Texture& texture) {
  const uint64_t generation = ContextGeneration();
  if (generation == 0) return 0;
  auto* copy = dynamic_cast<GlTextureCopy*>(texture.gpuCopy());
  if (!copy) {
    auto made = std::make_unique<GlTextureCopy>();
    copy = made.get();
    texture.SetGpuCopy(std::move(made));
  }
  if (copy->name && copy->context != generation) copy->name = 0;  // its context is gone, and the name with it
  if (!copy->name) {
    glGenTextures(1, &copy->name);
    copy->context = generation;
    copy->uploaded = 0;
  }
  if (copy->uploaded != texture.revision()) {
    const int width = texture.width(), height = texture.height();
    glBindTexture(GL_TEXTURE_2D, copy->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(width, 1), std::max(height, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.pixels().empty() ? nullptr : texture.pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    copy->uploaded = texture.revision();
  }
  return copy->name;
}

}  // namespace engine::gl
