/*
 * Keeps a full localised text and the part of it to show. Each applied key resets the shown text
 * to the full one or, with segments on, to the key's range. Draw writes the shown text with the
 * object's font, mode and colour through its matrix.
 */
#include "scene/SceneText.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "resources/StringManager.h"
#include "scene/SceneMath.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

void SceneText::ApplyKey(const SceneObjectKey* key) {
  ScenePolygon::ApplyKey(key);
  // A null key leaves the shown text as it was.
  if (key == nullptr) return;
  mShownText = mFullText;
  auto* k = dynamic_cast<const SceneTextKey*>(key);
  if (!mUseSegment || k == nullptr) return;
  const int64_t length = static_cast<int64_t>(mFullText.size());
  const int64_t begin = std::max<int64_t>(k->textBegin, 0);
  // The range is clamped to the text. For 10 characters, begin -2 and end 4 give the first 4,
  // while begin 6 and end 3 give nothing.
  const int64_t end = std::min<int64_t>(k->textEnd, length);
  mShownText = begin < end ? mFullText.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin))
                           : std::wstring();
}

void SceneText::Reset() {
  ScenePolygon::Reset();
  mFont = nullptr;
  mFontName.clear();
  mFullText.clear();
  mShownText.clear();
  mUseSegment = false;
  mAlignment = -1;
  mLineSpacing = -1;
}

bool SceneText::SetProperty(const std::string& name, const std::string& value) {
  if (name == "font") {
    mFontName = value;
    mFont = LookupFont(value);
  } else if (name == "text") {
    StringManager* strings = StringManager::instance();
    // The value is a string id. Without a string manager the text becomes empty.
    mFullText = strings != nullptr ? strings->GetString(value, std::wstring()) : std::wstring();
  } else if (name == "text_align") {
    StringToInt(value, &mAlignment);
  } else if (name == "text_line_spacing") {
    StringToInt(value, &mLineSpacing);
  } else if (name == "text_use_seg") {
    int32_t n = 0;
    if (StringToInt(value, &n)) mUseSegment = n != 0;
  } else {
    return ScenePolygon::SetProperty(name, value);
  }
  return true;
}

void SceneText::ResolveResources() {
  // The font is looked up by name again only when no font is held.
  if (mFont == nullptr) mFont = LookupFont(mFontName);
  ScenePolygon::ResolveResources();
}

void SceneText::SetText(const std::wstring& text) {
  mFullText = text;
  SetDirty();
}

void SceneText::Draw(Graphics* g) {
  if (mFont == nullptr || mShownText.empty()) return;
  g->SetFont(mFont);
  // Invisible text is skipped as invisible sprites and particles are: the
  // text writer would still blend it a rounding step into the display.
  if (mEffectiveColor.alpha <= 0) return;
  int oldMode = g->GetDrawMode();
  Color oldColor = g->GetColor();
  g->SetDrawMode(mDrawMode);
  g->SetColor(ClampedColor(mEffectiveColor));
  // The width comes from the top edge, truncated: corners at x 10 and 110.7 give 100.
  const int32_t width = TruncToInt(mQuad[1].x - mQuad[0].x);
  WriteWordWrappedMatrix(g, mShownText, mMatrix, mQuad[0].x, mQuad[0].y, width, mLineSpacing, mAlignment);
  g->SetDrawMode(oldMode);
  g->SetColor(oldColor);
}

}  // namespace Kite
