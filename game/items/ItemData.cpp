/*
 * Carries an item through the world from its drop to its removal. SpawnDrop creates a copy, sets
 * its amounts, spawns it on the network where this is the server, and registers it with the
 * catalog. A pickup runs BeginPickup, a message to the character, then FinishPickup, which removes
 * the item if handedOver_ was set in between and otherwise frees it for another try. Pickups and
 * Despawn share pickedUp_, so whichever comes first shuts out the other.
 */
#include "game/items/ItemData.h"

#include <nlohmann/json.hpp>
#include <typeindex>

#include "engine/content/Assets.h"
#include "engine/core/Fail.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterPick.h"
#include "game/items/ItemManager.h"

namespace game {

namespace {
// Seconds before an item is offered again to a character that did not take it.
constexpr double kRetryAfterRefusal = 1;
}  // namespace

// Recognizes a character by what it handles, not by its type: the first live component whose
// registered class has the message "PickupItemCallback". typeid on the dereferenced pointer gives
// the actual class rather than the Component base.
engine::Component* FindCharacter(engine::GameObject* object) {
  if (!object) return nullptr;
  for (const auto& c : object->components()) {
    engine::Component* component = c.get();
    if (!component || !component->alive()) continue;
    const engine::ComponentClass* cls = engine::ComponentRegistry::Instance().Find(std::type_index(typeid(*component)));
    if (cls && cls->FindMessage("PickupItemCallback")) return component;
  }
  return nullptr;
}

// Keeps an ID that is already set. Without a catalog it stays empty, so OnStart gets a second
// chance after OnCreate.
void ItemData::ResolveItemID() {
  if (!ItemID.empty()) return;
  if (ItemManager* catalog = Vantor::itemManager()) ItemID = catalog->ItemIDOfTemplate(gameObject().templateName());
}

void ItemData::OnCreate() {
  ResolveItemID();
  PlayerCharacter.clear();
  for (engine::GameObject* o : world().FindGameObjectsWithTag("Player")) PlayerCharacter.emplace_back(o);
  if (PlayerCharacter.empty()) return;
  // Only the first object tagged "Player" is looked at; an item marked Diario goes to that
  // character at once.
  Player = FindCharacter(PlayerCharacter.front().get());
  if (Diario && Player) Pickup(Player.get());
}

void ItemData::OnStart() { ResolveItemID(); }

// Claims the item before the message goes out, so a second Pickup during the handover is turned
// away. After true the caller must call FinishPickup, or the item stays claimed.
bool ItemData::BeginPickup(engine::Component* character) {
  if (pickedUp_ || !character) return false;
  // Refused at 10.0, the item is not offered to the same character before 11.0; a different
  // character can try at once.
  if (refusedBy_ == character && engine::Time::timeAsDouble() < refusedAt_ + kRetryAfterRefusal) return false;
  // A client's copy of a spawned item is the server's to hand out and remove.
  if (auto* net = world().GetSystem<engine::net::NetworkSystem>(); net && !net->serverActive()) {
    if (auto* identity = gameObject().GetComponent<engine::net::NetworkIdentity>(); identity && identity->spawned())
      return false;
  }
  pickedUp_ = true;
  // Clears the answer of an earlier offer, so only a handover during this one counts.
  handedOver_ = false;
  return true;
}

void ItemData::FinishPickup(engine::Component* character) {
  if (handedOver_) {
    RemoveItem();
    return;
  }
  // Nobody took it (the character said why): it stays in the world for the next hand.
  pickedUp_ = false;
  refusedBy_ = character;
  refusedAt_ = engine::Time::timeAsDouble();
}

void ItemData::Pickup(engine::Component* character) {
  if (!BeginPickup(character)) return;
  character->gameObject().SendMessage("PickupItemCallback", this);
  FinishPickup(character);
}

void ItemData::SetupDrop(int numtag, int num) {
  NumTag = numtag;
  Quantity = num;
}

// Returns nullptr with no copy left behind on failure. The amounts are set before Spawn, so the
// object enters the network with them, and the catalog registers only a copy that was not refused.
engine::GameObject* ItemData::SpawnDrop(const engine::Prefab& prefab, int numTag, int count, engine::Vec3 position,
                                        engine::Quat rotation) {
  engine::World* world = engine::World::current();
  if (!world || !prefab) return nullptr;
  auto* net = world->GetSystem<engine::net::NetworkSystem>();
  // Stops a pure client only. A host is client and server at once and passes, as does a game
  // without an active network.
  VANTOR_FAIL_IF(net && net->clientActive() && !net->serverActive(), nullptr,
                 "Drop of " + prefab.name() + " refused: only the server puts items into the world");
  engine::GameObject* copy = world->assets().Instantiate(prefab, position, rotation);
  if (!copy) return nullptr;
  if (auto* item = copy->GetComponent<ItemData>()) item->SetupDrop(numTag, count);
  if (net && net->serverActive() && !net->Spawn(*copy)) {  // refused (and logged): it would lie here alone
    world->Destroy(copy);
    return nullptr;
  }
  ItemManager* catalog = Vantor::itemManager();
  if (auto* item = copy->GetComponent<ItemData>(); item && catalog) catalog->RegisterDrop(*item);
  return copy;
}

// A spawned object on the server goes through the network system, so that clients lose their
// copies too; anything else is destroyed locally.
void ItemData::RemoveItem() {
  auto* identity = gameObject().GetComponent<engine::net::NetworkIdentity>();
  auto* net = world().GetSystem<engine::net::NetworkSystem>();
  if (identity && identity->spawned() && net && net->serverActive())
    net->Destroy(gameObject());
  else
    world().Destroy(&gameObject());
}

// Does nothing while a pickup is under way or once the item was taken.
void ItemData::Despawn() {
  if (pickedUp_) return;
  pickedUp_ = true;
  RemoveItem();
}

void ItemData::GetInfo() { ShowInfo = true; }

std::string ItemData::InfoText() const { return ItemName + " x " + std::to_string(Quantity.get()); }

// GetInfo has to be called again after each physics step for the label to stay up.
void ItemData::OnPhysicsStep() { ShowInfo = false; }

void ItemData::OnGui() {
  if (!ShowInfo) return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  // Our projection is already in top-left pixels, so its y is the label's top directly.
  engine::Vec3 screen = camera->WorldToScreenPoint(transform().position());
  if (screen.z < 0) return;  // behind the camera: its projection is mirrored, not the item
  engine::GUISkin& skin = engine::GUI::skin();
  skin.label.alignment = engine::TextAnchor::MiddleCenter;  // stays for later labels, as the game expects
  engine::GUI::Label(engine::Rect{screen.x, screen.y, 200, 60}, InfoText());
}

// FindCharacter may return nullptr here; BeginPickup refuses that, so Pickup needs no check before
// it.
void ItemData::OnTriggerStay(engine::Collider& other) {
  if (!other.CompareTag("Mao")) return;
  auto* pick = other.gameObject().GetComponent<CharacterPick>();
  if (!pick || !pick->Player) return;
  world().log().Write("Entrou");
  Pickup(FindCharacter(pick->Player.get()));
}

// ItemID, NumTag and Quantity are not authored here: the ID comes from the catalog, the other two
// from SetupDrop.
void ItemData::Describe(engine::ClassBuilder<ItemData>& c) {
  c.Field("ImageSprite", &ItemData::ImageSprite);
  c.Field("ItemName", &ItemData::ItemName);
  c.Field("Description", &ItemData::Description);
  c.Field("Price", &ItemData::Price);
  c.Field("Stack", &ItemData::Stack);
  c.Field("Diario", &ItemData::Diario);
  c.Field("ItemFPS", &ItemData::ItemFPS);
  c.Field("ItemEquip", &ItemData::ItemEquip);
  c.Field("SoundPickup", &ItemData::SoundPickup);
  c.Message("Pickup", &ItemData::Pickup);
  c.Message("GetInfo", &ItemData::GetInfo);
}

VANTOR_COMPONENT(ItemData, engine::net::NetworkBehaviour);

}  // namespace game

// The key is "item" in lower case, unlike the "Item" of a recipe's ingredient; the other spelling
// fails as unknown.
bool engine::FieldCodec<game::ItemDataPackage>::Read(const nlohmann::json& value, game::ItemDataPackage& out,
                                                     FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected {\"item\": asset, \"Num\": n}, found " + detail::JsonKind(value));
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "item") {
      if (!FieldCodec<Prefab>::Read(it.value(), out.item, ctx)) return ctx.Fail("item: " + ctx.error());
    } else if (it.key() == "Num") {
      if (!FieldCodec<int>::Read(it.value(), out.Num, ctx)) return ctx.Fail("Num: " + ctx.error());
    } else {
      return ctx.Fail("unknown key '" + it.key() + "'");
    }
  }
  return true;
}
