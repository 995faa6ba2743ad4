#pragma once
// Desativarmotores: a zombie's sleep switch. Asleep, its animator, body, motor, rays, voice and
// brain are off and its Base1 and Base2 objects hidden, so it stands still and costs next to
// nothing; awake, all of them are on again. The zone volumes (AtivarZumbis) throw it.
// Every part is optional: a missing one is skipped. Either switch first wakes a brain parked far
// from the players (AICharacterController), so the zone alone decides what is on.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

class AICharacterControllerNav;
class CharacterMotor;
class FPSRayActive;
class HumanCharacter;

class Desativarmotores : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Zumbi;  // the zombie object
  engine::Ref<engine::GameObject> Base1;
  engine::Ref<engine::GameObject> Base2;
  engine::Ref<engine::Animator> animacao;
  engine::Ref<HumanCharacter> Human;
  engine::Ref<CharacterMotor> CharacterMoto;
  engine::Ref<FPSRayActive> Rayat;
  engine::Ref<engine::AudioSource> Audio;
  engine::Ref<AICharacterControllerNav> AI;

  // Wakes the zombie (logs "ativou").
  void Ativar();
  // Puts it to sleep (logs "desativou").
  void Desativar();
  // Awake: the last switch was Ativar (a zombie starts awake).
  bool awake() const { return awake_; }

  static void Describe(engine::ClassBuilder<Desativarmotores>& c);

 private:
  void Switch(bool on);
  bool awake_ = true;
};

}  // namespace game
