// Messages by method name: who receives them, with what, and when nobody does.
#include <gtest/gtest.h>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::World;

struct Hit {
  int damage = 0;
};

// Writes down each message it handles together with the argument it received, so tests can check
// both delivery and conversion.
class MessageTarget : public Component {
 public:
  std::vector<std::string> got;
  void OnHit(const Hit& hit) { got.push_back("OnHit " + std::to_string(hit.damage)); }
  void Respawn() { got.push_back("Respawn"); }
  // Scaled by ten so that a fraction survives the cut to int: 2.5 is recorded as 25, where a value
  // truncated on the way would show 20.
  void ApplyFuel(float amount) { got.push_back("ApplyFuel " + std::to_string(int(amount * 10))); }
  void Pickup(MessageTarget* by) { got.push_back(std::string("Pickup by ") + (by ? by->name() : "nobody")); }
  void SetItemID(const std::string& id) { got.push_back("SetItemID " + id); }
  void PickupRef(engine::Ref<MessageTarget> by) { got.push_back(std::string("PickupRef by ") + (by ? by->name() : "nobody")); }

  // Ties each message name to its handler. Senders use the text alone, so a handler not listed
  // here cannot be reached by name.
  static void Describe(engine::ClassBuilder<MessageTarget>& c) {
    c.Message("OnHit", &MessageTarget::OnHit);
    c.Message("Respawn", &MessageTarget::Respawn);
    c.Message("ApplyFuel", &MessageTarget::ApplyFuel);
    c.Message("Pickup", &MessageTarget::Pickup);
    c.Message("SetItemID", &MessageTarget::SetItemID);
    c.Message("PickupRef", &MessageTarget::PickupRef);
  }
};
VANTOR_COMPONENT(MessageTarget, engine::Component);

// Answers OnHit through its base's registration.
class MessageTargetKind : public MessageTarget {};
VANTOR_COMPONENT(MessageTargetKind, MessageTarget);

// Registers no messages, which makes it the component that a send has to pass over.
class MessageBystander : public Component {};
VANTOR_COMPONENT(MessageBystander, engine::Component);

class MessageTest : public ::testing::Test {
 protected:
  MessageTest() : devices_(1), scope_(devices_[0]) {}
  World& world() { return devices_[0]; }
  support::Devices devices_;
  // Declared after devices_, so it opens once the world exists and closes before the world goes
  // away.
  World::Scope scope_;
};

TEST_F(MessageTest, ReachesEveryComponentThatAnswersAtOnce) {
  GameObject* o = world().CreateObject("Target");
  auto* a = o->AddComponent<MessageTarget>();
  o->AddComponent<MessageBystander>();
  auto* b = o->AddComponent<MessageTargetKind>();
  // True means that at least one component answered; the bystander between the two targets does
  // not stop the delivery.
  EXPECT_TRUE(o->SendMessage("OnHit", Hit{25}));
  EXPECT_EQ(a->got, (std::vector<std::string>{"OnHit 25"}));
  EXPECT_EQ(b->got, (std::vector<std::string>{"OnHit 25"})) << "a derived class answers its base's messages";
  EXPECT_TRUE(a->SendMessage("Respawn"));
  EXPECT_EQ(a->got.back(), "Respawn");
}

TEST_F(MessageTest, ArgumentsConvertAmongNumbersAndObjectsByClass) {
  GameObject* o = world().CreateObject("Car");
  auto* car = o->AddComponent<MessageTarget>();
  GameObject* driver = world().CreateObject("Driver");
  auto* kind = driver->AddComponent<MessageTargetKind>();
  o->SendMessage("ApplyFuel", 5);        // an int to a float handler
  o->SendMessage("ApplyFuel", 2.5);      // a double
  // The pointer travels as an Object pointer and is cast to the handler's class on arrival, so a
  // handler for the base accepts a derived component.
  o->SendMessage("Pickup", kind);        // a derived pointer to a base handler
  // The ref is unwrapped to the object it points to, so a handler taking a plain pointer sees no
  // difference.
  o->SendMessage("Pickup", engine::Ref<MessageTargetKind>(kind));
  o->SendMessage("SetItemID", "XB3");    // a literal to a text handler
  o->SendMessage("PickupRef", kind);     // a pointer to a handler taking a Ref
  EXPECT_EQ(car->got, (std::vector<std::string>{"ApplyFuel 50", "ApplyFuel 25", "Pickup by Driver", "Pickup by Driver",
                                                "SetItemID XB3", "PickupRef by Driver"}));
}

TEST_F(MessageTest, NoReceiverIsSilentUnlessTheSenderRequiresOne) {
  GameObject* o = world().CreateObject("Rock");
  o->AddComponent<MessageBystander>();
  EXPECT_FALSE(o->SendMessage("OnHit", Hit{1}));
  EXPECT_FALSE(world().log().Contains("no receiver"));
  // The result is still false; requiring a receiver only adds the log line, which names the
  // message and the object.
  EXPECT_FALSE(o->SendMessage("OnHit", Hit{1}, engine::SendMode::RequireReceiver));
  EXPECT_TRUE(world().log().Contains("Message OnHit has no receiver on Rock"));
}

TEST_F(MessageTest, AWrongArgumentTypeCallsNothingAndLogs) {
  GameObject* o = world().CreateObject("Target");
  auto* t = o->AddComponent<MessageTarget>();
  // The name matches a handler but the argument cannot become a Hit, so the handler is not run and
  // the send counts as unanswered.
  EXPECT_FALSE(o->SendMessage("OnHit", std::string("not a hit")));
  EXPECT_TRUE(t->got.empty());
  EXPECT_TRUE(world().log().Contains("wrong type"));
}

TEST_F(MessageTest, InactiveObjectsReceiveNothingAndUpwardsAndBroadcastWalkTheHierarchy) {
  GameObject* root = world().CreateObject("Root");
  GameObject* mid = world().CreateObject("Mid");
  GameObject* leaf = world().CreateObject("Leaf");
  mid->SetParent(root);
  leaf->SetParent(mid);
  auto* r = root->AddComponent<MessageTarget>();
  auto* m = mid->AddComponent<MessageTarget>();
  auto* l = leaf->AddComponent<MessageTarget>();
  leaf->SendMessageUpwards("Respawn");
  // One each for leaf, mid and root: the walk upwards includes the object it starts from.
  EXPECT_EQ(r->got.size() + m->got.size() + l->got.size(), 3u);
  // Takes leaf out as well, since it hangs below mid. The broadcast from root therefore reaches
  // root alone, whose count rises to 2 while the others stay at 1.
  mid->SetActive(false);
  EXPECT_FALSE(mid->SendMessage("Respawn"));
  root->BroadcastMessage("Respawn");
  EXPECT_EQ(r->got.size(), 2u);
  EXPECT_EQ(m->got.size(), 1u) << "the inactive branch is skipped";
  EXPECT_EQ(l->got.size(), 1u);
}

}  // namespace
