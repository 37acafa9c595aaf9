#pragma once

// The UI module in one include.
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_system.h"
