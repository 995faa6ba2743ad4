#pragma once
// FPSItemEquipment: what the local player holds in the first-person view. The inventory makes it
// when an item is taken in hand and destroys it when the item is put away; the controller's
// buttons reach it as an ItemInHand, the aim assist through AssistTrigger.
//
// Two hands may hold the primary trigger: the player's button and the aim assist. The trigger is
// let go only when neither holds it, so the assist never releases what the player holds.
#include <string>

#include "engine/core/Component.h"
#include "game/control/ItemInHand.h"
#include "game/items/ItemCollector.h"

namespace game {

class FPSItemEquipment : public engine::Component, public ItemInHand {
 public:
  std::string ItemID;             // the catalog item this object stands for
  ItemCollectorPtr CollectorSlot;  // the inventory record it was taken from
  bool OnFire1 = false;           // primary trigger held
  bool OnFire2 = false;           // secondary trigger held

  // --- what the kinds override ---------------------------------------------------------------------
  virtual void Trigger() { OnFire1 = true; }
  virtual void Trigger2() { OnFire2 = true; }
  virtual void OnTriggerRelease() { OnFire1 = false; }
  virtual void OnTrigger2Release() { OnFire2 = false; }
  void Reload() override {}
  virtual void ReloadComplete() {}
  virtual void OnAction() {}
  // The equipment side binds the held item to its record here (also as the message
  // "SetCollectorSlot" with the record). A weapon takes its loaded rounds from it.
  virtual void SetCollectorSlot(ItemCollectorPtr slot) { CollectorSlot = std::move(slot); }

  // --- the controller and the aim assist ----------------------------------------------------------
  // The player's primary button, every frame: pulls while held, lets go on release.
  void Trigger(bool fire) final;
  // The secondary button: pulled on the frame it is pressed, let go on the next.
  void Trigger2(bool fire) final;
  // The aim assist, every frame: pulls while a target is aimed at; lets go of its own pull only.
  void AssistTrigger(bool aimed);

  // Switches every renderer of the item's active hierarchy on or off.
  void Hide(bool visible);
  void SetItemID(const std::string& id) { ItemID = id; }

  // Takes the item ID the catalog gave its template, unless one is authored.
  void OnCreate() override;
  static void Describe(engine::ClassBuilder<FPSItemEquipment>& c);

 private:
  bool playerHolds_ = false;
  bool assistHolds_ = false;
};

}  // namespace game
