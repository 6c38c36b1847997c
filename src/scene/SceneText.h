// Scene kind "text": writes a localised text, word-wrapped to the width of
// the object's top edge, from its top-left corner through its world matrix.
// Keys may show only a segment of it, so that animating them types it out.
#pragma once

#include "graphics/Font.h"
#include "scene/ScenePolygon.h"

namespace Kite {


class SceneText : public ScenePolygon {
 public:
  FontRef mFont;  // of its resource group, kept while the object lives
  std::string mFontName;
  std::wstring mFullText;
  std::wstring mShownText;
  bool mUseSegment = false;
  int32_t mAlignment = -1;   // 0 centred, 1 right, else left
  int32_t mLineSpacing = -1;  // -1: the font's own

  SceneText() { mPlayer.Bind(this); }

  SceneObjectKey* CreateKey() override { return new SceneTextKey(); }
  void ApplyKey(const SceneObjectKey* key) override;
  void Reset() override;
  bool SetProperty(const std::string& name, const std::string& value) override;
  void ResolveResources() override;
  void Draw(Graphics* g) override;

  // Shown from the next key applied on.
  void SetText(const std::wstring& text);
};

}  // namespace Kite
