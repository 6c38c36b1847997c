// The balance level file: the task text, how many objects wait in the list
// at a time, and the objects to weigh ("items" of "item" elements with a
// weight, an image file and a string-table key).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/level/GameLevel.h"

namespace Kite {

class DDImage;

struct BalanceLevelItem {
  float weight = 0;
  std::shared_ptr<DDImage> image;
  std::wstring text;
  bool used = false;
};

class BalanceLevel : public GameLevel {
 public:
  BalanceLevel() { Reset(); }

  void Reset() override;
  void SetParam(const std::string& name, const std::string& value) override;
  bool ReadChild(XMLParser& parser, XMLItem& item) override;

  // The picture of an item (through the application when there is one);
  // null when the file cannot be read.
  virtual std::shared_ptr<DDImage> LoadItemImage(const std::string& path);

  std::string task;
  int32_t listItemCount = 5;
  // Items live as long as the level holds them; a reload makes new ones.
  std::vector<std::shared_ptr<BalanceLevelItem>> items;
};

}  // namespace Kite
