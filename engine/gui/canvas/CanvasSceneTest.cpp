// A canvas authored in a scene file: laid out as written, its buttons' actions bound to the
// scene's objects, and errors in its actions reported when the file loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/gui/canvas/Button.h"
#include "engine/gui/canvas/InputField.h"
#include "engine/gui/canvas/Text.h"
#include "tests/support/CanvasTesting.h"

// Receives the authored actions: at file scope so its registered name is bare.
class CanvasSceneProbe : public engine::Component {
 public:
  // The names registered here are the ones the scene files give as "method", so renaming one
  // breaks the authored actions that use it.
  static void Describe(engine::ClassBuilder<CanvasSceneProbe>& c) {
    c.Message("Open", &CanvasSceneProbe::Open);
    c.Message("Select", &CanvasSceneProbe::Select);
    c.Message("Create", &CanvasSceneProbe::Create);
    c.Message("SetPort", &CanvasSceneProbe::SetPort);
  }
  void Open(std::string panel) { calls.push_back("open " + panel); }
  void Select(int index) { calls.push_back("select " + std::to_string(index)); }
  // A null field is recorded as "nothing", so an argument that fails to resolve shows up as a
  // wrong entry and not as a crash.
  void Create(engine::ui::InputField* field) { calls.push_back("create " + (field ? field->text() : "nothing")); }
  void SetPort(std::string text) { calls.push_back("port " + text); }
  // One entry per call, in call order: comparing the whole vector checks the arguments, their
  // order and that nothing ran twice.
  std::vector<std::string> calls;
};
VANTOR_COMPONENT(CanvasSceneProbe, engine::Component);

namespace {

using engine::GameObject;

// Sizes are in canvas units. Panel stretches over the canvas less 20 units each way, Play hangs
// from the panel's bottom middle, and Port starts with four characters under a limit of five,
// leaving room for exactly one more.
const char* kMenuScene = R"({"objects": [
  {"name": "Menu", "components": [{"type": "CanvasSceneProbe"}]},
  {"name": "Canvas", "components": [
     {"type": "Canvas", "scaleMode": 1, "referenceResolution": [400, 300]}],
   "children": [
     {"name": "Panel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]},
        {"type": "Image", "color": "#202020"}],
      "children": [
        {"name": "Play", "components": [
           {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
            "anchoredPosition": [0, 10], "sizeDelta": [120, 30]},
           {"type": "Image"},
           {"type": "Button", "onClick": [
              {"target": "Menu", "method": "Open", "argument": "Play"},
              {"target": "Menu", "method": "Select", "argument": 2},
              {"target": "Menu", "method": "Create", "argument": {"object": "Canvas/Panel/Port", "component": "InputField"}}]}],
         "children": [
           {"name": "Label", "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"type": "Text", "text": "Play", "fontSize": 12, "alignment": 4}]}]},
        {"name": "Port", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [10, 60], "sizeDelta": [100, 20]},
           {"type": "Image"},
           {"type": "InputField", "text": "7777", "characterLimit": 5,
            "onEndEdit": [{"target": "Menu", "method": "SetPort", "argument": {"dynamic": true}}]}]}]}]}]})";

class CanvasScene : public ::testing::Test {
 protected:
  // Options() reads assets_, so assets_ must stay declared before device_: members are constructed
  // in declaration order, and the folder has to exist before the device is pointed at it.
  CanvasScene() : device_(Options()) {}
  support::DevicesOptions Options() {
    support::DevicesOptions options;
    options.assetsFolder = assets_.path();
    return options;
  }
  // The file goes where LoadSceneNow looks for a scene of that name; writing the same name again
  // replaces the earlier scene.
  void Write(const std::string& name, const std::string& text) {
    support::WriteFile(assets_.path() / "scenes" / (name + ".json"), text);
  }

  support::TempFolder assets_{"vantor-canvas"};
  canvastest::CanvasDevice device_;
};

TEST_F(CanvasScene, AuthoredCanvasLaysOutAndItsButtonRunsTheBoundActions) {
  Write("menu", kMenuScene);
  // LoadSceneNow returns its error text, so an empty string means the scene loaded.
  ASSERT_EQ(device_.world().LoadSceneNow("menu"), "");
  engine::GuiRecorder gui(device_.world());
  // Nothing can be found or clicked until a frame has laid out the canvas and recorded its
  // controls.
  gui.Step();

  // 400 × 300 reference on an 800 × 600 screen: two pixels per unit.
  GameObject* panel = device_.world().Find("Canvas/Panel");
  ASSERT_NE(panel, nullptr);
  // The panel is 400 - 20 by 300 - 20 units, or 760 by 560 pixels, centred with a 20 pixel margin
  // on each side.
  EXPECT_EQ(panel->GetComponent<engine::ui::RectTransform>()->screenRect(), (engine::Rect{20, 20, 760, 560}));
  const engine::ControlRecord* play = gui.Find("Play", "Button");
  ASSERT_NE(play, nullptr) << gui.Dump();
  // 120 by 30 units become 240 by 60 pixels. Centred on x = 400, the button starts at 280; its y
  // is the panel's 20 plus 10 units (20 pixels), counted from the bottom of the screen.
  EXPECT_EQ(play->rect, (engine::Rect{280, 40, 240, 60}));
  EXPECT_EQ(play->text, "Play");
  const engine::PaintCommand* label = gui.FindText("Play");
  ASSERT_NE(label, nullptr);
  // The authored font size of 12 units is scaled like the rectangles: 12 × 2 = 24 pixels.
  EXPECT_FLOAT_EQ(label->fontSize, 24);
  EXPECT_EQ(label->anchor, engine::TextAnchor::MiddleCenter);

  auto* probe = device_.world().Find("Menu")->GetComponent<CanvasSceneProbe>();
  ASSERT_TRUE(gui.Click("Play"));
  // One click runs all three actions in the order they were written. The last receives the
  // InputField component found on Port, whose text is still the authored 7777.
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"open Play", "select 2", "create 7777"}));

  probe->calls.clear();
  // Only the "1" fits after 7777, so the other digits are dropped. The newline ends the edit, and
  // onEndEdit passes the field's current text because its argument is dynamic.
  ASSERT_TRUE(gui.Type("Port", "1234567\n"));
  EXPECT_EQ(probe->calls, std::vector<std::string>{"port 77771"});
}

