/*
 * Flattens the canvas trees into a list of items, resolves the pointer against that list, feeds
 * typing to the focused field, then flattens again and paints. Hit testing walks the list
 * backwards and painting walks it forwards, so what is painted last is hit first. The pointer
 * state in pointer_, pressing_, eligibleForClick_ and hovered_ carries over between frames, and
 * Press, DragStep and Release rely on running in that order. Handlers may destroy objects, so
 * whatever is kept between frames is held through Ref and checked before use.
 */
#include "engine/gui/canvas/CanvasSystem.h"

// Sections: set-up · layout · pointer · focus · drawing.
#include <algorithm>

#include "engine/gui/GuiSystem.h"
#include "engine/gui/canvas/Button.h"
#include "engine/gui/canvas/Canvas.h"
#include "engine/gui/canvas/CanvasGroup.h"
#include "engine/gui/canvas/Graphic.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/InputField.h"
#include "engine/gui/canvas/RawImage.h"
#include "engine/gui/canvas/RectMask2D.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Slider.h"
#include "engine/gui/canvas/Text.h"
#include "engine/input/Input.h"

namespace engine::ui {

// --- set-up -----------------------------------------------------------------------------------

CanvasSystem::CanvasSystem(World& world) : world_(world) {
  // Lowest order: the canvas draws before anything else that hooks the 2D layer.
  hook_ = GuiSystem::Of(world).AddDrawHook([this] { Run(); }, -1000);
}

CanvasSystem::~CanvasSystem() {
  // Systems go in the reverse order they came; the GUI system came first (see the constructor).
  if (GuiSystem* gui = world_.GetSystem<GuiSystem>()) gui->RemoveDrawHook(hook_);
}

CanvasSystem& CanvasSystem::Of(World& world) {
  if (CanvasSystem* system = world.GetSystem<CanvasSystem>()) return *system;
  // Touched first so that the GUI system is added before this one; the destructor relies on that
  // order to find it and take its hook back.
  GuiSystem::Of(world);
  return world.AddSystem<CanvasSystem>(world);
}

void CanvasSystem::AddCanvas(Canvas& canvas) {
  // Removing first keeps a canvas listed once however often it is added, and moves it behind the
  // others, which puts it on top among equal sortingOrder values.
  RemoveCanvas(canvas);
  canvases_.emplace_back(&canvas);
}

void CanvasSystem::RemoveCanvas(Canvas& canvas) {
  // Also sweeps out entries whose canvas no longer exists.
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

std::vector<Ref<Canvas>> CanvasSystem::SortedCanvases() const {
  std::vector<Ref<Canvas>> roots;
  for (const Ref<Canvas>& c : canvases_) {
    Canvas* canvas = c.get();
    if (!canvas || !canvas->isActiveAndEnabled() || canvas->gameObject().destroying()) continue;
    GameObject* parent = canvas->gameObject().parent();
    if (parent && parent->GetComponentInParent<Canvas>()) continue;  // drawn by its parent canvas
    roots.push_back(c);
  }
  // Stable, so equal orders keep their place in canvases_: A, B, C with orders 1, 0, 1 come out as
  // B, A, C.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Ref<Canvas>& a, const Ref<Canvas>& b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

void CanvasSystem::Run() {
  // With the last canvas gone but a press, hover or focus still held, the frame runs on so that
  // exits, the release and the focus are settled.
  if (canvases_.empty() && !pressing_ && hovered_.empty() && !focused_) return;
  // The temporary list lives until the call returns, so the pointer Hit gives into it stays good
  // for the whole pointer step.
  MovePointer(Layout());
  // Read after the pointer step, which can move or clear the focus. A field disabled meanwhile
  // loses it here without onEndEdit.
  if (InputField* field = focused_.get()) {
    if (field->isActiveAndEnabled()) field->ProcessTyping();
    else DropFocus(*field);
  }
  Draw(Layout());  // again: the handlers may have moved, opened or closed things
}

// --- layout -----------------------------------------------------------------------------------

std::vector<CanvasSystem::Item> CanvasSystem::Layout() const {
  std::vector<Item> items;
  for (const Ref<Canvas>& c : SortedCanvases()) {
    GameObject& root = c->gameObject();
    // A root canvas may sit below plain objects, so the group state is taken from its parent
    // instead of starting fresh.
    CanvasGroupState above = root.parent() ? CanvasGroupState::Of(*root.parent()) : CanvasGroupState{};
    Collect(root, c->RootFrame(), above, Painter2D::Unclipped(), items);
  }
  return items;
}

// Depth first and parent before children, so a child draws over its parent and a later sibling
// over an earlier one. Group state and clip are local copies, so changes reach the branch below
// but not the siblings.
void CanvasSystem::Collect(GameObject& object, const CanvasFrame& frame, const CanvasGroupState& above,
                           const Rect& clipAbove, std::vector<Item>& out) const {
  if (!object.activeInHierarchy() || object.destroying()) return;
  CanvasGroupState groups = above.Below(object);
  Rect rect = frame.Screen();
  Rect clip = clipAbove;
  // The mask clips its own object's graphics as well as the children. Nested masks intersect: x
  // from 50 to 200 above and 0 to 100 here leaves 50 to 100.
  if (RectMask2D* mask = object.GetComponent<RectMask2D>(); mask && mask->enabled()) clip = clip.Intersect(rect);

  // Writes to the graphics although the walk is const, so Raycast does it too. Draw reads the tint
  // after the whole walk, so the state graphic may sit on an object listed earlier or later.
  for (Selectable* s : object.GetComponents<Selectable>())
    if (s->enabled())
      if (Graphic* g = s->stateGraphic()) g->tint = s->stateColor();
  for (Graphic* g : object.GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    Item item;
    item.object = Ref<GameObject>(&object);
    item.graphic = g;
    item.rect = rect;
    item.clip = clip;
    // Text size and caret height are multiplied by this, so a frame mirrored in y must not make it
    // negative.
    item.unitScale = std::abs(frame.scale.y);
    item.alpha = groups.alpha;
    item.interactable = groups.interactable;
    item.blocksRaycasts = groups.blocksRaycasts;
    out.push_back(std::move(item));
  }
  for (GameObject* child : std::vector<GameObject*>(object.children()))
    Collect(*child, ChildCanvasFrame(frame, child->GetComponent<RectTransform>()), groups, clip, out);
}

// The result points into `items` and lasts only as long as that vector. The clip is tested besides
// the rectangle, so a row scrolled out of its mask cannot be hit.
const CanvasSystem::Item* CanvasSystem::Hit(const std::vector<Item>& items, glm::vec2 point) const {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocksRaycasts) continue;
    if (it->rect.Contains(point) && it->clip.Contains(point)) return &*it;
  }
  return nullptr;
}

GameObject* CanvasSystem::Raycast(glm::vec2 point) const {
  std::vector<Item> items = Layout();
  const Item* hit = Hit(items, point);
  return hit ? hit->object.get() : nullptr;
}

// --- pointer ----------------------------------------------------------------------------------

namespace {

// Collects before anything is called, so a handler that adds or removes components cannot disturb
// the loop. A component takes part simply by also deriving from the handler interface.
template <class H>
std::vector<Ref<Component>> HandlersOn(GameObject& object) {
  std::vector<Ref<Component>> found;
  for (Component* c : object.GetComponents<Component>())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) found.emplace_back(c);
  return found;
}

// Disabled components do not count, so FindHandler walks past an object whose only handler is off.
template <class H>
bool HasHandler(const GameObject& object) {
  for (Component* c : object.GetComponents<Component>())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return true;
  return false;
}

// The object itself or the nearest parent with a handler of this kind.
template <class H>
GameObject* FindHandler(GameObject* object) {
  for (GameObject* o = object; o; o = o->parent())
    if (HasHandler<H>(*o)) return o;
  return nullptr;
}

// One of the three drag interfaces is enough to stop the search, even if the object then ignores
// the other two events.
GameObject* FindDragHandler(GameObject* object) {
  for (GameObject* o = object; o; o = o->parent())
    if (HasHandler<BeginDragHandler>(*o) || HasHandler<DragHandler>(*o) || HasHandler<EndDragHandler>(*o)) return o;
  return nullptr;
}

// Runs `call` on every handler of this kind on the object; a handler may destroy things.
template <class H, class Fn>
bool Execute(GameObject* object, Fn&& call) {
  if (!object || object->destroying()) return false;
  auto handlers = HandlersOn<H>(*object);
  // Checked again right before the call, since an earlier handler may have destroyed or disabled
  // this one.
  for (const Ref<Component>& c : handlers)
    if (Component* live = c.get(); live && live->isActiveAndEnabled()) call(*dynamic_cast<H*>(live));
  // Tells whether handlers were found at the start, not whether one ran.
  return !handlers.empty();
}

// A null leaf gives an empty chain, which makes HoverTo(nullptr) exit everything.
std::vector<GameObject*> ChainOf(GameObject* leaf) {
  std::vector<GameObject*> chain;
  for (GameObject* o = leaf; o; o = o->parent()) chain.push_back(o);
  return chain;
}

}  // namespace

