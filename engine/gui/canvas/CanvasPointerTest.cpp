// Pointer events on the canvas: what the pointer hits, clicks on buttons, hover enter/exit,
// and dragging from one slot to another with the drop delivered.
#include "engine/gui/canvas/CanvasSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/gui/canvas/Button.h"
#include "engine/gui/canvas/CanvasGroup.h"
#include "engine/gui/canvas/CanvasUtil.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/RectMask2D.h"
#include "engine/gui/canvas/ScrollRect.h"
#include "engine/gui/canvas/Text.h"
#include "tests/support/CanvasTesting.h"

// A receiver of button actions, by message name, at file scope so its registered name is bare.
class CanvasActionProbe : public engine::Component {
 public:
  // The strings given here are what an action's method field must match; the click test below uses
  // both.
  static void Describe(engine::ClassBuilder<CanvasActionProbe>& c) {
    c.Message("Pressed", &CanvasActionProbe::Pressed);
    c.Message("Named", &CanvasActionProbe::Named);
  }
  void Pressed() { ++presses; }
  void Named(std::string text) { names.push_back(std::move(text)); }
  int presses = 0;
  std::vector<std::string> names;
};
VANTOR_COMPONENT(CanvasActionProbe, engine::Component);

namespace {

using canvastest::CanvasDevice;
using canvastest::CenterOf;
using engine::GameObject;
using engine::ui::PointerEventData;

// Writes every event it receives into a shared log: "enter A", "drop B <- A", ...
class EventLogger : public engine::Component,
                    public engine::ui::PointerEnterHandler,
                    public engine::ui::PointerExitHandler,
                    public engine::ui::PointerDownHandler,
                    public engine::ui::PointerUpHandler,
                    public engine::ui::PointerClickHandler,
                    public engine::ui::BeginDragHandler,
                    public engine::ui::DragHandler,
                    public engine::ui::EndDragHandler,
                    public engine::ui::DropHandler {
 public:
  // The log is borrowed from the test. Several loggers write to the same one, so it shows the
  // order of events between objects as well as on each of them.
  explicit EventLogger(std::vector<std::string>* log) : log_(log) {}
  void OnPointerEnter(const PointerEventData&) override { Add("enter"); }
  void OnPointerExit(const PointerEventData&) override { Add("exit"); }
  void OnPointerDown(const PointerEventData&) override { Add("down"); }
  void OnPointerUp(const PointerEventData&) override { Add("up"); }
  void OnPointerClick(const PointerEventData&) override { Add("click"); }
  void OnBeginDrag(const PointerEventData& e) override {
    Add("begin");
    // Without makeIcon the object still logs its drag, but icon_ stays null and the later handlers
    // skip the icon.
    if (makeIcon) MakeIcon(e);
  }
  // Writes nothing to the log, so the expected lists below hold no entry for the moves between
  // begin and end.
  void OnDrag(const PointerEventData& e) override {
    if (engine::GameObject* icon = icon_.get())
      icon->GetComponent<engine::ui::RectTransform>()->SetScreenPosition(e.position);
  }
  void OnEndDrag(const PointerEventData&) override {
    Add("end");
    // The object can still be found until a later frame, so the test steps once more before it
    // checks that the icon is gone.
    if (icon_) world().Destroy(icon_);
  }
  void OnDrop(const PointerEventData& e) override {
    // Add puts the receiver's name last, so A dropped on B reads "drop <- A B".
    Add("drop <- " + (e.pointerDrag ? e.pointerDrag->name() : std::string("nothing")));
  }

  bool makeIcon = false;

 private:
  void Add(const std::string& what) { log_->push_back(what + " " + name()); }
  // What an inventory slot does: an icon under the pointer, last on the canvas, that lets the
  // pointer through to the slot below it.
  void MakeIcon(const PointerEventData& e) {
    engine::ui::Canvas* canvas = engine::ui::RootCanvasOf(gameObject());
    GameObject* icon = world().CreateObject("icon");
    icon->SetParent(&canvas->gameObject(), false);
    engine::ui::SetAsLastSibling(*icon);
    auto* rt = icon->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = {40, 40};
    rt->SetScreenPosition(e.position);
    icon->AddComponent<engine::ui::Image>();
    // The icon's picture is a raycast target and the last sibling, right under the pointer. If its
    // group blocked raycasts, the pointer would hit the icon instead of slot B, and B would get
    // neither the enter nor the drop.
    icon->AddComponent<engine::ui::CanvasGroup>()->blocksRaycasts = false;
    // Held as a Ref, which OnDrag and OnEndDrag test before use, since the icon comes and goes
    // with each drag.
    icon_ = engine::Ref<GameObject>(icon);
  }

  std::vector<std::string>* log_;
  engine::Ref<GameObject> icon_;
};

class CanvasPointer : public ::testing::Test {
 protected:
  CanvasPointer() {
    canvas_ = device_.MakeCanvas();
    root_ = &canvas_->gameObject();
  }
  GameObject* ImageBox(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* o = device_.Box(parent, name, x, y, w, h);
    o->AddComponent<engine::ui::Image>();
    return o;
  }
  // Steps a frame before asking, so that objects, sibling moves and sorting changes made since the
  // last call count. A point with no target under it gives "none".
  std::string HitName(engine::Vec2 p) {
    device_.Step();
    GameObject* hit = engine::ui::CanvasSystem::Of(device_.world()).Raycast(p);
    return hit ? hit->name() : "none";
  }

