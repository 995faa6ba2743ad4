/*
 * Picks a world's sun and derives its direction from the object's transform on each call, so no
 * direction is stored here and turning the object turns the light.
 */
#include "engine/render/Light.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

void Light::Describe(ClassBuilder<Light>& c) {
  c.Field("type", &Light::type);
  c.Field("color", &Light::color);
  c.Field("intensity", &Light::intensity);
}

Vec3 Light::direction() const { return math::Normalized(transform().forward()); }

Light* Light::Sun(World& world) {
  // The first match in the order the world lists them wins; disabled, spot and point lights are
  // passed over.
  for (Light* light : world.FindObjectsOfType<Light>())
    if (light->enabled() && light->type == LightType::Directional) return light;
  return nullptr;
}

VANTOR_COMPONENT(Light, engine::Component);

}  // namespace engine
