/*
 * Loads a hidden-object level into the field, groups its visible, pictured objects by display
 * name, and keeps up to activeMax of those groups sought at once. ReadLevel builds the child
 * widgets from the level's Body and Level elements and then collects the groups. ActivateGroups
 * marks random groups sought and announces each one to the listener, which later calls
 * DecrementRemaining and RetireGroup as found objects are delivered. MouseDown walks the children
 * from the topmost, removes the first sought object or bonus item whose picture is opaque under
 * the press and reports it, or else reports a miss. The pointers in activeGroups and in each
 * element's group point into the groups map, so Clear empties both together.
 */
#include "game/ispy/ISpyField.h"

#include <algorithm>

#include "app/KiteAppBase.h"
#include "graphics/Rect.h"
#include "resources/XMLParser.h"
#include "ui/MenuFactory.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"
#include "util/Random.h"

namespace Kite {

ISpyField::ISpyField() = default;

ISpyField::~ISpyField() {
  activeGroups.clear();
  groups.clear();
  name.clear();
}

// Removes every child widget and user attribute, forgets all groups and deletes the elements kept
// in found, so a load starts from an empty field; resourceGroup is not cleared here.
void ISpyField::Clear() {
  RemoveAllWidgets(true, true);
  ClearUserAttrs();
  activeGroups.clear();
  groups.clear();
  found.clear();
  activeMax = 0;
}

// Reads the file as single-byte text. A failed open returns false before anything is read, but
// after Clear has already emptied the field.
bool ISpyField::LoadLevel(const std::string& path) {
  Clear();
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenFile(path)) return false;
  return ReadLevel(parser, path);
}

bool ISpyField::LoadLevelFromMemory(const void* data, size_t size, const std::string& levelName) {
  Clear();
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenMemory(data, size, levelName)) return false;
  return ReadLevel(parser, levelName);
}

// Scans for each Body start. Its ResourceGroup is loaded unless it already is, and each Level
// start inside it applies its attributes to the field and has the factory build its widgets. The
// inner loop stops at Body's end so the outer loop can look for another Body. Faults are reported,
// never returned, so the result is always true.
bool ISpyField::ReadLevel(XMLParser& parser, const std::string& levelName) {
  MenuFactory* factory = MenuFactory::instance();
  XMLItem item;
  while (parser.NextItem(item)) {
    if (!item.IsStart() || item.value != L"Body") continue;
    if (item.HasAttribute(L"ResourceGroup")) {
      resourceGroup = WStringToString(item.GetAttribute(L"ResourceGroup"));
      if (!IsResourceGroupLoaded(resourceGroup) && !LoadResourceGroup(resourceGroup))
        ReportContentFault("hidden-object level", levelName, "resource group '" + resourceGroup + "' did not load");
    }
    while (parser.NextItem(item)) {
      if (item.IsEnd() && item.value == L"Body") break;
      if (!item.IsStart() || item.value != L"Level") continue;
      MenuFactory::ApplyXmlAttributes(this, item);
      if (factory != nullptr) factory->ReadWidgetElements(parser, this, L"Level");
    }
  }
  // Widgets built before a parse error are kept; the error is only reported.
  if (parser.HasError()) ReportContentFault("hidden-object level", levelName, XmlFault(parser));

  if (!resourceGroup.empty() && ResourceGroupSize(resourceGroup) == 0)
    ReportContentFault("hidden-object level", levelName,
                       "its resource group '" + resourceGroup + "' is not in the resource manifest");

  // Reset first, so a missing ActiveElementMax (empty text) leaves 0, which the check below then
  // raises to 1.
  activeMax = 0;
  const std::string activeText = GetUserAttr("ActiveElementMax", "");
  StringToInt(activeText, &activeMax);

  // Only visible children of the object type join groups. Bonus items and hidden widgets stay
  // ungrouped, so they are never sought and never counted by CountRemaining.
  for (Widget* child : children) {
    auto* element = dynamic_cast<ISpyElementWidget*>(child);
    if (element == nullptr || !element->visible || element->elementType != ISPY_ELEMENT_OBJECT) continue;
    if (element->image == nullptr) {
      // Never drawn and never hit: it could only keep the level from ending.
      ReportContentFault("hidden-object level", levelName,
                         "the object '" + element->name + "' has no picture and is left out");
      continue;
    }
    // try_emplace creates the group on the first element of a name: three elements named "Key"
    // give one group with remaining 3 and its elements in child order. Map nodes stay in place as
    // other groups are inserted, so element->group stays valid.
    auto [it, created] = groups.try_emplace(element->displayName);
    ISpyGroup& group = it->second;
    if (created) group.name = element->displayName;
    group.elements.push_back(element);
    ++group.remaining;
    element->group = &group;
  }
  if (groups.empty()) {
    ReportContentFault("hidden-object level", levelName, "has no object to find");
  } else if (activeMax < 1) {
    // None would ever be listed to be sought: one at a time is.
    ReportContentFault("hidden-object level", levelName,
                       "ActiveElementMax '" + activeText + "' lists nothing to find; one name at a time is listed");
    activeMax = 1;
  }
  return true;
}

