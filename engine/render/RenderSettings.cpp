/*
 * Holds the fallback and copying rules for a world's lighting, fog and sky values. Both lookups
 * lead to one shared instance per world, created on demand. A scene component overwrites part of
 * it when enabled, so later edits to the component's fields have no effect until it is enabled
 * again.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"

namespace engine {

RenderSettings& RenderSettings::Of(World& world) {
  if (auto* settings = world.GetSystem<RenderSettings>()) return *settings;
  return world.AddSystem<RenderSettings>();
}

RenderSettings* RenderSettings::current() {
  World* world = World::current();
  return world ? &Of(*world) : nullptr;
}

Color RenderSettings::SkyColor(Vec3 direction) const {
  // Directions below the horizon clamp to 0 and get the horizon colour. Straight up gives t = 1,
  // where the default zenith blue is 0.8 * 0.5 * 2 = 0.8. Fog is not mixed in here.
  float t = std::clamp(math::Normalized(direction).y, 0.f, 1.f);
  auto channel = [&](float horizon, float zenith, float tint) { return (horizon + (zenith - horizon) * t) * tint * 2; };
  return {channel(skyHorizon.r, skyZenith.r, skyTint.r), channel(skyHorizon.g, skyZenith.g, skyTint.g),
          channel(skyHorizon.b, skyZenith.b, skyTint.b), 1};
}

void SceneRenderSettings::Describe(ClassBuilder<SceneRenderSettings>& c) {
  c.Field("ambientLight", &SceneRenderSettings::ambientLight);
  c.Field("fog", &SceneRenderSettings::fog);
  c.Field("fogColor", &SceneRenderSettings::fogColor);
  c.Field("fogDensity", &SceneRenderSettings::fogDensity);
  c.Field("skyTint", &SceneRenderSettings::skyTint);
}

void SceneRenderSettings::OnEnable() {
  RenderSettings& settings = RenderSettings::Of(world());
  settings.ambientLight = ambientLight;
  settings.fog = fog;
  settings.fogColor = fogColor;
  // A negative authored density becomes zero, which means no fog.
  settings.fogDensity = std::max(fogDensity, 0.f);
  settings.skyTint = skyTint;
}

VANTOR_COMPONENT(SceneRenderSettings, engine::Component);

}  // namespace engine
