// Canvas layout: anchors, pivots, sizes, nesting, scales and canvas scaling, laid out to
// screen pixels (top-left origin, y down).
#include "engine/gui/canvas/RectTransform.h"

#include <gtest/gtest.h>

#include "tests/support/CanvasTesting.h"

namespace {

using canvastest::CanvasDevice;
using canvastest::Placement;
using engine::Rect;
using engine::Vec2;

// Allows a thousandth of a pixel for float rounding; `what` names the table row in a failure.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

// A Placement lists anchorMin, anchorMax, pivot, anchoredPosition and sizeDelta, in that order. In
// the first row the child's size is 800 - 20 by 600 - 40, and its centred pivot at (400, 300) puts
// the corner at (10, 20). The parent has its own expected rectangle, so a failure shows which
// level went wrong.
struct LayoutCase {
  std::string name;
  Placement parent;     // under the canvas
  Vec2 parentScale;     // the parent's own scale
  Placement child;      // under the parent
  Rect parentPixels;
  Rect childPixels;
};

// Screen 800 × 600, one canvas unit per pixel.
const LayoutCase kLayoutCases[] = {
    {"stretched over the screen, child stretched with margins",
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {1, 1},
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}},
     {0, 0, 800, 600}, {10, 20, 780, 560}},
    {"top-left corner, child in its bottom-right corner",
     {{0, 0}, {0, 0}, {0, 0}, {5, 10}, {100, 50}}, {1, 1},
     {{1, 1}, {1, 1}, {1, 1}, {-5, -10}, {20, 10}},
     {5, 10, 100, 50}, {80, 40, 20, 10}},
    {"bottom-right corner of the screen, positive y moves down",
     {{1, 1}, {1, 1}, {1, 1}, {-5, -10}, {100, 50}}, {1, 1},
     {{0, 0}, {0, 0}, {0, 0}, {0, 5}, {10, 10}},
     {695, 540, 100, 50}, {695, 545, 10, 10}},
    {"centred, child centred and offset",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {1, 1},
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {40, 20}},
     {300, 250, 200, 100}, {410, 270, 40, 20}},
    {"nested: a row stretched across the top of its parent",
     {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200}}, {1, 1},
     {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-20, 30}},
     {100, 100, 200, 200}, {110, 110, 180, 30}},
    {"scaled parent scales its children about its pivot",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {2, 2},
     {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20}},
     {200, 200, 400, 200}, {220, 220, 40, 40}},
    {"scale about a corner pivot keeps that corner",
     {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {100, 100}}, {0.5f, 0.5f},
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
     {50, 50, 50, 50}, {50, 50, 50, 50}},
};

TEST(CanvasLayout, AnchorsPivotsSizesAndScalesLayOutToPixels) {
  for (const LayoutCase& c : kLayoutCases) {
    // Each row gets a fresh device, so no element of an earlier row is left in the scene.
    CanvasDevice device;
    engine::ui::Canvas* canvas = device.MakeCanvas();
    engine::GameObject* parent = device.Element(&canvas->gameObject(), "Parent", c.parent);
    // Only the parent is scaled, and the child has to inherit it. In the row with scale 2 the
    // parent's pivot is at (400, 300) and the child's corner at (310, 260) in unscaled units.
    // Doubling the distance to the pivot puts that corner at (220, 220) and makes the 20-unit
    // child 40 pixels wide.
    parent->GetComponent<engine::ui::RectTransform>()->SetLocalScale(c.parentScale);
    engine::GameObject* child = device.Element(parent, "Child", c.child);
    ExpectRect(parent->GetComponent<engine::ui::RectTransform>()->screenRect(), c.parentPixels, c.name + " (parent)");
    ExpectRect(child->GetComponent<engine::ui::RectTransform>()->screenRect(), c.childPixels, c.name + " (child)");
  }
}

// The constant mode works from scaleFactor; the screen-size mode works from the reference
// resolution and `match`, where 0 follows the width and 1 the height.
struct ScalerCase {
  std::string name;
  engine::ui::Canvas::ScaleMode mode;
  float scaleFactor;
  Vec2 reference;
  float match;
  int width, height;
  float expectedScale;
};

