#pragma once

namespace ironshift {

// The five scenes in build order: 0 start-up, 1 main menu, 2 level selection,
// 3 robot selection ("BusSelection"), 4 gameplay ("GamePlay"). The back
// buttons load the current index minus 1, so the order is fixed.
void RegisterBuildList();

}  // namespace ironshift