void CanvasSystem::MovePointer(const std::vector<Item>& items) {
  const bool locked = Input::cursorLocked();
  glm::vec2 position = Input::mousePosition();
  // The first frame has no earlier position, so it reports no movement instead of a jump.
  pointer_.delta = pointerKnown_ ? position - pointer_.position : glm::vec2(0);
  pointer_.position = position;
  pointer_.button = 0;
  pointerKnown_ = true;

  const Item* hit = locked ? nullptr : Hit(items, position);
  // Counts hits in non-interactable branches as well.
  pointerOver_ = hit != nullptr;
  // A non-interactable branch hides what is under it but answers nothing itself.
  GameObject* target = hit && hit->interactable ? hit->object.get() : nullptr;

  // Hover settles first, so an object gets its enter before its press.
  HoverTo(target);
  pointer_.scrollDelta = locked ? 0.f : Input::mouseScrollDelta();
  if (pointer_.scrollDelta != 0)
    Execute<ScrollHandler>(FindHandler<ScrollHandler>(target), [&](ScrollHandler& x) { x.OnScroll(pointer_); });
  if (!locked && Input::GetMouseButtonDown(0)) {
    // With a null target the old press gets its pointer-up and any end of drag, but no click and
    // no drop.
    if (pressing_) Release(nullptr);  // a release we never saw
    Press(target);
  }
  // Before the release check, so the last movement reaches the drag handler ahead of the
  // pointer-up.
  if (pressing_) DragStep();
  // Testing the held state besides the up event ends the press even when that event was missed.
  if (pressing_ && (locked || Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)))
    Release(locked ? nullptr : target);
}

