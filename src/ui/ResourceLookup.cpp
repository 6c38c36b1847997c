/*
 * Wraps the application's resource manager for the UI. Each lookup goes through gApp and answers
 * as for a missing resource (null, -1, false or empty) when there is no application. The fault
 * helpers build the one-line standard error report for content that cannot be read.
 */
#include "ui/ResourceLookup.h"

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/SharedImage.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "util/Common.h"

#include <algorithm>
#include <cstdio>

namespace Kite {

namespace {
// The application's resource manager; none without an application.
ResourceManager* Resources() { return gApp != nullptr ? gApp->mResourceManager : nullptr; }
}  // namespace

Image* LookupImage(const std::string& id) {
  ResourceManager* resources = Resources();
  // The image stays owned by its group while the group is loaded.
  return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
}

Font* LookupFont(const std::string& id) {
  ResourceManager* resources = Resources();
  return resources != nullptr ? resources->GetFont(id) : nullptr;
}

int32_t LookupSoundId(const std::string& id) {
  ResourceManager* resources = Resources();
  // -1 is the same value the header gives for an unknown sound.
  return resources != nullptr ? resources->GetSoundId(id) : -1;
}

bool IsResourceGroupLoaded(const std::string& group) {
  ResourceManager* resources = Resources();
  return resources != nullptr && resources->IsGroupLoaded(group);
}

bool LoadResourceGroup(const std::string& group) {
  ResourceManager* resources = Resources();
  return resources != nullptr && resources->LoadGroup(group);
}

int32_t ResourceGroupSize(const std::string& group) {
  const ResourceManager* resources = Resources();
  // -1 without a manager keeps that case apart from a named group of 0 resources.
  return resources != nullptr ? resources->GetGroupResourceCount(group) : -1;
}

void UnloadResourceGroup(const std::string& group) {
  if (ResourceManager* resources = Resources()) resources->UnloadGroup(group);
}

std::string ResourceGroupError() {
  ResourceManager* resources = Resources();
  // The text is read only when HadError is set; otherwise the result is empty.
  return resources != nullptr && resources->HadError() ? resources->GetErrorText() : std::string();
}

void ReportContentFault(const std::string& what, const std::string& file, const std::string& why) {
  std::fprintf(stderr, "%s '%s': %s\n", what.c_str(), EchoText(file).c_str(), EchoText(why).c_str());
}

std::string XmlFault(const XMLParser& parser) {
  std::string text = WStringToString(parser.GetErrorText());
  // A parser that gives no text still yields a reason.
  if (text.empty()) text = "syntax error";
  if (parser.GetCurrentLine() > 0) text += StrFormat(" on line %d", static_cast<int>(parser.GetCurrentLine()));
  return text;
}

std::string NoElementFault(const XMLParser& parser) {
  return StrFormat("Unexpected End of File: No Element on line %d",
                   static_cast<int>(std::max<int32_t>(parser.GetCurrentLine(), 1)));
}

}  // namespace Kite
