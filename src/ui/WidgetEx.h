// Base of every widget a screen description can create and of every screen:
// a name, a word of option flags owned bit by bit along the class tree, a
// kind code telling what the widget is, free-form user attributes, and the
// operations through which a description is applied (SetAttribute, OnLoaded,
// OnChildLoaded). Owns its children.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "widgets/Widget.h"

namespace Kite {

// Set by each constructor; a derived class overwrites its base's code.
enum WidgetKind : int32_t {
  WIDGETKIND_WIDGETEX = 0,  // also AnimationWidget, EffectWidget
  WIDGETKIND_FILL = 1,
  WIDGETKIND_IMAGE = 2,
  WIDGETKIND_STATIC = 3,
  WIDGETKIND_EDIT = 4,
  WIDGETKIND_BUTTON = 5,
  WIDGETKIND_ALPHABUTTON = 6,
  WIDGETKIND_CHECKBOX = 7,
  WIDGETKIND_PROGRESS = 8,
  WIDGETKIND_PROGRESSEX = 9,
  WIDGETKIND_SLIDER = 10,
  WIDGETKIND_SCROLLBAR = 11,
  WIDGETKIND_LISTVIEW = 12,
  WIDGETKIND_LISTVIEWITEM = 13,
  WIDGETKIND_TIP = 14,
  WIDGETKIND_MENU = 15,  // every screen, StampMenu included
  WIDGETKIND_FADECURTAIN = 16,
  WIDGETKIND_CURTAIN = 17,
  WIDGETKIND_ANIMATECURTAIN = 18,
  WIDGETKIND_ISPYELEMENT = 19,
  WIDGETKIND_HERO = 21,
  WIDGETKIND_MAP = 22,
};

// Bits of the option word; a bit means something only to its owner.
enum WidgetExOption : uint32_t {
  ImageStretch = 1,   // ImageWidget
  ImageTile = 2,      // ImageWidget
  ImageColorize = 4,  // ImageWidget
  AutoDestroy = 8,    // MenuWidget
  // 16 .. 512: game screens derived from MenuExWidget.
};

class WidgetEx : public Widget {
 public:
  WidgetEx();
  // Removes and deletes every child, then the user attributes and the name go.
  ~WidgetEx() override;

  // ---- operations added by WidgetEx, in this order
  // The widget's description is applied (attributes and all children). Empty.
  virtual void OnLoaded();
  // A described child finished loading. Empty.
  virtual void OnChildLoaded(WidgetEx* child);
  // Applies one attribute; true when applied or stored. Derived classes take
  // their own names and hand the rest to their base.
  virtual bool SetAttribute(const std::string& attrName, const std::string& value);

  // OnLoaded, then the parent's OnChildLoaded (when the parent is a
  // WidgetEx), then a repaint request.
  void NotifyLoaded();
  // The first direct child of exactly that name, or null.
  WidgetEx* FindChild(const std::string& childName) const;

  std::string GetUserAttr(const std::string& attrName, const std::string& defaultValue) const;
  bool IsUserAttr(const std::string& attrName) const;
  bool RemoveUserAttr(const std::string& attrName);
  void SetUserAttr(const std::string& attrName, const std::string& value);
  void ClearUserAttrs();
  // "k=v&k2=v2": each pair stored as a user attribute; always true.
  bool ApplyQueryString(const std::string& query);
  // One "k=v" pair split at its first '='; false without '='.
  bool ApplyQueryPair(const std::string& pair);

  // The described widget at this address while it lives, else null (for
  // values that come back from scripts).
  static WidgetEx* FindLive(const void* address);

  bool HasOption(uint32_t bit) const { return (optionFlags & bit) != 0; }
  void SetOption(uint32_t bit, bool on) { optionFlags = on ? (optionFlags | bit) : (optionFlags & ~bit); }

  // ---- state
  std::string name;
  uint32_t optionFlags = 0;
  int32_t kind = WIDGETKIND_WIDGETEX;
  std::map<std::string, std::string> userAttrs;
};

// The value a widget has in scripts (light userdata): the address of its
// WidgetEx part.
inline void* ScriptHandle(WidgetEx* widget) { return static_cast<void*>(widget); }

// The integer of a flag attribute ("0", "1", strict); false when it does not parse.
bool ParseFlagValue(const std::string& value, bool* flag);
// "Color<n>" with "r g b [a]" on any widget; false when the index or the
// value is malformed. Indices run 0 .. kMaxColorIndex.
constexpr int32_t kMaxColorIndex = 255;
bool ApplyColorAttribute(Widget* widget, int32_t index, const std::string& value);

}  // namespace Kite
