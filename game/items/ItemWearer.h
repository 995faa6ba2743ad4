#pragma once
// ItemWearer: the character as the models on its body see it. The character's own class lives
// in a folder above the items and implements this; a model finds it on the root of its body and
// does without when there is none (a model lying on a table, a storage box).
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace game {

using SoundList = std::vector<std::shared_ptr<const engine::AudioClip>>;

class ItemWearer {
 public:
  // The sounds the character plays when one of its hits lands: a weapon model brings its own.
  virtual void SetDamageSound(const SoundList& sounds) = 0;

 protected:
  ~ItemWearer() = default;
};

}  // namespace game
