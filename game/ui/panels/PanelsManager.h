#pragma once
// PanelsManager: the canvas panel switcher. It owns a list of pages (PanelInstance), shows one
// at a time, plays each page's opening and closing through its animator ("Open", the "Closing"
// state) and remembers the page to go back to. The main menu and the HUD derive from it.
//
// Pages are found by their object's name; the first page with that name wins, and a name no page
// has does nothing (TogglePanelByName and IsPanelOpened answer false).
//
// A closed page is deactivated once its animator reaches "Closing" (at once without an enabled
// animator), by a routine of the manager started per close. A page reopened before its closing
// ends stays open: its pending routine waits for a later closing.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ui/panels/PanelInstance.h"

namespace game {

class PanelsManager : public engine::Component {
 public:
  std::vector<engine::Ref<PanelInstance>> Pages;  // authored
  engine::Ref<PanelInstance> currentPanel;        // the page shown last, or none

  // Opens the page, recording the current page as its PanelBefore.
  void OpenPanel(PanelInstance* page);
  void OpenPanelByName(const std::string& name);
  // Opens the page without touching its PanelBefore.
  void OpenPanelByNameNoPreviousSave(const std::string& name);
  void ClosePanel(PanelInstance* page);
  void ClosePanelByName(const std::string& name);
  // The current page closes (false); any other page opens as OpenPanel does (true); no such
  // page: false.
  bool TogglePanelByName(const std::string& name);
  // Whether the page's own object is active (also while its closing plays); false for no page.
  bool IsPanelOpened(const std::string& name) const;
  // Back to the current page's PanelBefore; nothing without a current page or one before it.
  void OpenPreviousPanel();
  // Closes every page; currentPanel is left as it is.
  void CloseAllPanels();
  // Deactivates every page object at once, without animation; currentPanel is left as it is.
  void DisableAllPanels();
  // CloseAllPanels on every panel manager of the current device's scenes.
  static void CloseAllPanelsInTheScene();

  // The first page whose object has this name, or nullptr.
  PanelInstance* FindPanel(const std::string& name) const;

  // A new manager opens its first page.
  void OnCreate() override;
  static void Describe(engine::ClassBuilder<PanelsManager>& c);

 private:
  void Open(PanelInstance* page, bool recordBefore);
  void ToggleByName(const std::string& name) { TogglePanelByName(name); }  // for buttons
  void Show(PanelInstance& page);
  engine::Routine DisablePanelDeleyed(engine::Ref<PanelInstance> page);
};

}  // namespace game
