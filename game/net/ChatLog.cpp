/*
 * Registers the chat log as a component derived from the network behaviour.
 */
#include "game/net/ChatLog.h"

namespace game {

VANTOR_COMPONENT(ChatLog, engine::net::NetworkBehaviour);

}  // namespace game
