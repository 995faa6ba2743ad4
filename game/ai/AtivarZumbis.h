#pragma once
// AtivarZumbis: a zone (a trigger volume on the same object) that wakes the zombies inside it and
// puts them to sleep when they leave, through the Desativarmotores on each zombie (on the
// collider's object or one above it). A collider of something else, or of a zombie without a
// switch, changes nothing.
//
// A zombie may touch the zone with several colliders: it wakes with the first that enters and
// sleeps only when the last has left. On the network the server's zombie is switched, not a
// client's copy: an asleep zombie sends no poses, and the copies stand where it stopped.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class Desativarmotores;

class AtivarZumbis : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // How many colliders of that zombie are inside now.
  int Inside(const Desativarmotores* zombie) const;

 private:
  Desativarmotores* SwitchOf(engine::Collider& other) const;
  struct Occupant {
    engine::Ref<Desativarmotores> zombie;
    int colliders = 0;
  };
  std::vector<Occupant> inside_;
};

}  // namespace game
