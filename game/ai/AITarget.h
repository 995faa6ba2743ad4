#pragma once
// AITarget: one tag AIManager keeps a list for, and the objects that carried it at the last refresh.
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

struct AITarget {
  std::string Tag;
  std::vector<engine::Ref<engine::GameObject>> Targets;
};

}  // namespace game
