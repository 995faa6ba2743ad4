#pragma once
// ItemData: one kind of item. The catalog (ItemManager) keeps one inactive copy of every item
// template as "the template" that inventory records share; every other copy is a networked
// world pickup standing for `Quantity` units of that item.
//
// A world copy learns its ItemID from the catalog by the template it was made from, so a copy
// of a template the catalog does not list has no ID and cannot enter an inventory.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/content/FieldCodec.h"
#include "engine/net/NetworkBehaviour.h"

namespace engine {
class GameObject;
}

namespace game {

class ItemData : public engine::net::NetworkBehaviour {
 public:
  SyncVar<int> Quantity{this, 1};  // bit 1: the units this object stands for
  SyncVar<int> NumTag{this, -1};   // bit 2: per-unit tag (a weapon's loaded rounds); -1 for none

  // Authored.
  std::string ImageSprite;      // icon: a PNG below the assets folder ("textures/icons/Axe.png")
  std::string ItemName;         // display name, and the key of the by-name lookups
  std::string Description;      // tooltip text
  int Price = 0;                // trade value; nothing here reads it
  bool Stack = true;            // all units share one inventory record
  bool Diario = false;          // daily bonus: gives itself to the first player when it appears
  engine::Prefab ItemFPS;       // first-person object held while the item is in the hand
  engine::Prefab ItemEquip;     // model attached to a body sticker when equipped
  std::shared_ptr<const engine::AudioClip> SoundPickup;  // played when it enters an inventory

  // Set when the object is created: the character of the first object tagged "Player", and
  // every object tagged "Player".
  engine::Ref<engine::Component> Player;
  std::vector<engine::Ref<engine::GameObject>> PlayerCharacter;

  std::string ItemID;   // catalog's Suffix + catalog index; never authored
  bool ShowInfo = false;  // the look ray points at it this frame: draw the name label

  // Hands this item to `character` (the message "PickupItemCallback" to its object) and, once
  // the character took it (HandedOver), removes the world object. An item gives itself once:
  // later pickups reaching it before it is gone (several in one frame) do nothing. Only the
  // server (or a game without network) hands items out: a client's copy is the server's to
  // remove. An item nobody took stays where it lies; the character that turned it down is not
  // offered it again for a second (it stands in the item's trigger every physics step).
  virtual void Pickup(engine::Component* character);
  // The character's side of a pickup: it took the item, so its world copy may go.
  void HandedOver() { handedOver_ = true; }
  // Sets NumTag, then Quantity, through their synchronised setters.
  void SetupDrop(int numtag, int num);
  // A world copy of the item template at the pose, holding `count` units tagged `numTag`: spawned
  // for every peer on a server, a copy of this device's alone in a game without network, and
  // counted by the catalog, which may despawn the oldest drop to make room. nullptr
  // (with a log line) on a client, which asks the server instead, or when the network refuses
  // the spawn (the copy is gone again).
  static engine::GameObject* SpawnDrop(const engine::Prefab& prefab, int numTag, int count, engine::Vec3 position,
                                       engine::Quat rotation);
  // Destroys the world object at once (for every peer when it is spawned).
  void RemoveItem();
  // Takes a drop out of the world unpicked (the catalog's cap on drops): no hand gets it after
  // this, and it goes as RemoveItem does.
  void Despawn();
  // The look ray points at it (message "GetInfo").
  void GetInfo();
  // The label drawn while ShowInfo is set: ItemName + " x " + Quantity.
  std::string InfoText() const;

  // The item has given itself and is on its way out.
  bool pickedUp() const { return pickedUp_; }

  void OnCreate() override;
  void OnStart() override;
  void OnPhysicsStep() override;
  void OnGui() override;
  void OnTriggerStay(engine::Collider& other) override;
  static void Describe(engine::ClassBuilder<ItemData>& c);

 protected:
  // Marks the item given; false when it already was, or when this device may not give it.
  bool BeginPickup(engine::Component* character);
  // After the pickup message: removes the world object when the character took the item,
  // and otherwise leaves it to be picked up again.
  void FinishPickup(engine::Component* character);
  // ItemID from the catalog, when the object is a copy of a listed template.
  void ResolveItemID();

 private:
  bool pickedUp_ = false;
  bool handedOver_ = false;
  engine::Ref<engine::Component> refusedBy_;  // the last character that did not take it
  double refusedAt_ = 0;
};

// The character component of an object: the first one that answers "PickupItemCallback".
engine::Component* FindCharacter(engine::GameObject* object);

// The starter items of a character: a template and its units.
struct ItemDataPackage {
  engine::Prefab item;
  int Num = 1;
};

}  // namespace game

namespace engine {
// Authored as {"item": "templates/items/Axe", "Num": 1}.
template <>
struct FieldCodec<game::ItemDataPackage> {
  static const char* Name() { return "item package"; }
  static bool Read(const nlohmann::json& value, game::ItemDataPackage& out, FieldContext& ctx);
};
}  // namespace engine
