#pragma once
// RectMask2D: clips what its object and everything below it draw to its rectangle (the visible
// part of a scrolled list); the pointer only hits what shows.
#include "engine/core/Component.h"

namespace engine::ui {

class RectMask2D : public Component {};

}  // namespace engine::ui
