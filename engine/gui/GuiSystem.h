#pragma once
// GuiSystem: one device's 2D layer. It owns the Painter2D both GUI toolkits draw into and the
// immediate-mode GUI's state (skin, colours, group stack, focus, pressed button).
//
// Each frame: FrameBegin clears the painter; LateFrame (after the late updates) runs the
// draw hooks in order (the retained canvas draws there) and readies the immediate-mode pass;
// then the World runs every component's OnGui, so immediate-mode drawing lands on top. Each
// component's OnGui starts from the defaults (default skin, white colours, no open group), as
// settings made in one component's pass are that pass's. FrameEnd settles what the frame left
// (a press nobody took, the focus).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/gui/Painter.h"

namespace engine {

class GuiSystem final : public WorldSystem {
 public:
  explicit GuiSystem(World& world);
  ~GuiSystem() override;

  // The world's 2D layer, made on first use.
  static GuiSystem& Of(World& world);
  // The current world's, made on first use inside a world; null outside one.
  static GuiSystem* Current();

  Painter2D& painter() { return painter_; }
  const Painter2D& painter() const { return painter_; }
  World& world() { return world_; }

  int screenWidth() const { return Screen::width(world_); }
  int screenHeight() const { return Screen::height(world_); }

  // Runs `draw` every LateFrame, lower `order` first (ties: in the order added). Answers an id
  // for RemoveDrawHook.
  int AddDrawHook(std::function<void()> draw, int order = 0);
  void RemoveDrawHook(int id);

  void FrameBegin() override;
  void LateFrame() override;
  void FrameEnd() override;

  // --- the immediate-mode GUI's state (for GUI) ----------------------------------------------
  struct Frame {
    glm::vec2 origin{0, 0};  // where (0, 0) of the group or content is on screen
    bool scrollView = false;
  };
  struct State {
    std::shared_ptr<GUISkin> defaultSkin;
    std::shared_ptr<GUISkin> skin;
    Color color{1, 1, 1, 1}, contentColor{1, 1, 1, 1}, backgroundColor{1, 1, 1, 1};
    std::vector<Frame> frames;
    std::string nextControlName;

    // The button the pointer went down on (its key), until the pointer goes up.
    std::string pressedKey;
    bool pressTaken = false;    // this frame's press went to a control
    bool releaseTaken = false;  // this frame's release made a click
    // Keyboard focus: a named field by name; an unnamed one by its key.
    std::string focusedName, focusedKey;
    bool focusClaimed = false;  // this frame's press landed on a text field
    std::vector<std::string> typedThisFrame;     // fields that took this frame's typing
    std::vector<std::string> scrolledThisFrame;  // scroll views that took this frame's wheel
    bool wheelTaken = false;

    int64_t eventFrame = -1;
    GUIEvent event;
    bool warnedUnbalanced = false;
  };
  State& state() { return state_; }
  glm::vec2 origin() const { return state_.frames.empty() ? glm::vec2{0, 0} : state_.frames.back().origin; }
  // This frame's event, computed on first use in the frame.
  GUIEvent& currentEvent();
  // Skins read from the assets, by name: the skin, or null and the reason (see LoadGUISkin).
  std::map<std::string, std::pair<std::shared_ptr<GUISkin>, std::string>>& skinAssets() { return skinAssets_; }

 private:
  struct Hook {
    int id;
    int order;
    std::function<void()> draw;
  };
  void CloseFrames();
  void BeginComponentPass();

  World& world_;
  Painter2D painter_;
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  State state_;
  std::map<std::string, std::pair<std::shared_ptr<GUISkin>, std::string>> skinAssets_;
};

}  // namespace engine