// Each case breaks one thing in the onClick list, and the load error must name both the field and
// the offending part.
TEST_F(CanvasScene, BrokenActionsAreLoadErrorsNamingTheField) {
  struct Case {
    std::string name;
    std::string onClick;
    // A fragment the message must contain, not the whole message, so the wording can change
    // freely.
    std::string error;
  };
  // The dynamic case fails because a button's click carries no value to pass on, unlike the text
  // that onEndEdit hands over in the menu scene.
  const Case cases[] = {
      {"a target that is not in the scene", R"([{"target": "Nowhere", "method": "Open"}])", "Nowhere"},
      {"no method", R"([{"target": "Menu"}])", "method"},
      {"an unknown key", R"([{"target": "Menu", "method": "Open", "when": 1}])", "when"},
      {"a value for an event without one", R"([{"target": "Menu", "method": "Open", "argument": {"dynamic": true}}])",
       "no value"},
      {"an unknown component class", R"([{"target": "Menu", "method": "Create", "argument": {"object": "Menu", "component": "Nope"}}])",
       "Nope"},
  };
  for (const Case& c : cases) {
    // Menu and its probe are present every time, so a missing target can only come from the case
    // itself.
    Write("broken", R"({"objects": [{"name": "Menu", "components": [{"type": "CanvasSceneProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Button", "onClick": )" + c.onClick + "}]}]}");
    std::string error = device_.world().LoadSceneNow("broken");
    // EXPECT and not ASSERT, so one failing case doesn't hide those after it; the case name in the
    // output tells which it was.
    EXPECT_NE(error.find("onClick"), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// How the game's screens fill a list: copies of an entry template placed one under another,
// each entry's button bound to its own copy.
TEST_F(CanvasScene, TemplateRowsFillAListAndBindToTheirOwnCopy) {
  // The probe sits on the row itself, so every copy keeps its own call list and an action bound to
  // the wrong copy would be noticed.
  support::WriteFile(assets_.path() / "templates" / "ui" / "Row.json", R"({"name": "Row", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [120, 20]},
      {"type": "Image"},
      {"type": "CanvasSceneProbe"},
      {"type": "Button", "onClick": [{"target": "", "method": "Open", "argument": "row"}]}],
    "children": [{"name": "Name", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Text", "text": "?"}]}]})");
  Write("list", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "List", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "anchoredPosition": [10, 10], "sizeDelta": [200, 10]}]}]}]})");
  ASSERT_EQ(device_.world().LoadSceneNow("list"), "");
  engine::Prefab row = engine::LoadPrefab("templates/ui/Row");
  ASSERT_TRUE(row);
  GameObject* list = device_.world().Find("Canvas/List");
  auto* listRt = list->GetComponent<engine::ui::RectTransform>();

  const std::vector<std::string> names = {"Camp 2/8", "Base 1/4", "Fort 0/2"};
  std::vector<CanvasSceneProbe*> probes;
  for (size_t i = 0; i < names.size(); ++i) {
    // Made as a child of the list, so the row's bottom-left anchors and its position are relative
    // to the list's rectangle.
    GameObject* entry = engine::Instantiate(row, {0, 0, 0}, engine::math::Identity(), list);
    auto* rt = entry->GetComponent<engine::ui::RectTransform>();
    float h = rt->rect().height;
    // Rows are 20 high with a gap of 5, so they start at 0, 25 and 50 within the list.
    rt->anchoredPosition = {5, float(i) * (h + 5)};
    // Replaces the template's "?" with a distinct text, by which the recorder finds the row's
    // button below.
    entry->Find("Name")->GetComponent<engine::ui::Text>()->text = names[i];
    // Kept in row order, so probes[1] belongs to "Base 1/4".
    probes.push_back(entry->GetComponent<CanvasSceneProbe>());
  }
  // Three rows of 25 give a height of 75. With the pivot at the bottom left, the list grows
  // upwards and its origin stays at 10, 10.
  listRt->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, 25.f * float(names.size()));

  engine::GuiRecorder gui(device_.world());
  gui.Step();
  EXPECT_EQ(listRt->screenRect(), (engine::Rect{10, 10, 200, 75}));
  const engine::ControlRecord* base = gui.Find("Base 1/4", "Button");
  ASSERT_NE(base, nullptr) << gui.Dump();
  // The list's origin 10, 10 plus the second row's offset 5, 25 gives 15, 35; this canvas sets no
  // scaling, and one unit is one pixel.
  EXPECT_EQ(base->rect, (engine::Rect{15, 35, 120, 20}));
  ASSERT_TRUE(gui.Click("Base 1/4"));
  // The neighbours' empty lists matter as much as the clicked row's entry: they show the action
  // did not reach another copy.
  EXPECT_TRUE(probes[0]->calls.empty());
  EXPECT_EQ(probes[1]->calls, std::vector<std::string>{"open row"});
  EXPECT_TRUE(probes[2]->calls.empty());
}

}  // namespace