  CanvasDevice device_;
  engine::ui::Canvas* canvas_;
  GameObject* root_;
};

TEST_F(CanvasPointer, TopmostRaycastTargetInBlockingGroupsIsHit) {
  struct Case {
    std::string name;
    bool frontRaycast;
    bool frontGroupBlocks;
    bool frontActive;
    std::string expected;
  };
  const Case cases[] = {
      {"the later sibling is on top", true, true, true, "Front"},
      {"a picture that is no raycast target is passed over", false, true, true, "Back"},
      {"a group that does not block lets the pointer through", true, false, true, "Back"},
      {"an inactive element is not there", true, true, false, "Back"},
  };
  for (const Case& c : cases) {
    // Each case builds its own device, so objects from an earlier case cannot be hit in a later
    // one.
    CanvasDevice device;
    GameObject* root = &device.MakeCanvas()->gameObject();
    device.Box(root, "Back", 0, 0, 200, 200)->AddComponent<engine::ui::Image>();
    GameObject* panel = device.Box(root, "Panel", 50, 50, 100, 100);
    panel->AddComponent<engine::ui::CanvasGroup>()->blocksRaycasts = c.frontGroupBlocks;
    // Boxes are placed relative to their parent: Front fills Panel and covers 50 to 150 on both
    // axes. The probe at (100, 100) is thus inside Front and Back alike, and only the case's flags
    // decide between them.
    GameObject* front = device.Box(panel, "Front", 0, 0, 100, 100);
    front->AddComponent<engine::ui::Image>()->raycastTarget = c.frontRaycast;
    front->SetActive(c.frontActive);
    device.Step();
    GameObject* hit = engine::ui::CanvasSystem::Of(device.world()).Raycast({100, 100});
    EXPECT_EQ(hit ? hit->name() : "none", c.expected) << c.name;
  }
}

TEST_F(CanvasPointer, ChildrenLaterSiblingsAndHigherCanvasesDrawOnTop) {
  GameObject* parent = ImageBox(root_, "Parent", 0, 0, 100, 100);
  ImageBox(parent, "Child", 0, 0, 50, 50);
  EXPECT_EQ(HitName({10, 10}), "Child");
  // Inside Parent but outside the 50 × 50 Child, so the parent's own picture is hit.
  EXPECT_EQ(HitName({75, 75}), "Parent");
  EXPECT_EQ(HitName({300, 300}), "none");

  GameObject* a = ImageBox(root_, "A", 200, 200, 50, 50);
  // Same place and size as A, so only the sibling order can tell them apart.
  ImageBox(root_, "B", 200, 200, 50, 50);
  EXPECT_EQ(HitName({210, 210}), "B");
  engine::ui::SetAsLastSibling(*a);
  EXPECT_EQ(HitName({210, 210}), "A");

  // A canvas made earlier with a higher sorting order covers this one.
  engine::ui::Canvas* overlay = device_.MakeCanvas("Overlay");
  // Popup is only 10 × 10, so the probe moves to (205, 205), a point that lies in A, B and Popup
  // together.
  ImageBox(&overlay->gameObject(), "Popup", 200, 200, 10, 10);
  EXPECT_EQ(HitName({205, 205}), "Popup");
  // A lower order puts the whole overlay under the first canvas, where A is still the last
  // sibling.
  overlay->sortingOrder = -1;
  EXPECT_EQ(HitName({205, 205}), "A");
}

TEST_F(CanvasPointer, MaskClipsWhatThePointerCanHit) {
  GameObject* view = device_.Box(root_, "View", 0, 0, 100, 100);
  view->AddComponent<engine::ui::RectMask2D>();
  // The row spans y 80 to 130 and the view ends at 100. Both probes below lie inside the row, so
  // only the mask can make the second one miss.
  ImageBox(view, "Row", 0, 80, 100, 50);  // half outside the view
  EXPECT_EQ(HitName({50, 90}), "Row");
  EXPECT_EQ(HitName({50, 110}), "none");
}

TEST_F(CanvasPointer, ClickRunsTheBoundActionOnceAndListenersAfter) {
  GameObject* menu = device_.world().CreateObject("Menu");
  auto* probe = menu->AddComponent<CanvasActionProbe>();
  GameObject* play = ImageBox(root_, "Play", 100, 100, 120, 40);
  auto* button = play->AddComponent<engine::ui::Button>();
  GameObject* label = device_.Element(play, "Label", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
  label->AddComponent<engine::ui::Text>()->text = "Play <color=red>now</color>";
  engine::ui::UIAction action;
  action.target = engine::Ref<GameObject>(menu);
  action.method = "Pressed";
  // The list takes a copy, so the same variable can be changed and pushed again: the first entry
  // keeps "Pressed" and both keep Menu as their target.
  button->onClick.actions.push_back(action);
  action.method = "Named";
  action.argument = engine::ui::UIAction::Argument::Text;
  action.textValue = "play";
  button->onClick.actions.push_back(action);
  std::vector<std::string> order;
  // The listener runs once more after Menu has been destroyed. The Ref then tests false, where a
  // plain pointer would dangle.
  engine::Ref<CanvasActionProbe> probeRef(probe);
  button->onClick.AddListener([&] {
    order.push_back("listener after " + (probeRef ? std::to_string(probeRef->presses) : std::string("none")));
  });

  engine::GuiRecorder gui(device_.world());
  // One frame has to be drawn before the recorder has any controls to look through.
  gui.Step();
  ASSERT_TRUE(gui.Click("Play now")) << gui.Dump();  // found by its shown text
  EXPECT_EQ(probe->presses, 1);
  EXPECT_EQ(probe->names, std::vector<std::string>{"play"});
  // The listener already reads a count of 1, which shows that the authored actions run before the
  // listeners added in code.
  EXPECT_EQ(order, std::vector<std::string>{"listener after 1"});

  // Pressed on the button, released off it: no click.
  device_.MoveTo(CenterOf(play));
  device_.Down();
  device_.MoveTo({500, 500});
  device_.Up();
  EXPECT_EQ(probe->presses, 1);

  // A target that has gone is skipped with a line in the log, not a crash.
  device_.world().Destroy(menu);
  device_.Step();
  // Found by the object's name this time; the text it shows is still "Play now".
  ASSERT_TRUE(gui.Click("Play"));
  EXPECT_TRUE(device_.world().log().Contains("its target is gone"));
  // Both actions have lost their target, yet the listener is still called.
  EXPECT_EQ(order.back(), "listener after none");
}

TEST_F(CanvasPointer, NonInteractableGroupBlocksClicksAndHidesWhatIsBelow) {
  int backClicks = 0, frontClicks = 0;
  GameObject* back = ImageBox(root_, "Back", 0, 0, 300, 300);
  back->AddComponent<engine::ui::Button>()->onClick.AddListener([&] { ++backClicks; });
  GameObject* panel = device_.Box(root_, "Panel", 0, 0, 300, 300);
  auto* group = panel->AddComponent<engine::ui::CanvasGroup>();
  GameObject* front = ImageBox(panel, "Front", 100, 100, 100, 100);
  auto* frontButton = front->AddComponent<engine::ui::Button>();
  frontButton->onClick.AddListener([&] { ++frontClicks; });

  // The point (150, 150) lies in Front, which covers 100 to 200, and in Back below it. The two
  // counters show which button took each click.
  device_.ClickAt({150, 150});
  EXPECT_EQ(frontClicks, 1);

  group->interactable = false;
  EXPECT_FALSE(frontButton->IsInteractable());
  device_.ClickAt({150, 150});
  EXPECT_EQ(frontClicks, 1);
  // Front is still what the pointer hits, so the click is swallowed there and does not fall
  // through to Back.
  EXPECT_EQ(backClicks, 0);

  // The button's own flag does the same; its picture takes the disabled colour.
  group->interactable = true;
  frontButton->interactable = false;
  device_.ClickAt({150, 150});
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(front->GetComponent<engine::ui::Image>()->tint, frontButton->disabledColor);

  // A group that lets the pointer through sends the click to what is below.
  group->blocksRaycasts = false;
  device_.ClickAt({150, 150});
  EXPECT_EQ(backClicks, 1);
}

TEST_F(CanvasPointer, DragFromSlotToSlotDeliversTheDropWithTheDraggedObject) {
  std::vector<std::string> log;
  GameObject* a = ImageBox(root_, "A", 0, 0, 100, 100);
  a->AddComponent<EventLogger>(&log)->makeIcon = true;
  GameObject* b = ImageBox(root_, "B", 200, 0, 100, 100);
  b->AddComponent<EventLogger>(&log);

  device_.MoveTo({50, 50});
  device_.Down();
  // The move is 10 pixels against a threshold of 5, so the drag begins here, and the icon with it.
  device_.MoveTo({60, 50});   // past the drag threshold, still over A (under the icon)
  device_.MoveTo({250, 50});  // over B
  ASSERT_NE(device_.world().Find("Canvas/icon"), nullptr);
  // OnDrag moved the icon to the pointer in the same frame, so its centre is the pointer's
  // position.
  EXPECT_EQ(device_.world().Find("Canvas/icon")->GetComponent<engine::ui::RectTransform>()->screenRect().center(),
            engine::Vec2(250, 50));
  device_.Up();
  // B is entered while the drag runs. The release goes to A, which took the press, although the
  // pointer is over B; only the drop goes to B. There is no click, because a drag took place.
  const std::vector<std::string> expected = {
      "enter A", "down A", "begin A", "exit A", "enter B", "up A", "drop <- A B", "end A",
  };
  EXPECT_EQ(log, expected);
  device_.Step();
  EXPECT_EQ(device_.world().Find("Canvas/icon"), nullptr);
}

TEST_F(CanvasPointer, HoverEntersAndExitsAlongTheHierarchy) {
  std::vector<std::string> log;
  // Panel and Slot both log, and Slot lies inside Panel, so entering or leaving the pair shows the
  // order along the branch.
  GameObject* panel = ImageBox(root_, "Panel", 0, 0, 200, 200);
  panel->AddComponent<EventLogger>(&log);
  GameObject* slot = ImageBox(panel, "Slot", 0, 0, 50, 50);
  slot->AddComponent<EventLogger>(&log);
  GameObject* other = ImageBox(root_, "Other", 300, 0, 50, 50);
  other->AddComponent<EventLogger>(&log);

  device_.MoveTo({10, 10});    // onto the slot: the slot, then its panel
  // Panel is still hovered as Slot's parent, so only Slot gets an exit and Panel is not entered a
  // second time.
  device_.MoveTo({100, 100});  // off the slot, still in the panel
  // The two branches meet at the canvas object, so Panel gets its exit before Other gets its
  // enter.
  device_.MoveTo({310, 10});   // to another branch
  device_.input().MovePointer({10, 10});
  device_.Step();
  // The pointer has not moved: locking the cursor alone ends the hover, with exits for Slot and
  // then Panel.
  engine::InputSystem::Of(device_.world()).SetCursorLocked(true);  // mouse look: nothing hovered
  device_.Step();
  const std::vector<std::string> expected = {
      "enter Slot", "enter Panel", "exit Slot",   "exit Panel", "enter Other",
      "exit Other", "enter Slot",  "enter Panel", "exit Slot",  "exit Panel",
  };
  EXPECT_EQ(log, expected);
}

TEST_F(CanvasPointer, DestroyingTheDraggedObjectEndsTheDragWithoutADrop) {
  std::vector<std::string> log;
  GameObject* a = ImageBox(root_, "A", 0, 0, 100, 100);
  a->AddComponent<EventLogger>(&log);
  GameObject* b = ImageBox(root_, "B", 200, 0, 100, 100);
  b->AddComponent<EventLogger>(&log);
  device_.MoveTo({50, 50});
  device_.Down();
  // Moves 20 pixels, well past the threshold, so a drag of A is running when A is destroyed.
  device_.MoveTo({70, 50});
  device_.world().Destroy(a);
  device_.MoveTo({250, 50});
  // Released over B, whose logger would have written a drop line if one had been delivered.
  device_.Up();
  // Only drops are ruled out; the other events may appear in the log in any number.
  for (const std::string& line : log) EXPECT_EQ(line.find("drop"), std::string::npos) << line;
}

TEST_F(CanvasPointer, WheelAndDragScrollAListWithinItsLimits) {
  GameObject* view = device_.Box(root_, "View", 0, 0, 100, 50);
  view->AddComponent<engine::ui::RectMask2D>();
  auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
  GameObject* rows = device_.Box(view, "Rows", 0, 0, 100, 200);
  scroll->content = engine::Ref<engine::ui::RectTransform>(rows->GetComponent<engine::ui::RectTransform>());
  // Ten rows of 20 pixels fill the 200 pixel content. The view shows 50 of them, so the list can
  // travel 150.
  for (int i = 0; i < 10; ++i) ImageBox(rows, "Row" + std::to_string(i), 0, 20.f * i, 100, 20);
  // Reads 0 with the first row at the top and goes negative as later rows come into view, down to
  // −150.
  auto position = [&] { return rows->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y; };

  engine::GuiRecorder gui(device_.world());
  gui.Step();
  struct Turn {
    float wheel;
    float expected;
  };
  // Turning down shows later rows; the list stops with its last row at the bottom of the view,
  // and with its first row at the top.
  const Turn turns[] = {{-1, -20}, {-2, -60}, {-10, -150}, {1, -130}, {100, 0}};
  // Each turn starts where the last one ended, at 20 pixels per wheel unit: −20, then −60. Ten
  // more units would reach −260 but stop at −150; one unit back gives −130, and 100 units stop at
  // 0.
  for (const Turn& t : turns) {
    gui.Scroll({50, 25}, t.wheel);
    EXPECT_FLOAT_EQ(position(), t.expected) << t.wheel;
  }
  // The list is back at its start, so y 45 falls in the third row, which spans 40 to 60.
  EXPECT_EQ(HitName({50, 45}), "Row2");

  // Dragging a row moves the list with the pointer (the rows themselves do not drag).
  ASSERT_TRUE(gui.DragPoints({50, 40}, {50, 10}));
  // The pointer goes up 30 pixels and the list follows by all 30; the pixels spent reaching the
  // drag threshold are not lost.
  EXPECT_FLOAT_EQ(position(), -30);
  // The share of the travel covered so far, 30 / 150 = 0.2, so 0 is the top of the list.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.2f, 1e-5f);
}

}  // namespace