// A screen of 800 × 900 over a reference of 400 × 300 gives 2 by width and 3 by height. In the
// half-way row the ratios are 4 and 1, whose base-2 logarithms 2 and 0 average to 1, so the scale
// is 2; a plain average would give 2.5. A zero factor or reference falls back to 1.
const ScalerCase kScalerCases[] = {
    {"constant pixel size", engine::ui::Canvas::ScaleMode::ConstantPixelSize, 1, {800, 600}, 0, 800, 600, 1},
    {"constant size, factor 2", engine::ui::Canvas::ScaleMode::ConstantPixelSize, 2, {800, 600}, 0, 800, 600, 2},
    {"unusable factor falls back to 1", engine::ui::Canvas::ScaleMode::ConstantPixelSize, 0, {800, 600}, 0, 800, 600, 1},
    {"matching width", engine::ui::Canvas::ScaleMode::ScaleWithScreenSize, 1, {400, 300}, 0, 800, 900, 2},
    {"matching height", engine::ui::Canvas::ScaleMode::ScaleWithScreenSize, 1, {400, 300}, 1, 800, 900, 3},
    {"half way between, in log space", engine::ui::Canvas::ScaleMode::ScaleWithScreenSize, 1, {400, 300}, 0.5f, 1600, 300, 2},
    {"no reference resolution", engine::ui::Canvas::ScaleMode::ScaleWithScreenSize, 1, {0, 0}, 0, 800, 600, 1},
};

TEST(CanvasLayout, ScalerTurnsCanvasUnitsIntoPixels) {
  for (const ScalerCase& c : kScalerCases) {
    CanvasDevice device({}, c.width, c.height);
    engine::ui::Canvas* canvas = device.MakeCanvas();
    canvas->scaleMode = c.mode;
    canvas->scaleFactor = c.scaleFactor;
    canvas->referenceResolution = c.reference;
    canvas->matchWidthOrHeight = c.match;
    // Read straight after the fields are set, without a step, so the scale has to follow them at
    // once.
    EXPECT_NEAR(canvas->scale(), c.expectedScale, 1e-4f) << c.name;
    // A box at (10, 10) of 50 × 20 units lands scaled from the top-left.
    engine::GameObject* box = device.Box(&canvas->gameObject(), "Box", 10, 10, 50, 20);
    // At scale 2, for example, the box is expected at (20, 20) with a size of 100 × 40 pixels.
    float s = c.expectedScale;
    ExpectRect(box->GetComponent<engine::ui::RectTransform>()->screenRect(), {10 * s, 10 * s, 50 * s, 20 * s}, c.name);
    // A stretched element covers the whole screen whatever the scale.
    engine::GameObject* full = device.Element(&canvas->gameObject(), "Full", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    // The scale must cancel out: at 2, a screen 800 pixels wide is 400 units, which map back to
    // 800 pixels.
    ExpectRect(full->GetComponent<engine::ui::RectTransform>()->screenRect(), {0, 0, float(c.width), float(c.height)}, c.name);
  }
}

TEST(CanvasLayout, SizingAndPlacingFromCode) {
  CanvasDevice device;
  engine::ui::Canvas* canvas = device.MakeCanvas();
  engine::GameObject* list = device.Box(&canvas->gameObject(), "List", 0, 0, 300, 100);
  auto* rt = list->GetComponent<engine::ui::RectTransform>();

  rt->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, 250);
  // rect() works from the current fields, so the new height shows without a frame in between.
  EXPECT_FLOAT_EQ(rt->rect().height, 250);
  EXPECT_FLOAT_EQ(rt->rect().width, 300);  // the other axis is left alone

  // A horizontally stretched element keeps its stretch: sizeDelta takes the difference.
  engine::GameObject* row = device.Element(list, "Row", {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 40}});
  auto* rowRt = row->GetComponent<engine::ui::RectTransform>();
  rowRt->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Horizontal, 200);
  // The stretch alone gives the list's full 300 units, so a width of 200 leaves -100 for
  // sizeDelta.
  EXPECT_FLOAT_EQ(rowRt->sizeDelta.x, -100);
  EXPECT_FLOAT_EQ(rowRt->rect().width, 200);

  // Placing by a screen point puts the pivot there, through a scaled parent as well.
  rt->SetLocalScale({2, 2});
  engine::GameObject* icon = device.Element(list, "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
  auto* iconRt = icon->GetComponent<engine::ui::RectTransform>();
  // The icon's pivot is its centre, so the checks on the centre below are checks on the pivot.
  iconRt->SetScreenPosition({123, 77});
  EXPECT_NEAR(iconRt->screenRect().center().x, 123, 1e-3f);
  EXPECT_NEAR(iconRt->screenRect().center().y, 77, 1e-3f);
  // The icon is 10 units wide and takes the list's scale of 2.
  EXPECT_NEAR(iconRt->screenRect().width, 20, 1e-3f);
  // The point lies (4, -6) pixels from the pivot, which at 2 pixels per unit is (2, -3) units. The
  // pivot itself would give (0, 0).
  Vec2 local = iconRt->ScreenToLocalPoint({123 + 4, 77 - 6});
  EXPECT_NEAR(local.x, 2, 1e-3f);
  EXPECT_NEAR(local.y, -3, 1e-3f);
}

}  // namespace
