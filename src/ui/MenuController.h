// Owns every screen (a cache by name) and keeps the stack of active screens,
// whose top is modal and has the focus. Screens are requested by name with
// optional "?k=v&..." parameters and put on the stack over the current top
// (stacked) or in its place (replacing), at once or at the next update.
#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "ui/EventManager.h"
#include "util/Singleton.h"

namespace Kite {

class MenuWidget;
class WidgetManager;

class MenuController : public tusm::singleton<MenuController>, public EventListener {
 public:
  enum DeferredType : int32_t {
    DEFERRED_ACTIVATE = 0,
    DEFERRED_DEACTIVATE = 1,
    DEFERRED_DESTROY = 2,
    DEFERRED_DELETE_RETIRED = 3  // screens whose pictures were unloaded under them
  };

  // Screens without a size get the application's (800 x 600 without one).
  explicit MenuController(WidgetManager* widgetManager);
  // Takes the stack's screens out of the tree (uninformed) and destroys
  // every cached screen.
  ~MenuController() override;

  // The screen of the request, or null when it cannot be created.
  MenuWidget* Activate(const std::string& request, bool deferred, bool stacked);
  void ActivateNow(MenuWidget* menu, bool stacked);
  // Only the top screen, and never the last one, leaves; false when refused.
  bool Deactivate(const std::string& menuName, bool deferred);
  void DeactivateNow(MenuWidget* menu);
  MenuWidget* GetMenu(const std::string& menuName);
  MenuWidget* FindMenu(const std::string& menuName) const;
  bool IsActive(const std::string& menuName) const;
  // Schedules the destruction of a cached, inactive screen.
  bool UnloadMenu(const std::string& menuName);
  void DestroyMenu(MenuWidget* menu);
  // Unloads a resource group for a script. The widgets of the screen named
  // like the group draw its pictures: while that screen is shown the unload
  // waits until it leaves the stack; a cached screen of that name is then
  // taken out of the cache (deleted at the next update) so that the next
  // request builds it again on pictures that exist.
  void UnloadGroup(const std::string& group);

  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  MenuWidget* GetTop() const { return stack.empty() ? nullptr : stack.front(); }
  // Whether a screen requested for the next update is still to come.
  bool HasPendingActivation() const { return mPendingActivations > 0; }
  bool IsCached(const MenuWidget* menu) const;
  bool IsOnStack(const MenuWidget* menu) const;

  WidgetManager* manager;
  std::list<MenuWidget*> stack;  // front() is the top
  std::map<std::string, MenuWidget*> cache;

 private:
  // Takes a screen out of the widget tree.
  void Detach(MenuWidget* menu);
  // A screen that has just left the stack: runs an unload that waited for it.
  void Left(MenuWidget* menu);
  void UnloadGroupNow(const std::string& group);

  std::set<std::string> mPendingUnloads;  // groups of shown screens to unload once hidden
  std::list<MenuWidget*> mRetired;         // out of the cache, deleted at the next update

  std::set<std::string> mCreating;  // screens whose creation is under way
  int mPendingActivations = 0;      // deferred activations posted, not yet delivered
};

}  // namespace Kite
