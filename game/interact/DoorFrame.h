#pragma once
// DoorFrame: a networked door. IsOpen is synchronised; its hook sets the door's animator's bool
// "IsOpen" on every peer (the animator on the same object unless one is authored), and a late
// joiner gets the server's state with the door.
//
// Only the server changes the state, whoever asks: a toggle elsewhere does nothing. Toggles come
// at most one per Cooldown. A door with a DoorKey (the ItemName of a key item in the catalog)
// opens only for a character that holds that key as the server knows the character's inventory:
// the list itself where the server keeps it (its own player's, a character without an owner),
// and for a client's player the inventory of the record the server keeps for it (its last save).
#include <string>

#include "engine/content/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/net/NetworkBehaviour.h"

namespace engine {
class Animator;
}

namespace game {

class CharacterSystem;

class DoorFrame : public engine::net::NetworkBehaviour {
 public:
  SyncVar<bool> IsOpen{this, false, &DoorFrame::OnDoorOpen};  // bit 1

  engine::Ref<engine::Animator> animator;  // found on the same object when unset
  float Cooldown = 0.5f;                   // least seconds between two toggles
  std::string DoorKey;                     // the key item's name; empty: no lock

  // A character uses the door: toggles it when it is not locked, or the character holds its key.
  void Access(CharacterSystem* character);
  // Toggles the door when `key` is its own key and the cooldown has passed (server only).
  void AccessDoor(const std::string& key);
  // The hook of IsOpen, on every peer.
  void OnDoorOpen(bool open);
  // Does the server know the character to carry this door's key?
  bool HoldsKey(CharacterSystem& character) const;

  void OnCreate() override;
  void OnStart() override;
  void OnStartClient() override;
  static void Describe(engine::ClassBuilder<DoorFrame>& c);

 private:
  double timeTemp_ = -1e9;  // the last toggle: long ago
};

}  // namespace game