// Finds the nearest object hovered both before and now; only objects below it hear anything. Going
// from a row to a button in the same list, the row exits and the button enters, while the list
// stays hovered silently.
void CanvasSystem::HoverTo(GameObject* target) {
  std::vector<GameObject*> chain = ChainOf(target);
  GameObject* common = nullptr;
  for (GameObject* o : chain) {
    bool wasHovered = std::any_of(hovered_.begin(), hovered_.end(), [o](const Ref<GameObject>& h) { return h.get() == o; });
    if (wasHovered) {
      common = o;
      break;
    }
  }
  std::vector<Ref<GameObject>> old = std::move(hovered_);
  // A moved-from vector has unspecified contents, so it is cleared before refilling. This happens
  // before the handlers run, so they see the new state.
  hovered_.clear();
  for (GameObject* o : chain) hovered_.emplace_back(o);
  pointer_.pointerEnter = Ref<GameObject>(target);

  for (const Ref<GameObject>& h : old) {
    GameObject* o = h.get();
    if (common && o == common) break;
    if (o) Execute<PointerExitHandler>(o, [&](PointerExitHandler& x) { x.OnPointerExit(pointer_); });
  }
  for (GameObject* o : chain) {
    if (o == common) break;
    Execute<PointerEnterHandler>(o, [&](PointerEnterHandler& x) { x.OnPointerEnter(pointer_); });
  }
}

