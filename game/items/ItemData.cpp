#include "game/items/ItemData.h"

#include <nlohmann/json.hpp>
#include <typeindex>

#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/physics/Collider.h"
#include "game/core/Vantor.h"
#include "game/items/ItemManager.h"

namespace game {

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

void ItemData::ResolveItemID() {
  if (!ItemID.empty()) return;
  if (ItemManager* catalog = Vantor::itemManager()) ItemID = catalog->ItemIDOfTemplate(gameObject().templateName());
}

void ItemData::OnCreate() {
  ResolveItemID();
  PlayerCharacter.clear();
  for (engine::GameObject* o : world().FindGameObjectsWithTag("Player")) PlayerCharacter.emplace_back(o);
  if (PlayerCharacter.empty()) return;
  Player = FindCharacter(PlayerCharacter.front().get());
  if (Diario && Player) Pickup(Player.get());
}

void ItemData::OnStart() { ResolveItemID(); }

bool ItemData::BeginPickup(engine::Component* character) {
  if (pickedUp_ || !character) return false;
  // A client's copy of a spawned item is the server's to hand out and remove.
  if (auto* net = world().GetSystem<engine::net::NetworkSystem>(); net && !net->serverActive()) {
    if (auto* identity = gameObject().GetComponent<engine::net::NetworkIdentity>(); identity && identity->spawned())
      return false;
  }
  pickedUp_ = true;
  return true;
}

void ItemData::Pickup(engine::Component* character) {
  if (!BeginPickup(character)) return;
  character->gameObject().SendMessage("PickupItemCallback", this);
  RemoveItem();
}

void ItemData::SetupDrop(int numtag, int num) {
  NumTag = numtag;
  Quantity = num;
}

void ItemData::RemoveItem() {
  auto* identity = gameObject().GetComponent<engine::net::NetworkIdentity>();
  auto* net = world().GetSystem<engine::net::NetworkSystem>();
  if (identity && identity->spawned() && net && net->serverActive())
    net->Destroy(gameObject());
  else
    world().Destroy(&gameObject());
}

void ItemData::GetInfo() { ShowInfo = true; }

std::string ItemData::InfoText() const { return ItemName + " x " + std::to_string(Quantity.get()); }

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

void ItemData::OnTriggerStay(engine::Collider& other) {
  if (!other.CompareTag("Mao")) return;
  auto* pick = other.gameObject().GetComponent<CharacterPick>();
  if (!pick || !pick->Player) return;
  world().log().Write("Entrou");
  Pickup(FindCharacter(pick->Player.get()));
}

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

void CharacterPick::Describe(engine::ClassBuilder<CharacterPick>& c) { c.Field("Player", &CharacterPick::Player); }

VANTOR_COMPONENT(CharacterPick, engine::Component);
VANTOR_COMPONENT(ItemPickup, engine::Component);

}  // namespace game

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