// n is how many groups may still be added, limited both by free active places and by inactive
// groups. With activeMax 3, 2 active and 10 groups, n = min(1, 8) = 1. An n of 0 returns false; a
// negative n (more active than activeMax allows) returns true with no change.
bool ISpyField::ActivateGroups() {
  const int64_t active = static_cast<int64_t>(activeGroups.size());
  const int64_t total = static_cast<int64_t>(groups.size());
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(activeMax) - active, total - active);
  if (n == 0) return false;
  if (n < 0) return true;
  // A random pick that lands on an active group is retried without counting. Because n never
  // exceeds the number of inactive groups, enough of them exist. Each added group marks all its
  // remaining elements sought, which MouseDown requires for objects, and the listener is told once
  // per group.
  for (int64_t added = 0; added < n;) {
    auto it = groups.begin();
    std::advance(it, RandInt(static_cast<uint32_t>(total)));
    ISpyGroup& group = it->second;
    if (group.active) continue;
    group.active = true;
    activeGroups.push_back(&group);
    for (ISpyElementWidget* element : group.elements) element->SetOption(kISpySought, true);
    ++added;
    if (listener != nullptr) listener->OnGroupEvent(ISPY_GROUP_ACTIVATED, this, &group);
  }
  return true;
}

// Picks a random sought group, then a random element still on the field in it. A group with no
// element left returns false rather than trying another group.
bool ISpyField::ShowHint() {
  if (activeGroups.empty()) return false;
  ISpyGroup* group = activeGroups[RandInt(static_cast<uint32_t>(activeGroups.size()))];
  if (group->elements.empty()) return false;
  ISpyElementWidget* element = group->elements[RandInt(static_cast<uint32_t>(group->elements.size()))];
  element->StartWobble();
  if (listener != nullptr) listener->OnElementEvent(ISPY_ELEMENT_HINTED, this, element);
  return true;
}

// Only an active group with no element left on the field is dropped. After this the pointer refers
// to nothing, so callers must read what they need first, as ISpyGame::RetireGroup does with the
// entry.
bool ISpyField::RetireGroup(ISpyGroup* group) {
  auto it = std::find(activeGroups.begin(), activeGroups.end(), group);
  if (it == activeGroups.end() || !group->elements.empty()) return false;
  activeGroups.erase(it);
  groups.erase(group->name);
  return true;
}

// Right after ReadLevel this equals the number of grouped objects, which the game takes as the
// level's object total.
int32_t ISpyField::CountRemaining() const {
  int32_t sum = 0;
  for (const auto& [groupName, group] : groups) sum += group.remaining;
  return sum;
}

void ISpyField::DecrementRemaining(ISpyGroup* group) {
  if (group != nullptr) --group->remaining;
}

ISpyGroup* ISpyField::FindGroup(const std::wstring& groupName) {
  auto it = groups.find(groupName);
  return it != groups.end() ? &it->second : nullptr;
}

// A linear scan that compares addresses and never dereferences group, so it can be given the
// address of a group already erased.
bool ISpyField::HasGroup(const ISpyGroup* group) const {
  for (const auto& [groupName, candidate] : groups)
    if (&candidate == group) return true;
  return false;
}

// Clears the field's own picture and every image child's picture before unloading. The name is
// then forgotten, so a second call returns false.
bool ISpyField::UnloadResources() {
  if (resourceGroup.empty()) return false;
  // The pictures go with the group: nothing may draw them afterwards.
  image = nullptr;
  for (Widget* child : children)
    if (auto* element = dynamic_cast<ImageWidget*>(child)) element->image = nullptr;
  UnloadResourceGroup(resourceGroup);
  resourceGroup.clear();
  return true;
}

// Reverse child order tests the last-added, top-drawn element first, so a press on overlapping
// pictures takes the top one. Hidden and disabled elements, and objects not yet sought, are passed
// over; bonus items are taken whether or not they are sought.
void ISpyField::MouseDown(int mx, int my, int /*button*/, int /*clickCount*/) {
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* element = dynamic_cast<ISpyElementWidget*>(*it);
    if (element == nullptr || !element->visible || element->disabled) continue;
    if (!element->IsSought() && element->elementType == ISPY_ELEMENT_OBJECT) continue;
    // A level may place and size an element anywhere: its far edges may lie
    // beyond the integer range.
    if (!Rect(element->x, element->y, element->width, element->height).Contains(mx, my)) continue;
    if (!element->HitTestPixel(mx - element->x, my - element->y)) continue;
    // Taking the element out of its group's list keeps ShowHint and RetireGroup working only on
    // what is still on the field. remaining is left unchanged here; it drops only when the game
    // delivers the object.
    if (ISpyGroup* group = element->group) {
      auto pos = std::find(group->elements.begin(), group->elements.end(), element);
      if (pos != group->elements.end()) group->elements.erase(pos);
    }
    element->SetVisible(false);
    RemoveWidget(element);
    // With an application, deletion is left to it; otherwise the field keeps ownership in found
    // until Clear or destruction. Either way the pointer handed to the listener below stays usable
    // during that call.
    if (gApp != nullptr)
      gApp->SafeDeleteWidget(element);
    else
      found.emplace_back(element);
    if (listener != nullptr) listener->OnElementEvent(ISPY_ELEMENT_FOUND, this, element);
    return;
  }
  // Reached only when no element took the press.
  if (listener != nullptr) listener->OnMiss(ISPY_MISS, this, mx, my);
}

}  // namespace Kite
