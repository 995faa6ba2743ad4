/*
 * Decides from the owning ControlledCharacter which of two views is active: the first-person
 * camera or the listed body parts. Refresh sets both from one ownership test, so they are switched
 * together.
 */
#include "game/control/PlayerView.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "game/control/ControlledCharacter.h"
#include "game/control/FPSCamera.h"

namespace game {

// Passing true shows the node and false hides it, so Refresh passes the negated ownership.
void PlayerView::Hide(engine::GameObject& node, bool flag) {
  node.SetActive(flag);
  for (engine::GameObject* child : node.children()) child->SetActive(flag);
}

void PlayerView::OnCreate() {
  character = gameObject().GetComponentInParent<ControlledCharacter>();
  if (!FPScamera) FPScamera = gameObject().GetComponentInChildren<FPSCamera>(true);
  // The camera stays off until Refresh has established whose character this is.
  if (FPScamera) FPScamera->gameObject().SetActive(false);
}

void PlayerView::OnStart() { Refresh(); }

void PlayerView::OnLateUpdate() { Refresh(); }

void PlayerView::Refresh() {
  // Retried on each refresh while no character has been found; until then the view counts as
  // someone else's.
  if (!character) character = gameObject().GetComponentInParent<ControlledCharacter>();
  ControlledCharacter* viewed = character.get();
  bool own = viewed && viewed->IsLocalPlayerCharacter();
  for (const engine::Ref<engine::GameObject>& part : PlayerObjects)
    if (part) Hide(*part, !own);
  if (FPScamera) FPScamera->gameObject().SetActive(own);
}

void PlayerView::Describe(engine::ClassBuilder<PlayerView>& c) {
  c.Field("FPScamera", &PlayerView::FPScamera);
  c.Field("PlayerObjects", &PlayerView::PlayerObjects);
}

VANTOR_COMPONENT(PlayerView, engine::Component);

}  // namespace game