void CanvasSystem::Press(GameObject* target) {
  // A press outside the focused field ends its edit before anything else hears of the press.
  if (InputField* field = focused_.get()) {
    GameObject& fieldObject = field->gameObject();
    // A press on the field's own children, such as its text, keeps the focus.
    if (!target || !(target == &fieldObject || target->IsChildOf(fieldObject))) Focus(nullptr);
  }
  // Set even when nothing was hit; pointerPress is then null, so letting go over a button makes no
  // click.
  pressing_ = true;
  eligibleForClick_ = true;
  pointer_.dragging = false;
  pointer_.pressPosition = pointer_.position;
  // Looked up apart from the press target: a button can be pressed while the list above it is what
  // gets dragged.
  pointer_.pointerDrag = Ref<GameObject>(FindDragHandler(target));
  GameObject* press = FindHandler<PointerDownHandler>(target);
  pointer_.pointerPress = Ref<GameObject>(press ? press : FindHandler<PointerClickHandler>(target));
  Execute<PointerDownHandler>(press, [&](PointerDownHandler& x) { x.OnPointerDown(pointer_); });
}

void CanvasSystem::DragStep() {
  GameObject* drag = pointer_.pointerDrag.get();
  if (!drag || drag->destroying()) {
    // The dragged object is gone: the drag is over, nothing is dropped.
    pointer_.pointerDrag = nullptr;
    pointer_.dragging = false;
    return;
  }
  if (!pointer_.dragging) {
    // Measured from the press point, so slow movement adds up: from (10, 10) to (13, 14) is 5,
    // whatever the number of frames.
    if (glm::length(pointer_.position - pointer_.pressPosition) < kDragThreshold) return;
    pointer_.dragging = true;
    eligibleForClick_ = false;
    Execute<BeginDragHandler>(drag, [&](BeginDragHandler& x) { x.OnBeginDrag(pointer_); });
    GameObject* press = pointer_.pointerPress.get();
    // The pressed object gets its pointer-up now and is forgotten, so a button does not stay down
    // while its list scrolls and Release cannot send a second one.
    if (press && press != drag) {
      Execute<PointerUpHandler>(press, [&](PointerUpHandler& x) { x.OnPointerUp(pointer_); });
      pointer_.pointerPress = nullptr;
    }
  }
  // Looked up again because the handlers above may have destroyed it. The frame that starts the
  // drag can send OnBeginDrag and OnDrag together.
  if (pointer_.delta != glm::vec2(0))
    if (GameObject* live = pointer_.pointerDrag.get())
      Execute<DragHandler>(live, [&](DragHandler& x) { x.OnDrag(pointer_); });
}

void CanvasSystem::Release(GameObject* target) {
  GameObject* press = pointer_.pointerPress.get();
  Execute<PointerUpHandler>(press, [&](PointerUpHandler& x) { x.OnPointerUp(pointer_); });
  // A click needs the release to lead to the same object as the press; a button's label and its
  // background both lead to the button.
  if (press && eligibleForClick_ && FindHandler<PointerClickHandler>(target) == press)
    Execute<PointerClickHandler>(press, [&](PointerClickHandler& x) { x.OnPointerClick(pointer_); });
  // The drop comes first, while pointerDrag still names what was dropped; it is fetched again
  // afterwards because OnDrop may destroy it.
  if (pointer_.dragging && pointer_.pointerDrag) {
    GameObject* drop = FindHandler<DropHandler>(target);
    Execute<DropHandler>(drop, [&](DropHandler& x) { x.OnDrop(pointer_); });
    if (GameObject* drag = pointer_.pointerDrag.get())
      Execute<EndDragHandler>(drag, [&](EndDragHandler& x) { x.OnEndDrag(pointer_); });
  }
  // Cleared last, since the handlers above receive pointer_ and may read these fields.
  pressing_ = false;
  eligibleForClick_ = false;
  pointer_.dragging = false;
  pointer_.pointerPress = nullptr;
  pointer_.pointerDrag = nullptr;
}

// --- focus ------------------------------------------------------------------------------------

void CanvasSystem::Focus(InputField* field) {
  InputField* old = focused_.get();
  if (old == field) return;
  // Stored before onEndEdit fires, so a listener that asks for the focus, or moves it again, works
  // on the new state.
  focused_ = Ref<InputField>(field);
  if (field) field->focused_ = true;
  if (old) {
    old->focused_ = false;
    old->onEndEdit.Invoke(old->text());
  }
}

