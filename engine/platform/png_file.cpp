#include "engine/platform/png_file.h"

#include <zlib.h>

#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
// Screenshots are written often (every scripted check takes some): zlib's
// fastest level keeps that quick where stb's own compressor is slow.
static unsigned char* IronshiftPngDeflate(unsigned char* data, int length, int* outLength, int level) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(malloc(size));
  if (!out) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), level) != Z_OK) {
    free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}
#define STBIW_ZLIB_COMPRESS IronshiftPngDeflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace ironshift {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return error = "cannot write " + path + ": the picture's size and its pixels disagree", false;
  // Each row predicted from the one above and deflated at zlib's fastest
  // level: a rendered picture packs nearly as small as at the best level, in
  // a fraction of the time.
  stbi_write_png_compression_level = 1;
  stbi_write_force_png_filter = 2;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
    return error = "cannot write " + path, false;
  return true;
}

}  // namespace ironshift
