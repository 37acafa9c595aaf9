#pragma once

// The render module in one include.
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/ray.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
