/*
 * Keeps the object tree consistent and carries activation and messages through it. A change of
 * parent or of an object's own active flag ends in UpdateActiveInHierarchy, which refreshes the
 * cached state, has the World run the component callbacks and then goes down to the children.
 * Callbacks can re-enter these methods, so state is written before they run and checked again
 * afterwards. The three ways of sending a message differ in which objects they visit and share
 * DeliverMessage.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() = default;

// Only the top of a hierarchy carries scene_, since SetParent clears it on an object that gains a
// parent.
Scene* GameObject::scene() const {
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

GameObject& GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // Descendants depend on this object only through the cached value, so an unchanged value ends
  // the walk. A child switched off itself stays inactive when its parent comes back, and its
  // subtree is not visited.
  if (now == activeInHierarchy_) return;
  // Stored before the callbacks run, so a nested SetActive compares against the new state.
  activeInHierarchy_ = now;
  if (!awaitingAwaken_ && !destroying_) {
    // By index: a callback may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      if (activeInHierarchy_ != now) break;  // a callback turned the object back: that call did the rest
      Component& c = *components_[i];
      if (now) {
        if (!c.created_)
          world_.RunCreate(c);
        else if (c.enabled_)
          world_.RunEnable(c);
      } else {
        world_.RunDisable(c);
      }
    }
    if (!now && !activeInHierarchy_) world_.ObjectDeactivated(*this);
  }
  // A nested call that turned the object back has already walked the children with the later
  // state.
  if (activeInHierarchy_ != now) return;
  // Copied because callbacks may change children_ during the loop.
  std::vector<GameObject*> children = children_;
  for (GameObject* child : children)
    if (child->alive()) child->UpdateActiveInHierarchy(activeInHierarchy_);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

bool GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  // IsChildOf also answers true for the object itself, so this refuses both a cycle and an object
  // as its own parent.
  if (parent && (parent->IsChildOf(*this) || &parent->world_ != &world_)) return false;
  // Nothing moves into or out of a hierarchy that is being destroyed.
  if (destroying_ || (parent && parent->destroying_) || (parent_ && parent_->destroying_)) return false;
  Vec3 position = transform_.position();
  Quat rotation = transform_.rotation();
  Vec3 scale = transform_.lossyScale();
  // Read before unlinking: a child finds its scene through its parents, and needs it below to
  // become a root of that same scene.
  Scene* scene = this->scene();
  if (parent_) {
    std::erase(parent_->children_, this);
  } else if (scene_) {
    std::erase(scene_->roots_, this);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    scene_ = nullptr;
  } else {
    scene_ = scene;
    if (scene_) scene_->roots_.push_back(this);
  }
  if (worldPositionStays) {
    transform_.SetPosition(position);
    transform_.SetRotation(rotation);
    Vec3 parentScale = parent ? parent->transform_.lossyScale() : Vec3(1);
    // World scale 2 under a parent scale of 4 gives local 0.5. An axis where the parent scale is 0
    // keeps the world number instead of dividing by zero.
    auto div = [](float a, float b) { return b != 0.f ? a / b : a; };
    transform_.SetLocalScale({div(scale.x, parentScale.x), div(scale.y, parentScale.y), div(scale.z, parentScale.z)});
  }
  transform_.Touch();  // the world pose follows the new parent
  UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
  return true;
}

// Takes one name per turn: "Body/Hand" looks for Body, then for Hand inside it. Empty parts and
// "." are skipped, so an empty path gives this object. The first child with a matching name wins
// without backtracking: if only a second Body holds Hand, the result is null.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    const GameObject* next = nullptr;
    for (GameObject* child : at->children_)
      if (!child->destroying_ && child->name_ == name) {
        next = child;
        break;
      }
    at = next;
  }
  return const_cast<GameObject*>(at);
}

int GameObject::GetSiblingIndex() const {
  const std::vector<GameObject*>& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
  std::vector<GameObject*>& list = parent_ ? parent_->children_ : scene_->roots_;
  std::erase(list, this);
  // The object is already out of the list, so size() is the last valid place: among three
  // siblings, index 5 becomes 2, the end.
  index = std::clamp(index, 0, int(list.size()));
  list.insert(list.begin() + index, this);
}

// Takes ownership. The owner is set and the component registered before RunCreate, so OnCreate can
// use both. On an inactive object creation waits until UpdateActiveInHierarchy finds created_
// still false.
Component* GameObject::Attach(std::unique_ptr<Component> component, bool awaken) {
  Component* added = component.get();
  added->owner_ = this;
  components_.push_back(std::move(component));
  world_.Register(*added);
  if (awaken && !awaitingAwaken_ && activeInHierarchy_ && !destroying_) world_.RunCreate(*added);
  return added;
}

namespace {
MessageDispatcher gDispatcher = nullptr;  // constant-initialised: set before any object exists
}  // namespace

void SetMessageDispatcher(MessageDispatcher dispatcher) { gDispatcher = dispatcher; }

bool GameObject::DeliverMessage(std::string_view method, const MessageArg& arg) {
  if (!activeInHierarchy_ || destroying_ || !gDispatcher) return false;
  bool received = false;
  std::string className;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroying_) continue;
    switch (gDispatcher(*c, method, arg, className)) {
      case MessageDelivery::NoHandler:
        break;
      case MessageDelivery::Delivered:
        received = true;
        break;
      // Not counted as received, so with RequireReceiver the missing receiver may be logged as
      // well.
      case MessageDelivery::WrongArgument:
        world_.log().WriteError("Message " + std::string(method) + " to " + name_ + " (" + className +
                                ") carried an argument of the wrong type");
        break;
    }
  }
  return received;
}

namespace {
void ReportNoReceiver(World& world, std::string_view method, const std::string& name) {
  world.log().WriteError("Message " + std::string(method) + " has no receiver on " + name);
}
}  // namespace

bool GameObject::SendMessage(std::string_view method, MessageArg arg, SendMode mode) {
  bool received = DeliverMessage(method, arg);
  if (!received && mode == SendMode::RequireReceiver) ReportNoReceiver(world_, method, name_);
  return received;
}

bool GameObject::SendMessageUpwards(std::string_view method, MessageArg arg, SendMode mode) {
  bool received = false;
  Ref<GameObject> at(this);
  while (GameObject* o = at.get()) {
    received |= o->DeliverMessage(method, arg);
    at = Ref<GameObject>(o->parent_);
  }
  if (!received && mode == SendMode::RequireReceiver) ReportNoReceiver(world_, method, name_);
  return received;
}

bool GameObject::BroadcastMessage(std::string_view method, MessageArg arg, SendMode mode) {
  // The receivers are fixed before the first delivery, so handlers that move or create objects do
  // not alter the walk. They are held as Refs because a handler may destroy an object that is
  // still to come.
  std::vector<Ref<GameObject>> order;
  VisitPreOrder(false, [&](const GameObject& o) {
    order.emplace_back(const_cast<GameObject*>(&o));
    return true;
  });
  bool received = false;
  for (const Ref<GameObject>& ref : order)
    if (GameObject* o = ref.get()) received |= o->DeliverMessage(method, arg);
  if (!received && mode == SendMode::RequireReceiver) ReportNoReceiver(world_, method, name_);
  return received;
}

}  // namespace engine
