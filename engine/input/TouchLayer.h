#pragma once
// TouchLayer: the on-screen touch controls as the input system sees them; engine/gui's
// TouchControls lays them out and draws them. They see every finger first and take those that
// land on them; the others are the pointer.
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

namespace engine {

// Where a finger is in its touch.
enum class TouchPhase { Down, Move, Up };

class TouchLayer {
 public:
  // A finger in pixels: true when the controls take it.
  virtual bool OnFinger(int64_t finger, glm::vec2 position, TouchPhase phase) = 0;
  // At the start of a frame: hidden controls let go of everything.
  virtual void Latch() = 0;
  // Where a finger the controls hold is now.
  virtual std::optional<glm::vec2> FingerPosition(int64_t finger) const = 0;
  // The input system is going first: the controls must not call it again.
  virtual void InputGone() = 0;

 protected:
  ~TouchLayer() = default;
};

}  // namespace engine
