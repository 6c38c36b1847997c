/*
 * Applies description attributes to a WidgetEx, keeps a registry of live widgets and holds the
 * user attribute map. SetAttribute tries Name, Position, Size, the flag table and Color<n> in
 * turn, and stores any other name as a user attribute. The constructor adds each widget's address
 * to the live set and the destructor removes it before deleting the children, so FindLive answers
 * only for widgets not yet destroyed.
 */
#include "ui/WidgetEx.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Position, Size and colour values are copied to a 32-character buffer
// before they are split.
constexpr size_t kListValueLength = 31;
const char* const kListSeparators = " ,\t";

// atoi: optional blanks and sign, digits, anything after them ignored.
int32_t AtoI(const std::string& token) {
  // This is the lenient reading used for Position and Size, unlike the strict StringToInt used for
  // flags: "12px" gives 12, "+5" gives 5 and "abc" gives 0.
  size_t i = 0;
  while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
  int64_t v = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    v = v * 10 + (token[i] - '0');
    if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;  // saturate; the buffer holds 31 characters anyway
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

bool ReadTwoInts(const std::string& value, int32_t* a, int32_t* b) {
  std::string tokens[2];
  int count = 0;
  SplitTokens(value, kListSeparators, tokens, 2, &count, kListValueLength);
  // With fewer than two tokens neither output is written, so the widget keeps its old position or
  // size.
  if (count < 2) return false;
  *a = AtoI(tokens[0]);
  *b = AtoI(tokens[1]);
  return true;
}

struct FlagAttribute {
  const char* attrName;
  void (*apply)(WidgetEx* w, bool flag);
};
// Each flag name maps to a setter, and all of them go through ParseFlagValue, so "1", "-1" or
// "0x1" set the flag and "true" fails.
const FlagAttribute kFlagAttributes[] = {
    {"Visible", [](WidgetEx* w, bool f) { w->SetVisible(f); }},
    {"Clip", [](WidgetEx* w, bool f) { w->clips = f; }},
    {"Disabled", [](WidgetEx* w, bool f) { w->SetDisabled(f); }},
    {"MouseVisible", [](WidgetEx* w, bool f) { w->mouseVisible = f; }},
    {"HasAlpha", [](WidgetEx* w, bool f) { w->translucent = f; }},
};

}  // namespace

bool ParseFlagValue(const std::string& value, bool* flag) {
  int32_t v = 0;
  if (!StringToInt(value, &v)) return false;
  *flag = v != 0;
  return true;
}

bool ApplyColorAttribute(Widget* widget, int32_t index, const std::string& value) {
  if (index < 0 || index > kMaxColorIndex) return false;
  std::string tokens[4];
  int count = 0;
  SplitTokens(value, kListSeparators, tokens, 4, &count, kListValueLength);
  if (count < 3) return false;
  // Alpha defaults to opaque: "255 128 0" sets colour (255, 128, 0, 255), and a fourth token
  // overrides the alpha.
  int32_t c[4] = {0, 0, 0, 255};
  for (int i = 0; i < count; ++i) StringToInt(tokens[i], &c[i]);  // a bad component counts 0
  widget->SetColor(index, Color(c[0], c[1], c[2], c[3]));
  return true;
}

namespace {
std::unordered_set<const void*>& LiveWidgets() {
  static std::unordered_set<const void*> live;
  return live;
}
}  // namespace

WidgetEx* WidgetEx::FindLive(const void* address) {
  // Membership is checked before the cast, so the address of a destroyed widget, or of anything
  // else, gives null.
  if (address == nullptr || LiveWidgets().count(address) == 0) return nullptr;
  return static_cast<WidgetEx*>(const_cast<void*>(address));
}

WidgetEx::WidgetEx() { LiveWidgets().insert(static_cast<const void*>(this)); }

WidgetEx::~WidgetEx() {
  LiveWidgets().erase(static_cast<const void*>(this));
  // RemoveWidget must take the child out of children before the delete; otherwise front() would
  // return the same child again and the loop would not end.
  while (!children.empty()) {
    Widget* child = children.front();
    RemoveWidget(child);
    delete child;
  }
}

void WidgetEx::OnLoaded() {}

void WidgetEx::OnChildLoaded(WidgetEx* /*child*/) {}

bool WidgetEx::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Name") {
    name = value;
    return true;
  }
  if (attrName == "Position") return ReadTwoInts(value, &x, &y);
  if (attrName == "Size") return ReadTwoInts(value, &width, &height);
  for (const FlagAttribute& f : kFlagAttributes) {
    if (attrName != f.attrName) continue;
    bool flag = false;
    if (!ParseFlagValue(value, &flag)) return false;
    f.apply(this, flag);
    return true;
  }
  // This is checked after the flag names. "Color3" gives index 3, while a bare "Color" or "Colorx"
  // fails in StringToInt and returns false.
  if (attrName.compare(0, 5, "Color") == 0) {
    int32_t index = 0;
    if (!StringToInt(attrName.substr(5), &index)) return false;
    return ApplyColorAttribute(this, index, value);
  }
  // Unknown names never fail, and a repeated name overwrites the stored value.
  userAttrs[attrName] = value;
  return true;
}

void WidgetEx::NotifyLoaded() {
  OnLoaded();
  if (parent != nullptr) {
    if (auto* owner = dynamic_cast<WidgetEx*>(parent)) owner->OnChildLoaded(this);
  }
  Invalidate();
}

WidgetEx* WidgetEx::FindChild(const std::string& childName) const {
  for (Widget* child : children) {
    auto* ex = dynamic_cast<WidgetEx*>(child);
    if (ex != nullptr && ex->name == childName) return ex;
  }
  return nullptr;
}

std::string WidgetEx::GetUserAttr(const std::string& attrName, const std::string& defaultValue) const {
  auto it = userAttrs.find(attrName);
  return it == userAttrs.end() ? defaultValue : it->second;
}

bool WidgetEx::IsUserAttr(const std::string& attrName) const { return userAttrs.count(attrName) != 0; }

bool WidgetEx::RemoveUserAttr(const std::string& attrName) { return userAttrs.erase(attrName) != 0; }

void WidgetEx::SetUserAttr(const std::string& attrName, const std::string& value) { userAttrs[attrName] = value; }

void WidgetEx::ClearUserAttrs() { userAttrs.clear(); }

bool WidgetEx::ApplyQueryString(const std::string& query) {
  size_t start = 0;
  // The <= lets the text after the last '&' be handled. For "a=1&&b=2" the empty segment between
  // the ampersands is skipped.
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    // ApplyQueryPair's result is dropped, so a segment without '=' is ignored.
    if (amp > start) ApplyQueryPair(query.substr(start, amp - start));
    start = amp + 1;
  }
  return true;
}

bool WidgetEx::ApplyQueryPair(const std::string& pair) {
  const size_t eq = pair.find('=');
  if (eq == std::string::npos) return false;
  // The pair is split at the first '=', so "a=b=c" stores "b=c" under "a", and "=x" stores "x"
  // under an empty name.
  SetUserAttr(pair.substr(0, eq), pair.substr(eq + 1));
  return true;
}

}  // namespace Kite
