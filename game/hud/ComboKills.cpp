/*
 * Contakills lengthens the chain and writes the text, while OnUpdate ages the chain through Tempo
 * and ends it; either one looks up the display if it is still missing.
 */
#include "game/hud/ComboKills.h"

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/Text.h"

namespace game {

void ComboKills::Contakills() {
  ++Combo;
  if (!ComboTexto) FindText();  // a kill can come before this counter's first frame
  if (Combo > 1 && ComboTexto) ComboTexto->text = "X " + std::to_string(Combo);
  if (Tempo < TempoCombo) Tempo = 0;
}

void ComboKills::FindText() {
  if (engine::GameObject* found = engine::Find("ComboTexto")) ComboTexto = found->GetComponent<engine::ui::Text>();
}

void ComboKills::OnUpdate() {
  if (!ComboTexto) FindText();
  // Time runs only during a chain, so Tempo waits at 0 and a first kill gets the whole window.
  if (Combo >= 1) Tempo += engine::Time::deltaTime();
  if (Tempo >= TempoCombo) {
    Combo = 0;
    Tempo = 0;
    if (ComboTexto) ComboTexto->text.clear();
  }
}

void ComboKills::Describe(engine::ClassBuilder<ComboKills>& c) {
  c.Field("ComboTexto", &ComboKills::ComboTexto);
  c.Field("TempoCombo", &ComboKills::TempoCombo);
}

VANTOR_COMPONENT(ComboKills, engine::Component);

}  // namespace game
