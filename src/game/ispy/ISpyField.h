// The playing area of the hidden-object game: the scene picture with the
// level's objects as children. Reads a level file, gathers the objects into
// groups by their (localised) names, keeps a bounded number of groups
// sought at a time, decides on each press whether a sought object or a
// bonus item was hit, and reports to one listener (the game screen).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ispy/ISpyElementWidget.h"
#include "ui/ImageWidget.h"

namespace Kite {

class ISpyField;
class ListViewItemWidget;

// The objects of one name.
struct ISpyGroup {
  std::vector<ISpyElementWidget*> elements;  // still on the field, in file order
  bool active = false;
  std::wstring name;
  ListViewItemWidget* entry = nullptr;  // the screen's list entry, set by the screen
  int32_t remaining = 0;                // not yet delivered (found ones may still fly)
};

enum ISpyFieldEvent : int32_t {
  ISPY_GROUP_ACTIVATED = 0,
  ISPY_ELEMENT_HINTED = 1,
  ISPY_ELEMENT_FOUND = 2,
  ISPY_MISS = 3,
};

class ISpyFieldListener {
 public:
  virtual void OnGroupEvent(int32_t event, ISpyField* field, ISpyGroup* group) = 0;
  virtual void OnElementEvent(int32_t event, ISpyField* field, ISpyElementWidget* element) = 0;
  virtual void OnMiss(int32_t event, ISpyField* field, int32_t x, int32_t y) = 0;

 protected:
  ~ISpyFieldListener() = default;
};

class ISpyField : public ImageWidget {
 public:
  ISpyField();
  ~ISpyField() override;

  // Replaces everything with the level at path; false when it cannot be opened.
  bool LoadLevel(const std::string& path);
  // The same for a level file already in memory (name is used in messages).
  bool LoadLevelFromMemory(const void* data, size_t size, const std::string& name);
  // Fills the sought groups up to the maximum; false when none could be added.
  bool ActivateGroups();
  // Shakes a random sought object; false when there is none.
  bool ShowHint();
  // Drops a sought group that has no object left; true when dropped.
  bool RetireGroup(ISpyGroup* group);
  int32_t CountRemaining() const;
  void DecrementRemaining(ISpyGroup* group);
  // Unloads the level's resource group when one was recorded.
  bool UnloadResources();

  void MouseDown(int mx, int my, int button, int clickCount) override;

  ISpyGroup* FindGroup(const std::wstring& groupName);
  // Whether the group is one of the current level's (an address kept by a
  // flight or an effect may belong to a level since replaced).
  bool HasGroup(const ISpyGroup* group) const;
  const std::map<std::wstring, ISpyGroup>& Groups() const { return groups; }
  const std::vector<ISpyGroup*>& ActiveGroups() const { return activeGroups; }
  const std::string& ResourceGroupName() const { return resourceGroup; }
  int32_t ActiveMax() const { return activeMax; }

  ISpyFieldListener* listener = nullptr;

 private:
  void Clear();
  bool ReadLevel(class XMLParser& parser, const std::string& name);

  std::string resourceGroup;
  int32_t activeMax = 0;
  std::map<std::wstring, ISpyGroup> groups;
  std::vector<ISpyGroup*> activeGroups;
  // Found elements when no application deletes them later.
  std::vector<std::unique_ptr<ISpyElementWidget>> found;
};

}  // namespace Kite
