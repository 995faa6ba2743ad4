#pragma once
// AIStartPoint: a place in a level where a hunter (a zombie, a wolf) stands when the level
// starts. The server makes it from Template at the marker's pose and spawns it to every client;
// a client only learns the template, so the server's spawn can reach it. Characters outlive the
// scene they were made in (they are kept across loads), so a level cannot hold them as its own
// network objects: it holds these markers instead.
#include "engine/content/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class AIStartPoint : public engine::Component {
 public:
  engine::Prefab Template;                 // what stands here
  engine::Ref<engine::GameObject> Spawned;  // the server's copy, once made

  void OnCreate() override;
  void OnStart() override;
  static void Describe(engine::ClassBuilder<AIStartPoint>& c);
};

}  // namespace game
