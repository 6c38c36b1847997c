// The resource manager's images and fonts by id, as the described widgets
// and screens look them up; null when no loaded resource has the id.
#pragma once

#include <cstdint>
#include <string>

namespace Kite {

class Image;
class Font;
class XMLParser;

Image* LookupImage(const std::string& id);
Font* LookupFont(const std::string& id);
// The sound number of a sound resource id for the sound manager; -1 when no
// loaded sound has the id.
int32_t LookupSoundId(const std::string& id);
bool IsResourceGroupLoaded(const std::string& group);
bool LoadResourceGroup(const std::string& group);
// How many resources the manifest puts into a group: 0 for a group it does
// not name, -1 without a resource manager.
int32_t ResourceGroupSize(const std::string& group);
void UnloadResourceGroup(const std::string& group);
// Why the last group load failed (the resource manager's text, which names
// the file); empty when it did not.
std::string ResourceGroupError();

// Content that cannot be read is said on standard error, one line naming
// the kind of content, its file and why: "<what> '<file>': <why>".
void ReportContentFault(const std::string& what, const std::string& file, const std::string& why);
// The parser's error with its line, for ReportContentFault.
std::string XmlFault(const XMLParser& parser);
// What an input that holds no element at all (an empty file, or one of
// blanks and comments) is, with the line the parser stopped on, for
// ReportContentFault.
std::string NoElementFault(const XMLParser& parser);

}  // namespace Kite
