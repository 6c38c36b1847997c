/*
 * Reads a balance level file. SetParam takes the task and list_item_count, and ReadChild reads the
 * items element, keeping only item elements that have weight, image and text attributes and whose
 * image loads. Reset restores the defaults (no task, five list rows, no items), and the
 * constructor calls it.
 */
#include "game/balance/BalanceLevel.h"

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/ImageLib.h"
#include "resources/StringManager.h"
#include "resources/XMLParser.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

void BalanceLevel::Reset() {
  task.clear();
  listItemCount = 5;
  items.clear();
}

void BalanceLevel::SetParam(const std::string& name, const std::string& value) {
  if (name == "task") {
    task = value;
  } else if (name == "list_item_count") {
    StringToInt(value, &listItemCount);
  }
}

std::shared_ptr<DDImage> BalanceLevel::LoadItemImage(const std::string& path) {
  // The returned raw pointer is wrapped in a shared_ptr, which then owns it and deletes it.
  if (gApp != nullptr) return std::shared_ptr<DDImage>(gApp->LoadImageFile(path, true));
  ImageLib::Image* decoded = ImageLib::LoadImageFile(path, true);
  if (decoded == nullptr) return nullptr;
  auto image = std::make_shared<DDImage>();
  image->SetFilePath(path);
  image->TakeBits(decoded, true);
  // After TakeBits the pixels belong to the DDImage, so only the decoded wrapper is deleted here.
  delete decoded;
  return image;
}

bool BalanceLevel::ReadChild(XMLParser& parser, XMLItem& item) {
  // Any element other than the items start tag is refused here with false.
  if (parser.HasError() || item.kind != XML_START || item.value != L"items") return false;
  while (parser.NextItem(item)) {
    if (item.kind == XML_END && item.value == L"items") break;
    if (item.kind != XML_START || item.value != L"item") continue;
    // An item missing any of the three attributes is skipped, not counted as an error.
    if (!item.HasAttribute(L"weight") || !item.HasAttribute(L"image") || !item.HasAttribute(L"text")) continue;
    auto entry = std::make_shared<BalanceLevelItem>();
    ParseFloatW(item.GetAttribute(L"weight"), &entry->weight);
    entry->image = LoadItemImage(WStringToString(item.GetAttribute(L"image")));
    // An item whose picture cannot be loaded is dropped.
    if (entry->image == nullptr) continue;
    // With no string manager the text stays empty, but the item is still kept.
    if (const StringManager* strings = StringManager::instance())
      entry->text = strings->GetString(WStringToString(item.GetAttribute(L"text")));
    items.push_back(std::move(entry));
  }
  // Items read before a parser error stay in items, even though false is returned.
  return !parser.HasError();
}

}  // namespace Kite
