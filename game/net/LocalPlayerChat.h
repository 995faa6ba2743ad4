#pragma once
// LocalPlayerChat: what the chat box (ChatLog) asks of the player manager, which sits above it:
// whether this device's player has a character, and to send a line through it. PlayerManager
// implements it; the chat box reaches it through the hub:
//   Vantor::As<LocalPlayerChat>(&Vantor::playerManager)
#include <string>

namespace game {

class LocalPlayerChat {
 public:
  virtual bool HasLocalCharacter() const = 0;
  // Sends the typed line to the server (the character's CmdSendMessage); nothing without a
  // character.
  virtual void SendChat(const std::string& text) = 0;

 protected:
  ~LocalPlayerChat() = default;
};

}  // namespace game
