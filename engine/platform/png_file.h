#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ironshift {

// Writes an RGBA picture, rows from the top, as a PNG file; false with the
// reason when it cannot.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace ironshift
