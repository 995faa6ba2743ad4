/*
 * Carries one world's GUI state through a frame: the begin step clears the painter and the
 * per-frame marks, the late step runs the draw hooks, and the end step uses what the controls left
 * in the marks to settle focus and the pressed button. Between the late and end steps, a callback
 * registered with the world resets the pass state before each component draws. Input is condensed
 * on demand into a single event per frame, shared by all who ask for it.
 */
#include "engine/gui/GuiSystem.h"

#include <algorithm>

#include "engine/gui/GuiFont.h"
#include "engine/input/Input.h"

namespace engine {

GuiSystem::GuiSystem(World& world) : world_(world) {
  state_.defaultSkin = GUISkin::MakeDefault();
  state_.skin = state_.defaultSkin;
  world_.SetBeforeEachGui([this] { BeginComponentPass(); });
}

// The callback captures this object, so it must be cleared before the object goes away.
GuiSystem::~GuiSystem() { world_.SetBeforeEachGui(nullptr); }

// Closes the previous component's groups first. Only the skin pointer is restored, so edits made
// to the default skin's styles persist.
void GuiSystem::BeginComponentPass() {
  CloseFrames();
  state_.skin = state_.defaultSkin;
  state_.color = state_.contentColor = state_.backgroundColor = Color{1, 1, 1, 1};
  state_.nextControlName.clear();
}

GuiSystem& GuiSystem::Of(World& world) {
  if (GuiSystem* system = world.GetSystem<GuiSystem>()) return *system;
  return world.AddSystem<GuiSystem>(world);
}

GuiSystem* GuiSystem::Current() {
  World* world = World::current();
  return world ? &Of(*world) : nullptr;
}

int GuiSystem::AddDrawHook(std::function<void()> draw, int order) {
  const int id = nextHookId_++;
  // upper_bound lands after equal orders, which keeps ties in insertion order: with orders 0 and
  // 10 present, another 0 goes between them.
  auto at = std::upper_bound(hooks_.begin(), hooks_.end(), order, [](int o, const Hook& h) { return o < h.order; });
  hooks_.insert(at, Hook{id, order, std::move(draw)});
  return id;
}

void GuiSystem::RemoveDrawHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void GuiSystem::FrameBegin() {
  painter_.Clear();
  // No clips need popping for these frames, as the painter has just been cleared.
  state_.frames.clear();
  state_.pressTaken = false;
  state_.releaseTaken = false;
  state_.focusClaimed = false;
  state_.wheelTaken = false;
  state_.typedThisFrame.clear();
  state_.scrolledThisFrame.clear();
}

void GuiSystem::LateFrame() {
  // A hook may add or remove hooks: walk a copy of the ids.
  std::vector<int> ids;
  for (const Hook& hook : hooks_) ids.push_back(hook.id);
  for (int id : ids) {
    // Looking each id up again skips a hook removed by an earlier one; a hook added during the
    // walk first runs next frame.
    auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
    if (it == hooks_.end()) continue;
    std::function<void()> draw = it->draw;  // survives the hook removing itself
    draw();
  }
  // The immediate-mode pass starts from a clean slate, whatever the canvas left pushed.
  while (painter_.clipDepth() > 0) painter_.PopClip();
  BeginComponentPass();
}

void GuiSystem::CloseFrames() {
  if (!state_.frames.empty() && !state_.warnedUnbalanced) {
    state_.warnedUnbalanced = true;
    world_.log().WriteError("GUI: a group or scroll view was begun and never ended in an OnGui");
  }
  // Each open frame accounts for one pushed clip, so both stacks unwind together.
  for (size_t i = 0; i < state_.frames.size(); ++i) painter_.PopClip();
  state_.frames.clear();
}

void GuiSystem::FrameEnd() {
  // The callback runs only before a component, so the last component's open groups are closed
  // here.
  CloseFrames();
  InputSystem& input = InputSystem::Of(world_);
  // A press on nothing focusable takes the keyboard focus away.
  if (input.GetMouseButtonDown(0) && !state_.focusClaimed) {
    state_.focusedName.clear();
    state_.focusedKey.clear();
  }
  // The pointer went up: whatever was pressed is let go, clicked or not.
  if (input.GetMouseButtonUp(0) || !input.GetMouseButton(0)) state_.pressedKey.clear();
}

// The frame number keys the cache, so changes made through the returned reference last until the
// next frame.
GUIEvent& GuiSystem::currentEvent() {
  const int64_t frame = world_.clock().frameCount;
  if (state_.eventFrame == frame) return state_.event;
  state_.eventFrame = frame;
  InputSystem& input = InputSystem::Of(world_);
  GUIEvent event;
  event.mousePosition = input.mousePosition();
  std::string_view typed = input.inputString();
  if (!typed.empty()) {
    size_t i = 0;
    // Only the first typed character is kept, and it is set whatever type the event gets below.
    event.character = NextCodepoint(typed, i);
  }
  // Keys that end or steer editing first, then the rest in code order.
  static constexpr KeyCode kFirst[] = {KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Escape, KeyCode::Tab,
                                       KeyCode::Backspace, KeyCode::Delete, KeyCode::UpArrow, KeyCode::DownArrow,
                                       KeyCode::LeftArrow, KeyCode::RightArrow};
  KeyCode down = KeyCode::None;
  for (KeyCode key : kFirst)
    if (input.GetKeyDown(key)) {
      down = key;
      break;
    }
  // Runs only if no key above matched: Return and A pressed together report Return.
  for (int k = 1; down == KeyCode::None && k < kKeyCodeCount; ++k)
    if (input.GetKeyDown(static_cast<KeyCode>(k))) down = static_cast<KeyCode>(k);
  // One type wins per frame: key, then press, release and wheel.
  if (down != KeyCode::None) {
    event.type = EventType::KeyDown;
    event.keyCode = down;
  } else if (input.GetMouseButtonDown(0) || input.GetMouseButtonDown(1) || input.GetMouseButtonDown(2)) {
    event.type = EventType::MouseDown;
    event.button = input.GetMouseButtonDown(0) ? 0 : input.GetMouseButtonDown(1) ? 1 : 2;
  } else if (input.GetMouseButtonUp(0) || input.GetMouseButtonUp(1) || input.GetMouseButtonUp(2)) {
    event.type = EventType::MouseUp;
    event.button = input.GetMouseButtonUp(0) ? 0 : input.GetMouseButtonUp(1) ? 1 : 2;
  } else if (input.mouseScrollDelta() != 0) {
    event.type = EventType::ScrollWheel;
  }
  state_.event = event;
  return state_.event;
}

}  // namespace engine
