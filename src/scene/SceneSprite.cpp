/*
 * Extends the polygon with an image and one cell of it. Keys choose the cell and a clip rectangle,
 * and UpdateClip maps the clip onto a sub-quad of the corners. Draw maps either the whole cell
 * onto the quad or the clip onto the sub-quad. Cell and clip change only while an image is known.
 */
#include "scene/SceneSprite.h"

#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "scene/SceneMath.h"
#include "graphics/Image.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

void SceneSprite::ApplyKey(const SceneObjectKey* key) {
  ScenePolygon::ApplyKey(key);
  auto* k = dynamic_cast<const SceneSpriteKey*>(key);
  // Without an image, the key's cell and clip are ignored and the previous ones stay.
  if (k == nullptr || mImage == nullptr) return;
  mClipRect = k->clipRect;
  SetTextureCell(k->cellColumn, k->cellRow);
}

SceneObjectKey* SceneSprite::StoreKey(SceneObjectKey* key) const {
  ScenePolygon::StoreKey(key);
  if (auto* k = dynamic_cast<SceneSpriteKey*>(key)) {
    k->cellColumn = mCellColumn;
    k->cellRow = mCellRow;
  }
  return key;
}

void SceneSprite::Reset() {
  ScenePolygon::Reset();
  mImage = nullptr;
  mTextureName.clear();
  mCellRect = mClipRect = Rect();
  mClippedQuad = Quad();
  mTextureClip = false;
  mCellColumn = mCellRow = 0;
}

bool SceneSprite::SetProperty(const std::string& name, const std::string& value) {
  if (name == "texture") {
    SetTexture(value);
    return true;
  }
  if (name == "texture_clip") {
    int32_t n = 0;
    if (StringToInt(value, &n)) mTextureClip = n != 0;
    return true;
  }
  return ScenePolygon::SetProperty(name, value);
}

void SceneSprite::SetTexture(const std::string& name) {
  mTextureName = name;
  // The name is kept so that ResolveResources can retry the lookup later.
  mImage = LookupImage(name);
}

void SceneSprite::ResolveResources() {
  if (mImage == nullptr) mImage = LookupImage(mTextureName);
  ScenePolygon::ResolveResources();
}

void SceneSprite::SetTextureCell(int32_t column, int32_t row) {
  // Without an image, the indexes are not stored either, so StoreKey keeps returning the previous
  // ones.
  if (mImage == nullptr) return;
  mCellColumn = column;
  mCellRow = row;
  mCellRect = mImage->GetCelRect(column, row);
  UpdateClip();
  SetDirty();
}

void SceneSprite::UpdateClip() {
  const int32_t w = mCellRect.width, h = mCellRect.height;
  if (!mTextureClip || w == 0 || h == 0) return;
  // The clip is first limited to the cell's size in cell coordinates. Its edges then become
  // fractions of the cell, and each sub-quad corner is a bilinear blend of the corners. A 32x32
  // cell at (64,0) with clip (8,0,16,32) gives x fractions 0.25 and 0.75 and y fractions 0 and 1.
  // The clip then moves to (72,0,16,32) in image coordinates.
  mClipRect = mClipRect.Intersection(Rect(0, 0, w, h));
  const float fx0 = static_cast<float>(mClipRect.x) / w;
  const float fx1 = static_cast<float>(mClipRect.x + mClipRect.width) / w;
  const float fy0 = static_cast<float>(mClipRect.y) / h;
  const float fy1 = static_cast<float>(mClipRect.y + mClipRect.height) / h;
  auto point = [this](float f, float g) {
    // f runs along the top and bottom edges, and g runs between them.
    KiteVector2 top = mQuad[0] + (mQuad[1] - mQuad[0]) * f;
    KiteVector2 bottom = mQuad[3] + (mQuad[2] - mQuad[3]) * f;
    return top + (bottom - top) * g;
  };
  mClippedQuad[0] = point(fx0, fy0);
  mClippedQuad[1] = point(fx1, fy0);
  mClippedQuad[2] = point(fx1, fy1);
  mClippedQuad[3] = point(fx0, fy1);
  mClipRect.x += mCellRect.x;
  mClipRect.y += mCellRect.y;
}

void SceneSprite::Draw(Graphics* g) {
  // Nothing is drawn until an image is found.
  if (mImage == nullptr) return;
  int oldMode = g->GetDrawMode();
  Color oldColor = g->GetColor();
  g->SetDrawMode(mDrawMode);
  g->SetColor(ClampedColor(mEffectiveColor));
  if (mTextureClip) {
    DrawImageQuad(g, mImage, mMatrix, mClippedQuad, mClipRect);
  } else {
    DrawImageQuad(g, mImage, mMatrix, mQuad, mCellRect);
  }
  g->SetDrawMode(oldMode);
  g->SetColor(oldColor);
}

}  // namespace Kite
