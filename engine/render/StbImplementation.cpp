// The image reader and writer the textures and screenshots use, compiled once here, with the
// warnings of their single-file implementations kept to this file.
#define STB_IMAGE_IMPLEMENTATION
// Textures are PNG or JPEG. A texture comes from the game's folder or a mod's, so the reader
// takes no other format and no side over 4096 pixels (a 64 MB image; a phone's GPU may take
// no more than 2048): a broken header that claims a vast image is refused, not allocated.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 4096
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
