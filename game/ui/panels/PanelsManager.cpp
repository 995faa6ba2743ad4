/*
 * Switches between pages by closing them all and then showing one. The opening calls meet in Open,
 * which moves currentPanel; OpenPreviousPanel follows the PanelBefore links that Open recorded.
 * Closing only sets "Open" to false and starts a routine, and that routine deactivates the page
 * when its animator is done. Several routines may therefore wait on one page, and they share
 * nothing but the page's own state.
 */
#include "game/ui/panels/PanelsManager.h"

#include "engine/anim/Animator.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

PanelInstance* PanelsManager::FindPanel(const std::string& name) const {
  for (const engine::Ref<PanelInstance>& page : Pages)
    if (page && page->gameObject().name() == name) return page.get();
  return nullptr;
}

void PanelsManager::Show(PanelInstance& page) {
  page.SetOpen(true);
  page.gameObject().SetActive(true);
  // An animator that was asleep with its page missed the "Open" above, and keeps the false of the
  // last closing: without this a reopened page would stand in its closed pose.
  page.SetOpen(true);
}

void PanelsManager::Open(PanelInstance* page, bool recordBefore) {
  if (!page) return;
  // Must come before currentPanel moves, or the page would record itself as the one before.
  if (recordBefore) page->PanelBefore = currentPanel;
  currentPanel = page;
  // Closing includes the page being opened. A page without an animator is deactivated right here,
  // so Show has to come after.
  CloseAllPanels();
  Show(*page);
}

void PanelsManager::OpenPanel(PanelInstance* page) { Open(page, true); }

void PanelsManager::OpenPanelByName(const std::string& name) { Open(FindPanel(name), true); }

void PanelsManager::OpenPanelByNameNoPreviousSave(const std::string& name) { Open(FindPanel(name), false); }

void PanelsManager::ClosePanel(PanelInstance* page) {
  if (!page) return;
  // With no current page, the next toggle of this page opens it again and OpenPreviousPanel does
  // nothing.
  currentPanel = nullptr;
  page->SetOpen(false);
  StartRoutine(DisablePanelDeleyed(page));
}

void PanelsManager::ClosePanelByName(const std::string& name) { ClosePanel(FindPanel(name)); }

bool PanelsManager::TogglePanelByName(const std::string& name) {
  PanelInstance* page = FindPanel(name);
  if (!page) return false;
  if (currentPanel.get() == page) {
    ClosePanel(page);
    return false;
  }
  OpenPanel(page);
  return true;
}

bool PanelsManager::IsPanelOpened(const std::string& name) const {
  PanelInstance* page = FindPanel(name);
  return page && page->gameObject().activeSelf();
}

// PanelBefore is only read here, so going back never links the page just left. With Home, Play and
// Plain opened in turn, two calls lead to Play and then Home, where the empty link stops a third.
void PanelsManager::OpenPreviousPanel() {
  if (!currentPanel || !currentPanel->PanelBefore) return;
  PanelInstance* previous = currentPanel->PanelBefore.get();
  CloseAllPanels();
  Show(*previous);
  currentPanel = previous;
}

void PanelsManager::CloseAllPanels() {
  for (const engine::Ref<PanelInstance>& page : Pages) {
    if (!page) continue;
    page->SetOpen(false);
    // An inactive page has nothing to play or hide, so it gets no routine.
    if (page->isActiveAndEnabled()) StartRoutine(DisablePanelDeleyed(page));
  }
}

void PanelsManager::DisableAllPanels() {
  for (const engine::Ref<PanelInstance>& page : Pages)
    if (page) page->gameObject().SetActive(false);
}

void PanelsManager::CloseAllPanelsInTheScene() {
  engine::World* world = engine::World::current();
  if (!world) return;
  for (PanelsManager* manager : world->FindObjectsOfType<PanelsManager>()) manager->CloseAllPanels();
}

// Takes the Ref by value because the coroutine outlives the call, and tests it again after each
// wait since the page may be gone by then.
engine::Routine PanelsManager::DisablePanelDeleyed(engine::Ref<PanelInstance> page) {
  engine::Animator* animator = page ? page->AnyAnimator() : nullptr;
  if (animator && animator->enabled()) {
    for (;;) {
      co_await engine::FrameEnd();
      if (!page) co_return;
      // Looked up afresh each frame: an animator removed or disabled during the wait would never
      // reach "Closing", so the page is then hidden at once.
      animator = page->AnyAnimator();
      if (!animator || !animator->enabled()) break;
      // The fade into "Closing" must be over too. A reopened or sleeping page fails this test and
      // keeps the routine waiting.
      if (animator->isActiveAndEnabled() && !animator->IsInTransition(0) && animator->GetCurrentStateName(0) == "Closing")
        break;
    }
  }
  if (page) page->gameObject().SetActive(false);
}

void PanelsManager::OnCreate() {
  // An empty first entry is ignored by Open.
  if (!Pages.empty()) OpenPanel(Pages.front().get());
}

void PanelsManager::Describe(engine::ClassBuilder<PanelsManager>& c) {
  c.Field("Pages", &PanelsManager::Pages);
  c.Field("currentPanel", &PanelsManager::currentPanel);
  // The actions a page's buttons are bound to.
  c.Message("OpenPanelByName", &PanelsManager::OpenPanelByName);
  c.Message("OpenPanelByNameNoPreviousSave", &PanelsManager::OpenPanelByNameNoPreviousSave);
  c.Message("ClosePanelByName", &PanelsManager::ClosePanelByName);
  // Bound to the wrapper that drops the bool answer of TogglePanelByName.
  c.Message("TogglePanelByName", &PanelsManager::ToggleByName);
  c.Message("OpenPreviousPanel", &PanelsManager::OpenPreviousPanel);
  c.Message("CloseAllPanels", &PanelsManager::CloseAllPanels);
  c.Message("DisableAllPanels", &PanelsManager::DisableAllPanels);
}

VANTOR_COMPONENT(PanelsManager, engine::Component);

}  // namespace game
