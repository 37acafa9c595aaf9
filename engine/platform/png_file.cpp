#include "engine/platform/png_file.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace ironshift {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return error = "cannot write " + path + ": the picture's size and its pixels disagree", false;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
    return error = "cannot write " + path, false;
  return true;
}

}  // namespace ironshift
