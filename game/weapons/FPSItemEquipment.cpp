/*
 * Turns per-frame button and aim states into pulls and releases that the derived kinds override.
 * Both holders of the primary trigger keep their own flag, and a release is passed on only when
 * the last one lets go.
 */
#include "game/weapons/FPSItemEquipment.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Vantor.h"
#include "game/items/ItemManager.h"

namespace game {

void FPSItemEquipment::Trigger(bool fire) {
  // The previous state is needed because false arrives every frame; only the change from held to
  // free may release.
  bool held = playerHolds_;
  playerHolds_ = fire;
  if (fire)
    Trigger();
  else if (held && !assistHolds_)
    OnTriggerRelease();
}

void FPSItemEquipment::Trigger2(bool fire) {
  if (fire)
    Trigger2();
  else if (OnFire2)
    OnTrigger2Release();
}

void FPSItemEquipment::AssistTrigger(bool aimed) {
  if (aimed) {
    assistHolds_ = true;
    Trigger();
  } else if (assistHolds_) {
    assistHolds_ = false;
    // The player's own hold outlives the assist's.
    if (!playerHolds_) OnTriggerRelease();
  }
}

// True shows the item and false hides it, whatever the name suggests.
void FPSItemEquipment::Hide(bool visible) {
  for (engine::MeshRenderer* renderer : gameObject().GetComponentsInChildren<engine::MeshRenderer>())
    renderer->SetEnabled(visible);
}

void FPSItemEquipment::OnCreate() {
  // An ID set beforehand is kept.
  if (ItemManager* catalog = Vantor::itemManager(); catalog && ItemID.empty())
    ItemID = catalog->ItemIDOfFPSTemplate(gameObject().templateName());
}

void FPSItemEquipment::Describe(engine::ClassBuilder<FPSItemEquipment>& c) {
  c.Field("ItemID", &FPSItemEquipment::ItemID);
  c.Message("SetCollectorSlot", &FPSItemEquipment::SetCollectorSlot);
  c.Message("OnAction", &FPSItemEquipment::OnAction);
  c.Message("ReloadComplete", &FPSItemEquipment::ReloadComplete);
}

VANTOR_COMPONENT(FPSItemEquipment, engine::Component);

}  // namespace game
