#include "game/ai/AtivarZumbis.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/Collider.h"
#include "game/ai/Desativarmotores.h"

namespace game {

Desativarmotores* AtivarZumbis::SwitchOf(engine::Collider& other) const {
  engine::GameObject& o = other.gameObject();
  Desativarmotores* zombie = o.GetComponentInParent<Desativarmotores>();
  if (!zombie || !(o.CompareTag("Zumbi") || zombie->gameObject().CompareTag("Zumbi"))) return nullptr;
  // The server's zombie sleeps and wakes; a client's copy only shows it. A copy lagging behind at
  // the zone's edge would otherwise fall asleep alone and stop following the server's poses.
  auto* id = zombie->gameObject().root().GetComponent<engine::net::NetworkIdentity>();
  if (id && id->spawned() && !id->isServer()) return nullptr;
  return zombie;
}

int AtivarZumbis::Inside(const Desativarmotores* zombie) const {
  for (const Occupant& o : inside_)
    if (o.zombie.get() == zombie) return o.colliders;
  return 0;
}

void AtivarZumbis::OnTriggerEnter(engine::Collider& other) {
  Desativarmotores* zombie = SwitchOf(other);
  if (!zombie) return;
  std::erase_if(inside_, [](const Occupant& o) { return !o.zombie; });
  auto found = std::find_if(inside_.begin(), inside_.end(), [&](const Occupant& o) { return o.zombie.get() == zombie; });
  if (found != inside_.end()) {
    ++found->colliders;
    return;
  }
  inside_.push_back({engine::Ref<Desativarmotores>(zombie), 1});
  world().log().Write("a");
  zombie->Ativar();
}

void AtivarZumbis::OnTriggerExit(engine::Collider& other) {
  Desativarmotores* zombie = SwitchOf(other);
  if (!zombie) return;
  auto found = std::find_if(inside_.begin(), inside_.end(), [&](const Occupant& o) { return o.zombie.get() == zombie; });
  if (found == inside_.end()) return;  // it never came in through this zone
  if (--found->colliders > 0) return;
  inside_.erase(found);
  world().log().Write("b");
  zombie->Desativar();
}

VANTOR_COMPONENT(AtivarZumbis, engine::Component);

}  // namespace game
