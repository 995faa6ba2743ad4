#include "game/net/ChatLog.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "game/core/GameText.h"
#include "game/core/Vantor.h"
#include "game/net/LocalPlayerChat.h"

namespace game {

namespace {
constexpr const char* kField = "Chattext";

LocalPlayerChat* Chat() { return Vantor::As<LocalPlayerChat>(&Vantor::playerManager); }
}  // namespace

std::string ChatLine(std::string_view name, std::string_view text) {
  return CleanText(name, "", kMaxChatText) + " : " + CleanText(text, "", kMaxChatText);
}

void ChatLog::AddLog(std::string_view text) {
  // Room for the longest name before the text.
  Log += "\n" + CleanText(text, "", 2 * kMaxChatText + 3);
  // Each line starts with its "\n": the oldest goes up to the next one.
  for (size_t lines = std::count(Log.begin(), Log.end(), '\n'); lines > kMaxLines; --lines)
    Log.erase(0, Log.find('\n', 1));
  showLog = true;
  timeTemp = engine::Time::time();
}

void ChatLog::PressEnter() {
  if (!ActiveChat) {
    ActiveChat = true;
    showLog = true;
    timeTemp = engine::Time::time();
    return;
  }
  const std::string line = CleanText(chattext, "", kMaxChatText);
  if (!line.empty())
    if (LocalPlayerChat* chat = Chat()) chat->SendChat(line);
  chattext.clear();
  ActiveChat = false;
}

void ChatLog::OnUpdate() {
  if (showLog && engine::Time::time() >= timeTemp + ShowTextDuration) showLog = false;
}

void ChatLog::OnGui() {
  LocalPlayerChat* chat = Chat();
  if (!chat || !chat->HasLocalCharacter()) return;
  engine::GUIStyle style = engine::GUI::skin->label;
  style.fontSize = 17;
  style.normal.textColor = TextColor;
  style.alignment = engine::TextAnchor::LowerLeft;
  style.richText = false;  // players' lines are shown as typed, never as markup
  if (showLog) engine::GUI::Label({10, 10, float(engine::Screen::width()), 200}, Log, style);
  if (ActiveChat) {
    timeTemp = engine::Time::time();  // the history stays while typing
    engine::GUI::SetNextControlName(kField);
    engine::GUI::TextField({10, 210, 200, 20}, chattext, int(kMaxChatText));
    engine::GUI::FocusControl(kField);
  }
  // After the field took this frame's typing, and once a frame however many passes run.
  const int64_t frame = engine::Time::frameCount();
  if (frame == enterFrame_) return;
  enterFrame_ = frame;
  if (engine::Input::GetKeyDown(engine::KeyCode::Return) || engine::Input::GetKeyDown(engine::KeyCode::KeypadEnter))
    PressEnter();
}

void ChatLog::Describe(engine::ClassBuilder<ChatLog>& c) {
  c.Field("TextColor", &ChatLog::TextColor);
  c.Field("ShowTextDuration", &ChatLog::ShowTextDuration);
}

VANTOR_COMPONENT(ChatLog, engine::net::NetworkBehaviour);

}  // namespace game
