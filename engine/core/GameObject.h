#pragma once
// GameObject: a scene object with a name, a tag, an active flag, a place in the hierarchy, a
// pose and its components. The World owns every object; create and destroy them through it
// (World::CreateObject, Instantiate, Destroy).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Message.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class World;

class GameObject final : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // The object's own flag, and whether it and every parent are active.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Raises OnEnable/OnDisable on every component whose active state changes, parents first;
  // deactivating ends the routines and invocations of the components below.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return world_; }
  // The scene the object's root belongs to.
  Scene* scene() const;

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  GameObject* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  GameObject& root();
  // Re-parents (nullptr makes a root in the parent's scene). With worldPositionStays the world
  // pose is kept, otherwise the local pose. Parenting under a descendant is refused.
  bool SetParent(GameObject* parent, bool worldPositionStays = true);
  bool IsChildOf(const GameObject& ancestor) const;
  // A descendant by a path of child names ("Body/Hand"), inactive ones included.
  GameObject* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);

  // Adds a component of type T (constructed with args); its OnCreate and OnEnable run inside.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* added = component.get();
    static_cast<Component*>(added)->phases_ = PhasesOf<T>();
    Attach(std::move(component), true);
    return added;
  }
  // Adds a component made elsewhere; with awaken false, its OnCreate waits for World::Awaken.
  Component* Attach(std::unique_ptr<Component> component, bool awaken);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Components on this object, in the order they were added; destroyed ones are skipped.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (T* found = Live<T>(c.get())) return found;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_)
      if (T* t = Live<T>(c.get())) found.push_back(t);
    return found;
  }
  // This object and its descendants, depth first in pre-order; inactive objects are skipped
  // unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitPreOrder(includeInactive, [&](const GameObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    VisitPreOrder(includeInactive, [&](const GameObject& o) {
      for (T* t : o.GetComponents<T>()) found.push_back(t);
      return true;
    });
    return found;
  }
  // This object, then its parent, and so on up to the root.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* found = o->GetComponent<T>()) return found;
    return nullptr;
  }

  // Calls the handler named `method` (see ComponentRegistry) on every component of this
  // object that answers it, at once, in component order. An inactive object receives nothing.
  // Answers whether anyone received it; with RequireReceiver, no receiver is logged as an error.
  bool SendMessage(std::string_view method, MessageArg arg = {},
                   SendMode mode = SendMode::DontRequireReceiver);
  // The same, on this object and then every parent up to the root.
  bool SendMessageUpwards(std::string_view method, MessageArg arg = {},
                          SendMode mode = SendMode::DontRequireReceiver);
  // The same, on this object and every active descendant, pre-order.
  bool BroadcastMessage(std::string_view method, MessageArg arg = {},
                        SendMode mode = SendMode::DontRequireReceiver);

  // True from the Destroy that fell due until the object is gone.
  bool destroying() const { return destroying_; }

  // The template this object was made from (its asset name), or "" (a scene file's own object
  // or one made in code). The network layer spawns copies on clients by this name.
  const std::string& templateName() const { return templateName_; }
  void SetTemplateName(std::string name) { templateName_ = std::move(name); }

 private:
  friend class World;
  friend class Component;

  template <class T>
  static T* Live(Component* c) {
    if (!c || c->destroying_) return nullptr;
    return dynamic_cast<T*>(c);
  }
  template <class Fn>
  bool VisitPreOrder(bool includeInactive, Fn&& fn) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (destroying_) return true;
    if (!fn(*this)) return false;
    for (GameObject* child : children_)
      if (!child->VisitPreOrder(includeInactive, fn)) return false;
    return true;
  }
  bool DeliverMessage(std::string_view method, const MessageArg& arg);
  void UpdateActiveInHierarchy(bool parentActive);

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  std::string templateName_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool awaitingAwaken_ = false;  // built by a loader and not yet handed to World::Awaken
  size_t slot_ = 0;              // index in the world's object list
  Scene* scene_ = nullptr;  // roots only
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_{*this};
};

}  // namespace engine
