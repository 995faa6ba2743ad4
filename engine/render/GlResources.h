#pragma once
// The GL side of the render folder's CPU objects, for the GL backend only (the window, the
// renderer, the 2D layer's renderer): which GL context is live, and each texture's GPU copy.
#include <cstdint>

namespace engine {

class Texture;

namespace gl {

// The live GL context's generation (0: none). The window bumps it when it makes or drops a
// context, so GPU objects of an old context are remade instead of used or freed twice.
uint64_t ContextGeneration();
void SetContextGeneration(uint64_t generation);

// The texture's GL name, uploading its pixels first when they are new or changed since the last
// upload. 0 without a current GL context. The name is freed with the texture (while its context
// is still the live one).
unsigned int TextureName(Texture& texture);

}  // namespace gl
}  // namespace engine
