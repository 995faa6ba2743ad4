#pragma once
// ChatLog: the chat box on the shared game-state object. No synchronised state: every line
// arrives as the character's RpcGotMessage, which the server builds from the sender's roster
// name and its cleaned text (ChatLine).
//
// While the local player has a character, Enter opens the input line when it is closed; when it
// is open, Enter sends what was typed (when anything was) and closes it. The history shows for ShowTextDuration seconds after the
// last line or keystroke, as plain text: markup in a line is drawn as the characters it is.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/net/NetworkBehaviour.h"

namespace game {

// The line everyone's history shows for a chat message: "Ana : hello". The server builds it
// from the sender's roster name; both parts are cleaned of control characters and newlines,
// and the text is cut to kMaxChatText bytes.
std::string ChatLine(std::string_view name, std::string_view text);
inline constexpr size_t kMaxChatText = 200;

class ChatLog : public engine::net::NetworkBehaviour {
 public:
  std::string Log;                   // the whole chat history, lines separated by "\n"
  engine::Color TextColor{1, 1, 1, 1};
  bool ActiveChat = false;           // the input line is open
  float ShowTextDuration = 5;        // seconds the history stays after the last activity
  float timeTemp = 0;                // time of the last activity
  bool showLog = false;              // the history is visible
  std::string chattext;              // what is being typed

  // The history keeps this many of the newest lines.
  static constexpr size_t kMaxLines = 50;

  // Appends a line (cleaned of control characters, cut to the longest a server sends), drops
  // the oldest beyond kMaxLines, and shows the history.
  void AddLog(std::string_view text);
  // Empties the history.
  void Clear() { Log.clear(); }
  // What one press of Enter does: opens the line, or sends what was typed and closes it.
  void PressEnter();

  void OnUpdate() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<ChatLog>& c);

 private:
  int64_t enterFrame_ = -1;  // the frame whose Enter was handled
};

}  // namespace game
