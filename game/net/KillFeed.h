#pragma once
// KillFeed: what the score keeping and the characters, which sit below the HUD, ask of the
// level's kill feed (GUIKillBadgeManager, game/hud, implements it). It is found among the active
// objects of the device:
//   if (KillFeed* feed = engine::FindObjectOfType<KillFeed>()) feed->PushKillText(...);
#include <string>

namespace game {

class KillFeed {
 public:
  // Adds the line: killer, the kill type in orange, victim. The names show as typed: markup in
  // a player's name is not applied.
  virtual void PushKillText(const std::string& killer, const std::string& victim, const std::string& killtype) = 0;

 protected:
  ~KillFeed() = default;
};

}  // namespace game
