#pragma once
// RenderSettings: one device's lighting and atmosphere: the ambient light, distance fog and the
// sky's tint. The sky is a vertical gradient multiplied by twice `skyTint`, so the default grey
// tint (0.5) leaves it as painted; the day-night cycle writes the tint, the fog colour and the
// ambient light each frame. A scene authors its starting values with a SceneRenderSettings
// component, which copies them here when it is enabled.
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

template <class T>
class ClassBuilder;

class RenderSettings final : public WorldSystem {
 public:
  Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  bool fog = false;
  Color fogColor{0.6f, 0.65f, 0.7f, 1};
  float fogDensity = 0.01f;  // exponential-squared fog: visibility exp(-(density * distance)^2)
  Color skyTint{0.5f, 0.5f, 0.5f, 1};
  Color skyZenith{0.25f, 0.45f, 0.8f, 1};
  Color skyHorizon{0.75f, 0.85f, 0.95f, 1};

  // The world's settings, made with the defaults on first use.
  static RenderSettings& Of(World& world);
  // The current world's, or null outside a world.
  static RenderSettings* current();

  // The sky's colour in a direction (what the renderer paints), for tests and tools.
  Color SkyColor(Vec3 direction) const;
};

class SceneRenderSettings : public Component {
 public:
  Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  bool fog = false;
  Color fogColor{0.6f, 0.65f, 0.7f, 1};
  float fogDensity = 0.01f;
  Color skyTint{0.5f, 0.5f, 0.5f, 1};

  static void Describe(ClassBuilder<SceneRenderSettings>& c);
  void OnEnable() override;
};

}  // namespace engine
