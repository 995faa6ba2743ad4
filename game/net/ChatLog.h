#pragma once
// ChatLog: the chat window on the shared game-state object.
#include <string>

#include "engine/net/NetworkBehaviour.h"

namespace game {

class ChatLog : public engine::net::NetworkBehaviour {
 public:
  std::string Log;  // the whole chat history, lines separated by "\n"

  // Empties the history.
  void Clear() { Log.clear(); }
};

}  // namespace game
