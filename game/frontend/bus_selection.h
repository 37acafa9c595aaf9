#pragma once

#include <cstdint>

namespace ironshift {

// The robot chosen on the selection screen, read by the level's health.
class BusSelection {
 public:
  static inline int32_t vehcileNumber = 1;
};

// Makes BusSelection.vehcileNumber reachable by name.
void RegisterBusSelectionGlobals();

}  // namespace ironshift
