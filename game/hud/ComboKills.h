#pragma once
// ComboKills: counts zombie kills that follow one another within TempoCombo seconds and shows
// the chain as "X 2", "X 3", ... (a first kill shows nothing). The display clears TempoCombo
// seconds after the chain's last kill. Sits on the scene object named "ComboKills"; each kill
// is reported by a ZombieCountKill.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Text;
}

namespace game {

class ComboKills : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> ComboTexto;  // the text of the object named "ComboTexto"
  int Combo = 0;          // kills in the current chain
  float Tempo = 0;        // seconds since the chain's last kill
  float TempoCombo = 5;   // the window

  // Counts one kill.
  void Contakills();

  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<ComboKills>& c);

 private:
  void FindText();
};

}  // namespace game
