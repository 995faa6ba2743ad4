/*
 * Carries one on/off value to six components and two objects of a zombie. Ativar and Desativar
 * both go through Switch, which records the value, wakes the brain and then sets the parts; the
 * log line comes last. The new value is not compared with the old one, so a repeated call sets the
 * parts and logs again.
 */
#include "game/ai/Desativarmotores.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ai/AICharacterControllerNav.h"
#include "game/characters/HumanCharacter.h"
#include "game/combat/FPSRayActive.h"
#include "game/control/CharacterMotor.h"

namespace game {

namespace {
void Enable(engine::Component* c, bool on) {
  if (c) c->SetEnabled(on);
}
void Activate(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void Desativarmotores::Switch(bool on) {
  // Set even when the references are empty: it tells what was last asked for, not what the parts
  // are doing.
  awake_ = on;
  // A parked brain puts its parts back first: from here the zone says what is on.
  if (AICharacterControllerNav* brain = AI.get()) brain->WakeUp();
  // When switching off, these lines must follow WakeUp, or the parts it puts back would stay on in
  // a sleeping zombie.
  Enable(animacao.get(), on);
  Enable(Human.get(), on);
  Enable(CharacterMoto.get(), on);
  Enable(Rayat.get(), on);
  Enable(Audio.get(), on);
  Enable(AI.get(), on);
  Activate(Base1.get(), on);
  Activate(Base2.get(), on);
}

void Desativarmotores::Ativar() {
  Switch(true);
  world().log().Write("ativou");
}

void Desativarmotores::Desativar() {
  Switch(false);
  world().log().Write("desativou");
}

void Desativarmotores::Describe(engine::ClassBuilder<Desativarmotores>& c) {
  c.Field("Zumbi", &Desativarmotores::Zumbi);
  c.Field("Base1", &Desativarmotores::Base1);
  c.Field("Base2", &Desativarmotores::Base2);
  c.Field("animacao", &Desativarmotores::animacao);
  c.Field("Human", &Desativarmotores::Human);
  c.Field("CharacterMoto", &Desativarmotores::CharacterMoto);
  c.Field("Rayat", &Desativarmotores::Rayat);
  c.Field("Audio", &Desativarmotores::Audio);
  c.Field("AI", &Desativarmotores::AI);
}

VANTOR_COMPONENT(Desativarmotores, engine::Component);

}  // namespace game
