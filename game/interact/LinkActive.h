#pragma once
// LinkActive: a pickup that opens a web page for the player who picks it up. The server, where
// the pickup happens, tells every peer which character took it; only the device whose own
// player that is opens the link, and it opens its own authored Link (the address never travels
// on the network). The link opens once per pickup object; the item is then picked up as any.
#include <string>

#include "engine/core/Ref.h"
#include "game/items/ItemData.h"

namespace game {

class LinkActive : public ItemData {
 public:
  std::string Link = "https://vantor.games/";  // the page to open

  void Pickup(engine::Component* character) override;
  // On every client: opens Link when `character` is this device's own player.
  void RpcOpenLink(engine::Ref<engine::GameObject> character);

  static void Describe(engine::ClassBuilder<LinkActive>& c);

 private:
  bool linkSent_ = false;
};

}  // namespace game
