/*
 * Turns a camera's fields and its object's transform into a drawing order, view and projection
 * matrices, and conversions between world and screen points. The projection and the conversions
 * back to the world pass the authored values through the same clamping helpers, so they agree even
 * when a field is out of range. Overloads without a size forward to those that take one, using the
 * current screen size. No matrix is stored on the camera, so a changed field takes effect at the
 * next call.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/core/Screen.h"

namespace engine {

namespace {

// Authored values are clamped to what a projection can use, so a stray 0 or 180 cannot turn
// every screen point into NaN.
float SafeFov(float fov) { return std::clamp(std::isfinite(fov) ? fov : 60.f, 0.01f, 179.f); }
float SafeNear(float nearPlane) { return std::isfinite(nearPlane) && nearPlane > 1e-4f ? nearPlane : 1e-4f; }
// Keeps far beyond near, as the projection divides by their difference. With near 0.3, a far plane
// of 0.2 becomes 0.3003 + 0.001 = 0.3013.
float SafeFar(float nearPlane, float farPlane) {
  return std::isfinite(farPlane) && farPlane > nearPlane * 1.001f ? farPlane : nearPlane * 1.001f + 1e-3f;
}
float SafeAspect(Vec2 size) { return size.x > 0 && size.y > 0 ? size.x / size.y : 1.f; }

}  // namespace

void Camera::Describe(ClassBuilder<Camera>& c) {
  c.Field("fieldOfView", &Camera::fieldOfView);
  c.Field("nearClipPlane", &Camera::nearClipPlane);
  c.Field("farClipPlane", &Camera::farClipPlane);
  c.Field("depth", &Camera::depth);
  c.Field("clearFlags", &Camera::clearFlags);
  c.Field("backgroundColor", &Camera::backgroundColor);
  c.Field("cullingMask", &Camera::cullingMask);
}

Vec2 Camera::screenSize() { return Vec2(float(Screen::width()), float(Screen::height())); }

std::vector<Camera*> Camera::DrawOrder(World& world) {
  std::vector<Camera*> cameras;
  for (Camera* camera : world.FindObjectsOfType<Camera>())
    if (camera->enabled()) cameras.push_back(camera);
  // The sort must be stable so that cameras of equal depth keep the order in which the world
  // listed them.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

std::vector<Camera*> Camera::allCameras() {
  World* world = World::current();
  return world ? DrawOrder(*world) : std::vector<Camera*>();
}

Camera* Camera::main() {
  std::vector<Camera*> cameras = allCameras();
  for (Camera* camera : cameras)
    if (camera->gameObject().CompareTag("MainCamera")) return camera;
  for (Camera* camera : cameras)
    if (camera->clearFlags != CameraClearFlags::DepthOnly && camera->clearFlags != CameraClearFlags::Nothing)
      return camera;
  return nullptr;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  glm::mat4 cameraToWorld = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(cameraToWorld);
}

// The test is written as !(aspect > 0) so that NaN, which fails every comparison, also falls back
// to 1.
glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  float n = SafeNear(nearClipPlane);
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
  return glm::perspectiveLH_NO(SafeFov(fieldOfView) * math::kDeg2Rad, aspect, n, SafeFar(n, farClipPlane));
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return WorldToScreenPoint(world, screenSize()); }

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 size) const {
  Vec4 view = ViewMatrix() * Vec4(world, 1);
  Vec4 clip = ProjectionMatrix(SafeAspect(size)) * view;
  // A point in the camera's own plane has w = 0. The replacement keeps the sign, so points just
  // behind the camera stay mirrored like those further back.
  float w = std::abs(clip.w) < 1e-6f ? (clip.w < 0 ? -1e-6f : 1e-6f) : clip.w;
  Vec2 ndc(clip.x / w, clip.y / w);
  // Y is flipped because clip space points up and pixels count down: on 1280 x 720, ndc (0, 0)
  // gives (640, 360) and ndc y = 1 gives row 0.
  return Vec3((ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y, view.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ScreenToWorldPoint(screen, screenSize()); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, Vec2 size) const {
  // At distance z the view reaches tanHalf * z above the centre, so no matrix inverse is needed.
  // With 60 degrees and z = 10 the top edge is about 5.77 up.
  float tanHalf = std::tan(SafeFov(fieldOfView) * math::kDeg2Rad * 0.5f);
  Vec2 ndc(size.x > 0 ? screen.x / size.x * 2 - 1 : 0, size.y > 0 ? 1 - screen.y / size.y * 2 : 0);
  Vec3 local(ndc.x * tanHalf * SafeAspect(size) * screen.z, ndc.y * tanHalf * screen.z, screen.z);
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const { return ScreenPointToRay(screen, screenSize()); }

Ray Camera::ScreenPointToRay(Vec2 screen, Vec2 size) const {
  float n = SafeNear(nearClipPlane);
  Vec3 onNear = ScreenToWorldPoint(Vec3(screen, n), size);
  // Both points lie on the same line through the camera position, so their difference gives the
  // ray's direction.
  Vec3 further = ScreenToWorldPoint(Vec3(screen, n * 2), size);
  return Ray{onNear, math::Normalized(further - onNear)};
}

VANTOR_COMPONENT(Camera, engine::Component);

}  // namespace engine
