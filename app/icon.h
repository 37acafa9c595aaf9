#pragma once

#include <string>

namespace ironshift {

// The game's icon, drawn here in code: the robot's head between a dragon's
// wings on a rounded badge. Written as a PNG of size x size pixels; false
// with the reason when it cannot be written.
bool WriteIcon(const std::string& path, int size, std::string& error);

}  // namespace ironshift
