#pragma once
// Camera: a view into the world. Every enabled camera on an active object draws each frame, in
// ascending `depth` (equal depths in creation order); a camera that clears only depth (the
// first-person item view) therefore draws over the world camera below it.
//
// The maths is plain and needs no display: the view looks along the object's +Z with +Y up,
// `fieldOfView` is the vertical angle in degrees, and screen points are pixels from the top-left
// corner of the screen (engine::Screen's size, 1280 x 720 on a headless device).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class ClassBuilder;

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, DepthOnly = 3, Nothing = 4 };

class Camera : public Component {
 public:
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  // Bit n set: draws the renderers of layer n (MeshRenderer::layer; terrains and trees are
  // layer 0). The item-view camera draws only the held item's layer over the world camera.
  int cullingMask = -1;
  bool Draws(int layer) const { return layer >= 0 && layer < 32 && (unsigned(cullingMask) >> layer & 1u); }

  static void Describe(ClassBuilder<Camera>& c);

  // The camera tagged "MainCamera" (enabled, on an active object, lowest depth first); without
  // one, the enabled camera of lowest depth that clears the screen. Null when there is none.
  static Camera* main();
  // Every enabled camera of the current world in drawing order.
  static std::vector<Camera*> allCameras();
  static std::vector<Camera*> DrawOrder(World& world);

  // The world-to-view matrix (view space: +X right, +Y up, +Z forward, no scale).
  glm::mat4 ViewMatrix() const;
  // View to clip space for a screen of this aspect (width / height); GL's -1..1 depth range.
  glm::mat4 ProjectionMatrix(float aspect) const;
  // A world point as (x, y) pixels from the top-left and z = its distance in front of the camera
  // along the view axis, in world units. A point behind the camera has z < 0 (its x and y are
  // mirrored through the centre and should not be drawn at).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  // The inverse: pixels (top-left) and a distance in front of the camera back to the world.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const;
  // The ray from the near plane through a pixel (top-left origin).
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ScreenPointToRay(Vec2 screen, Vec2 screenSize) const;

  // The current screen size in pixels (engine::Screen when the GUI layer is present).
  static Vec2 screenSize();
};

}  // namespace engine
