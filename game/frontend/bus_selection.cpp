#include "game/frontend/bus_selection.h"

#include "engine/core/describe.h"

namespace ironshift {

void RegisterBusSelectionGlobals() {
  RegisterGlobal("BusSelection", [](Describer& d) { d.Field("vehcileNumber", BusSelection::vehcileNumber); });
}

}  // namespace ironshift
