/*
 * Opens a web page once for the player who picks the item up. On a server, Pickup sends the
 * picker's object to the clients through RpcOpenLink; without a network it opens Link at once.
 * ItemData::Pickup follows in either case.
 */
#include "game/interact/LinkActive.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/world/SystemBrowser.h"

namespace game {

void LinkActive::Pickup(engine::Component* character) {
  auto* net = world().GetSystem<engine::net::NetworkSystem>();
  const bool networked = net && (net->serverActive() || net->clientActive());
  // The flag makes the link one-shot, since an item that stays lying can be used again. A plain
  // client skips this block and waits for the RPC.
  if (character && !pickedUp() && !linkSent_ && (!networked || net->serverActive())) {
    linkSent_ = true;
    auto* id = identity();
    if (id && id->spawned())
      Rpc<&LinkActive::RpcOpenLink>(engine::Ref<engine::GameObject>(&character->gameObject()));
    else
      OpenWebAddress(Link);  // no network: the player is on this device
  }
  ItemData::Pickup(character);
}

void LinkActive::RpcOpenLink(engine::Ref<engine::GameObject> character) {
  engine::GameObject* picker = character.get();
  auto* pickerId = picker ? picker->GetComponent<engine::net::NetworkIdentity>() : nullptr;
  if (pickerId && pickerId->isLocalPlayer()) OpenWebAddress(Link);
}

void LinkActive::Describe(engine::ClassBuilder<LinkActive>& c) {
  c.Field("Link", &LinkActive::Link);
  c.ClientRpc<&LinkActive::RpcOpenLink>("RpcOpenLink");
}

VANTOR_COMPONENT(LinkActive, ItemData);

}  // namespace game