void CanvasSystem::DropFocus(InputField& field) {
  field.focused_ = false;
  // When another field holds the focus, that one is left alone.
  if (focused_.get() == &field) focused_ = nullptr;
}

// --- drawing ----------------------------------------------------------------------------------

namespace {

// The object is dereferenced unchecked because Draw has already skipped items whose object is
// gone.
void AddControls(Painter2D& painter, const CanvasSystem::Item& item) {
  GameObject& object = *item.object;
  const std::string& name = object.name();
  if (Button* b = object.GetComponent<Button>()) {
    painter.AddControl({"Button", name, b->label(), item.rect, {}, item.interactable && b->IsInteractable()});
  } else if (InputField* f = object.GetComponent<InputField>()) {
    painter.AddControl({"TextField", name, f->text(), item.rect, {}, item.interactable && f->IsInteractable()});
  } else if (Slider* s = object.GetComponent<Slider>()) {
    painter.AddControl({"Slider", name, std::to_string(s->value()), item.rect, {}, item.interactable && s->IsInteractable()});
  }
}

const char* GraphicKind(const Graphic& g) {
  if (dynamic_cast<const Text*>(&g)) return "Text";
  if (dynamic_cast<const RawImage*>(&g)) return "RawImage";
  return "Image";
}

// The focused field's caret: a bar after the last character (at the start when empty).
void DrawCaret(Painter2D& painter, const CanvasSystem::Item& item, Color color, const PaintCommand* drawn) {
  // The cast rests on Draw calling this only for the focused field's textComponent.
  auto* text = static_cast<Text*>(item.graphic);
  float height = text->fontSize * item.unitScale;
  Rect caret{item.rect.x, item.rect.y, std::max(1.f, item.unitScale), height};
  if (drawn && drawn->kind == PaintCommand::Kind::Text && drawn->bounds.width > 0) {
    caret.x = drawn->bounds.xMax() + 1;
    caret.y = drawn->bounds.yMax() - height;
  } else {
    // The alignment counts row by row, three to a row: 5 gives column 5 % 3 = 2, right, and row 5
    // / 3 = 1, middle. Column 0 and row 0 keep the top-left start.
    int anchor = static_cast<int>(text->alignment);
    if (anchor % 3 == 1) caret.x = item.rect.x + item.rect.width / 2;
    if (anchor % 3 == 2) caret.x = item.rect.xMax() - caret.width;
    if (anchor / 3 == 1) caret.y = item.rect.y + (item.rect.height - height) / 2;
    if (anchor / 3 == 2) caret.y = item.rect.yMax() - height;
  }
  painter.Fill(caret, color);
}

}  // namespace

void CanvasSystem::Draw(const std::vector<Item>& items) {
  Painter2D& painter = GuiSystem::Of(world_).painter();
  const GameObject* lastObject = nullptr;
  for (const Item& item : items) {
    GameObject* object = item.object.get();
    // Comes before any use of item.graphic, a raw pointer that cannot tell whether its object is
    // gone.
    if (!object) continue;
    Color color = MultiplyColor(item.graphic->color, item.graphic->tint);
    color.a *= item.alpha;
    bool clipped = !(item.clip == Painter2D::Unclipped());
    if (clipped) painter.PushClip(item.clip);
    // A fully transparent graphic is not painted, yet it is still registered below and can still
    // be hit.
    if (color.a > 0) {
      // If Paint adds nothing, the last command belongs to an earlier item and must not place the
      // caret.
      size_t before = painter.commands().size();
      item.graphic->Paint(painter, item.rect, item.unitScale, color);
      if (InputField* field = focused_.get(); field && field->textComponent.get() == item.graphic)
        DrawCaret(painter, item, color, painter.commands().size() > before ? &painter.commands().back() : nullptr);
    }
    // Controls once per object; other pictures and texts by kind, so tests can find them too.
    if (object != lastObject) AddControls(painter, item);
    if (item.graphic->raycastTarget || dynamic_cast<Text*>(item.graphic))
      painter.AddControl({GraphicKind(*item.graphic), object->name(), item.graphic->shownText(), item.rect, {},
                          item.interactable});
    if (clipped) painter.PopClip();
    lastObject = object;
  }
}

}  // namespace engine::ui
