// The tooltips of the inventory screens, driven by the scripted pointer on the screens of
// tests/support/InventoryScreens.h: hover details, the actions tooltip with its buttons, using a
// consumable, and the pointer lock that hides them all.
#include <gtest/gtest.h>

#include "engine/gui/canvas/Text.h"
#include "game/control/MouseLock.h"
#include "game/ui/inventory/TooltipDetails.h"
#include "game/ui/inventory/TooltipUsing.h"
#include "tests/support/InventoryScreens.h"

namespace {

// A consumable's effect: notes the object it was made under, then removes itself.
class TestEffect : public engine::Component {
 public:
  // Static, so a test can still read the name after the effect has destroyed its own object.
  static inline std::string madeUnder;
  void OnStart() override {
    // An effect made at the root of the scene leaves an empty string, so the "Player" expected
    // later also shows that it had a parent.
    madeUnder = gameObject().parent() ? gameObject().parent()->name() : "";
    world().Destroy(&gameObject());
  }
  static void Describe(engine::ClassBuilder<TestEffect>&) {}
};
VANTOR_COMPONENT(TestEffect, engine::Component);

constexpr const char* kGrid = "Canvas/Inventory/Grid";

class Tooltips : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(w_.loadError(), "");
    // The tooltips' Instance() calls look through World::current(), so the scope is held as a
    // member for the whole test.
    scope_ = std::make_unique<engine::World::Scope>(w_.world());
    inv_ = w_.inventory();
    // Every test starts from three slots: 7 beans in slot 0, one helmet in slot 1 and 3 wood in
    // slot 2.
    inv_->SetItemsFromText("XB3,XB6,XB5,|7,1,3,|-1,-1,-1,|-1,-1,-1,");
    w_.Step(2);
  }
  game::TooltipDetails* details() { return game::TooltipDetails::Instance(); }
  game::TooltipUsing* actions() { return game::TooltipUsing::Instance(); }
  void Hover(glm::vec2 at) {
    engine::InputSystem::Of(w_.world()).scripted().MovePointer(at);
    w_.Step(2);
  }
  // Returns void because ASSERT_TRUE needs it; a failed check leaves only this helper, and the
  // calling test goes on.
  void OpenActions(int slot) {
    ASSERT_TRUE(w_.gui().ClickAt(w_.SlotMiddle(kGrid, slot)));
    w_.Step(2);  // the hover gives way to the actions within a frame
    ASSERT_TRUE(actions()->shown());
  }
  engine::GameObject* Page(const char* name) {
    for (engine::GameObject* page : actions()->gameObject().children())
      if (page->name() == name) return page;
    // The fallback returns the tooltip's own object instead of null, so callers can dereference
    // the result while the failure is still reported.
    ADD_FAILURE() << "no page " << name;
    return &actions()->gameObject();
  }
  void Press(const char* button) {
    ASSERT_TRUE(w_.gui().ClickAt(w_.Middle(w_.RectOf(std::string("Canvas/Using/inventory/") + button))));
    w_.Step();
  }

  screenstest::ScreenWorld w_;
  std::unique_ptr<engine::World::Scope> scope_;
  game::CharacterInventory* inv_ = nullptr;
};

TEST_F(Tooltips, TheDetailsFollowThePointerOverASlotAndGoWhenItLeaves) {
  ASSERT_NE(details(), nullptr);
  EXPECT_FALSE(details()->shown()) << "hidden from the start";
  glm::vec2 over = w_.SlotMiddle(kGrid, 1);
  Hover(over);
  ASSERT_TRUE(details()->shown());
  EXPECT_EQ(details()->Header->text, "Helmet");
  engine::Rect at = w_.RectOf("Canvas/Details");
  // The rectangle starts at the pointer plus (0, 18), the offset TooltipTrigger adds to the mouse
  // position.
  EXPECT_EQ(glm::vec2(at.x, at.y), over + glm::vec2(0, 18)) << "just below the pointer";
  Hover({700, 580});
  EXPECT_FALSE(details()->shown());
}

TEST_F(Tooltips, TheActionsOfASlotActOnItsRecordAndHide) {
  struct Case {
    const char* what;
    int slot;
    const char* button;
    std::string after;
    int head;  // the head sticker's item afterwards
  };
  // Use leaves the item text as it was and shows only on the head sticker. Delete on slot 0
  // removes the beans' entry from each of the four lists, so 7,1,3 becomes 1,3.
  const Case cases[] = {
      {"Use puts the helmet on", 1, "Use", "XB3,XB6,XB5,|7,1,3,|-1,-1,-1,|-1,-1,-1,", 6},
      {"Delete drops all 7 beans", 0, "Delete", "XB6,XB5,|1,3,|-1,-1,|-1,-1,", -1},
  };
  for (const Case& k : cases) {
    // Each case reloads the same items. The second expects -1 on the head although the first put
    // the helmet there, so the reload has to clear the sticker as well.
    inv_->SetItemsFromText("XB3,XB6,XB5,|7,1,3,|-1,-1,-1,|-1,-1,-1,");
    w_.Step(2);
    OpenActions(k.slot);
    EXPECT_FALSE(details()->shown()) << k.what << ": the click puts the details away";
    EXPECT_TRUE(Page("inventory")->activeSelf()) << "the slot type's buttons";
    EXPECT_FALSE(Page("Stock")->activeSelf());
    Press(k.button);
    EXPECT_EQ(inv_->GetItemDataText(), k.after) << k.what;
    EXPECT_EQ(inv_->itemStickers[1]->ItemIndex, k.head) << k.what;
    EXPECT_FALSE(actions()->shown()) << k.what;
  }
  OpenActions(1);
  Press("Use");
  OpenActions(1);
  Press("Unequip");
  EXPECT_EQ(inv_->itemStickers[1]->ItemIndex, -1) << "Unequip takes the helmet off";
}

// The press lands on none of the tooltip's buttons, so interactive stays false and
// TooltipUsing::OnLateUpdate hides the panel; the item text must come out unchanged.
TEST_F(Tooltips, APressElsewhereHidesTheActions) {
  OpenActions(2);
  ASSERT_TRUE(w_.gui().ClickAt({700, 580}));
  w_.Step();
  EXPECT_FALSE(actions()->shown());
  EXPECT_EQ(inv_->GetItemDataText(), "XB3,XB6,XB5,|7,1,3,|-1,-1,-1,|-1,-1,-1,");
}

TEST_F(Tooltips, UsingAConsumableMakesItsEffectUnderTheCharacterAndTakesOneUnit) {
  // The name is static and outlives a test, so it is emptied first to keep an earlier value from
  // passing the check.
  TestEffect::madeUnder.clear();
  OpenActions(0);
  Press("Use");
  w_.Step(2);
  EXPECT_EQ(TestEffect::madeUnder, "Player");
  // One unit of the 7 beans is used, which leaves 6.
  EXPECT_EQ(inv_->GetItemNum(w_.Item(3)), 6);
  EXPECT_EQ(inv_->heldRecord(), nullptr) << "beans are eaten, not held";
}

TEST_F(Tooltips, LockingThePointerHidesEveryTooltip) {
  Hover(w_.SlotMiddle(kGrid, 1));
  ASSERT_TRUE(details()->shown());
  OpenActions(1);
  game::MouseLock::SetMouseLocked(true);
  w_.Step(2);
  EXPECT_FALSE(details()->shown());
  EXPECT_FALSE(actions()->shown());
  game::MouseLock::SetMouseLocked(false);
}

}  // namespace
