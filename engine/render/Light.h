#pragma once
// Light: the directional light (the sun). It shines along its object's +Z; `color` times
// `intensity` is what it adds to a surface facing it. The renderer uses the first enabled light
// on an active object; the others are kept but not drawn with.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class ClassBuilder;

enum class LightType : int { Spot = 0, Directional = 1, Point = 2 };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1, 0.96f, 0.9f, 1};
  float intensity = 1;

  static void Describe(ClassBuilder<Light>& c);

  // The direction the light travels in, in world space (unit length).
  Vec3 direction() const;
  // The light the renderer uses in this world, or null.
  static Light* Sun(World& world);
};

}  // namespace engine
