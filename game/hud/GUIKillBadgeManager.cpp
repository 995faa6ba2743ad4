#include "game/hud/GUIKillBadgeManager.h"

#include <algorithm>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/gui/RichText.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"

namespace game {

std::string GUIKillBadgeManager::KillLine(const std::string& killer, const std::string& victim,
                                          const std::string& killtype) {
  return engine::EscapeRichText(killer) + " <color='#FF9900'>" + killtype + "</color> " + engine::EscapeRichText(victim);
}

void GUIKillBadgeManager::PushKillText(const std::string& killer, const std::string& victim, const std::string& killtype) {
  PushText(KillLine(killer, victim, killtype));
}

void GUIKillBadgeManager::PushText(const std::string& text) {
  if (!killBadge) return;
  engine::GameObject* row = engine::Instantiate(killBadge, engine::Vec3(0), engine::math::Identity(), &gameObject());
  if (!row) return;
  GUIKillBadge* badge = row->GetComponent<GUIKillBadge>();
  if (!badge) {
    world().Destroy(row);
    return;
  }
  if (auto* rect = row->GetComponent<engine::ui::RectTransform>()) {
    engine::Rect r = rect->rect();
    rowSize_ = {r.width, r.height};
    rowScale_ = rect->localScale();
  }
  if (badge->KillText) badge->KillText->text = text;
  badge->timeTemp = engine::Time::time();
  badgeList.emplace_back(badge);
}

void GUIKillBadgeManager::OnCreate() { badgeList.clear(); }

void GUIKillBadgeManager::OnLateUpdate() {
  // A line destroyed elsewhere leaves the list, so it leaves no gap in the stack either.
  std::erase_if(badgeList, [](const engine::Ref<GUIKillBadge>& badge) { return !badge; });
  float now = engine::Time::time();
  std::vector<GUIKillBadge*> expired;
  for (size_t i = 0; i < badgeList.size(); ++i) {
    GUIKillBadge* badge = badgeList[i].get();
    // The canvas's y grows downward: line i's centre sits i + 1/2 rows below the anchor.
    if (auto* rect = badge->gameObject().GetComponent<engine::ui::RectTransform>()) {
      rect->anchoredPosition = {-0.5f * rowSize_.x, float(i) * rowSize_.y + 0.5f * rowSize_.y};
      rect->SetLocalScale(rowScale_);
    }
    if (now > badge->timeTemp + LifeTime) expired.push_back(badge);
  }
  // Removed after the layout: the lines below move up at the next one.
  for (GUIKillBadge* badge : expired) {
    badge->gameObject().SetActive(false);  // off the screen this frame; destroyed at its end
    world().Destroy(&badge->gameObject());
    std::erase_if(badgeList, [badge](const engine::Ref<GUIKillBadge>& b) { return b.get() == badge; });
  }
}

void GUIKillBadgeManager::Describe(engine::ClassBuilder<GUIKillBadgeManager>& c) {
  c.Field("killBadge", &GUIKillBadgeManager::killBadge);
  c.Field("LifeTime", &GUIKillBadgeManager::LifeTime);
}

VANTOR_COMPONENT(GUIKillBadgeManager, engine::Component);

}  // namespace game
