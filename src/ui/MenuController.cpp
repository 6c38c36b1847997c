#include "ui/MenuController.h"

#include <algorithm>

#include "app/KiteAppBase.h"
#include "ui/MenuFactory.h"
#include "ui/MenuWidget.h"
#include "ui/ResourceLookup.h"
#include "widgets/WidgetManager.h"

namespace Kite {

MenuController::MenuController(WidgetManager* widgetManager) : manager(widgetManager) {}

void MenuController::Detach(MenuWidget* menu) {
  // What the screen covered is drawn again without it.
  if (menu->visible && manager->HasWidget(menu)) menu->InvalidateFull();
  manager->RemoveWidget(menu);
}

MenuController::~MenuController() {
  for (MenuWidget* menu : stack)
    if (manager != nullptr && manager->HasWidget(menu)) manager->RemoveWidget(menu);
  stack.clear();
  for (MenuWidget* menu : mRetired) delete menu;
  mRetired.clear();
  MenuFactory* factory = MenuFactory::instance();
  while (!cache.empty()) {
    MenuWidget* menu = cache.begin()->second;
    cache.erase(cache.begin());
    if (factory != nullptr)
      factory->DestroyMenu(menu);
    else
      delete menu;
  }
}

bool MenuController::IsCached(const MenuWidget* menu) const {
  return std::any_of(cache.begin(), cache.end(), [menu](const auto& entry) { return entry.second == menu; });
}

bool MenuController::IsOnStack(const MenuWidget* menu) const {
  return std::find(stack.begin(), stack.end(), menu) != stack.end();
}

MenuWidget* MenuController::GetMenu(const std::string& menuName) {
  auto it = cache.find(menuName);
  if (it != cache.end()) return it->second;
  MenuFactory* factory = MenuFactory::instance();
  // A screen whose script asks for itself (directly or through others)
  // while it is being built gets nothing instead of a second copy.
  if (factory == nullptr || mCreating.count(menuName) != 0) return nullptr;
  mCreating.insert(menuName);
  MenuWidget* menu = factory->CreateMenu(menuName);
  mCreating.erase(menuName);
  if (menu == nullptr) return nullptr;
  cache[menuName] = menu;
  if (menu->width == 0 || menu->height == 0) {
    const KiteAppBase* app = manager != nullptr ? manager->app : nullptr;
    menu->Resize(0, 0, app != nullptr ? app->mWidth : 800, app != nullptr ? app->mHeight : 600);
  }
  return menu;
}

MenuWidget* MenuController::FindMenu(const std::string& menuName) const {
  auto it = cache.find(menuName);
  return it == cache.end() ? nullptr : it->second;
}

bool MenuController::IsActive(const std::string& menuName) const {
  return std::any_of(stack.begin(), stack.end(), [&](const MenuWidget* m) { return m->name == menuName; });
}

MenuWidget* MenuController::Activate(const std::string& request, bool deferred, bool stacked) {
  const size_t q = request.find('?');
  const std::string menuName = q == std::string::npos ? request : request.substr(0, q);
  MenuWidget* menu = GetMenu(menuName);
  if (menu == nullptr) return nullptr;
  if (q != std::string::npos) menu->ApplyQueryString(request.substr(q + 1));
  if (deferred) {
    if (EventManager* events = EventManager::instance()) {
      events->Post(this, this, DEFERRED_ACTIVATE, reinterpret_cast<intptr_t>(menu), stacked ? 1 : 0);
      ++mPendingActivations;
    }
  } else {
    ActivateNow(menu, stacked);
  }
  return menu;
}

void MenuController::ActivateNow(MenuWidget* menu, bool stacked) {
  // A screen is on the stack once at most.
  if (menu == nullptr || IsOnStack(menu)) return;
  const size_t n = stack.size();
  MenuWidget* previous = GetTop();
  if (!stacked && previous != nullptr) {
    Detach(previous);
    if (n > 1) manager->RemoveBaseModal(previous);
    previous->OnDeactivate(menu);
  }
  const bool replaced = !stacked && previous != nullptr;
  manager->AddWidget(menu);
  if (stacked) {
    manager->AddBaseModal(menu);
    stack.push_front(menu);
  } else if (n == 0) {
    stack.push_front(menu);
  } else {
    // OnDeactivate may have run script that changed the stack: replace the
    // previous screen where it is, or put the new one on top.
    auto it = std::find(stack.begin(), stack.end(), previous);
    if (it != stack.end())
      *it = menu;
    else
      stack.push_front(menu);
    if (n > 1) manager->AddBaseModal(menu);
  }
  menu->OnActivate(previous, static_cast<int32_t>(stack.size()));
  // OnActivate may have stacked a dialog or a curtain above the screen: the
  // input goes to whatever is on top now.
  if (IsOnStack(menu)) manager->SetFocus(GetTop());
  if (replaced) Left(previous);
}

void MenuController::Left(MenuWidget* menu) {
  if (IsOnStack(menu) || mPendingUnloads.count(menu->name) == 0 || IsActive(menu->name)) return;
  mPendingUnloads.erase(menu->name);
  UnloadGroupNow(menu->name);
}

void MenuController::UnloadGroup(const std::string& group) {
  if (IsActive(group)) {
    mPendingUnloads.insert(group);
    return;
  }
  UnloadGroupNow(group);
}

void MenuController::UnloadGroupNow(const std::string& group) {
  UnloadResourceGroup(group);
  auto it = cache.find(group);
  if (it == cache.end() || IsOnStack(it->second)) return;
  // Its script may be running (the unload may come from its own hooks):
  // deleted at the next update, not now.
  mRetired.push_back(it->second);
  cache.erase(it);
  if (EventManager* events = EventManager::instance())
    events->Post(this, this, DEFERRED_DELETE_RETIRED, 0, 0);
}

bool MenuController::Deactivate(const std::string& menuName, bool deferred) {
  if (stack.size() <= 1) return false;
  MenuWidget* menu = FindMenu(menuName);
  if (menu == nullptr || menu != stack.front()) return false;
  if (deferred) {
    if (EventManager* events = EventManager::instance())
      events->Post(this, this, DEFERRED_DEACTIVATE, reinterpret_cast<intptr_t>(menu), 0);
  } else {
    DeactivateNow(menu);
  }
  return true;
}

void MenuController::DeactivateNow(MenuWidget* menu) {
  auto it = std::find(stack.begin(), stack.end(), menu);
  if (it == stack.end()) return;
  stack.erase(it);
  Detach(menu);
  menu->OnDeactivate(GetTop());
  manager->RemoveBaseModal(menu);
  // The focus handed back may be that of a screen that has left meanwhile
  // (the one replaced while this screen was stacked): the top takes it.
  MenuWidget* top = GetTop();
  if (top != nullptr && (manager->focusWidget == nullptr || manager->focusWidget->manager != manager))
    manager->SetFocus(top);
  Left(menu);
}

bool MenuController::UnloadMenu(const std::string& menuName) {
  MenuWidget* menu = FindMenu(menuName);
  if (menu == nullptr || IsOnStack(menu)) return false;
  if (EventManager* events = EventManager::instance())
    events->Post(this, this, DEFERRED_DESTROY, reinterpret_cast<intptr_t>(menu), 0);
  return true;
}

void MenuController::DestroyMenu(MenuWidget* menu) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->second == menu) {
      cache.erase(it);
      break;
    }
  }
  if (MenuFactory* factory = MenuFactory::instance())
    factory->DestroyMenu(menu);
  else
    delete menu;
}

void MenuController::OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) {
  if (sender != this) return;
  if (type == DEFERRED_DELETE_RETIRED) {
    std::list<MenuWidget*> retired;
    retired.swap(mRetired);
    for (MenuWidget* menu : retired) delete menu;
    return;
  }
  if (type == DEFERRED_ACTIVATE) --mPendingActivations;
  auto* menu = reinterpret_cast<MenuWidget*>(arg1);
  // A record may outlive its screen (destroyed meanwhile): only screens
  // still in the cache are touched.
  if (!IsCached(menu)) return;
  switch (type) {
    case DEFERRED_ACTIVATE:
      ActivateNow(menu, arg2 != 0);
      break;
    case DEFERRED_DEACTIVATE:
      DeactivateNow(menu);
      break;
    case DEFERRED_DESTROY:
      if (!IsActive(menu->name)) DestroyMenu(menu);
      break;
    default:
      break;
  }
}

}  // namespace Kite
