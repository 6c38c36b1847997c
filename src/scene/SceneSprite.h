// Scene kind "sprite": maps one cell of an image (or a clipped part of it)
// onto the object's four-cornered shape through its world matrix, tinted by
// the object's colour.
#pragma once

#include "scene/ScenePolygon.h"

namespace Kite {

class Image;

class SceneSprite : public ScenePolygon {
 public:
  Image* mImage = nullptr;  // owned by its resource group
  std::string mTextureName;
  bool mTextureClip = false;
  Rect mCellRect;
  Rect mClipRect;
  Quad mClippedQuad;

  SceneSprite() { mPlayer.Bind(this); }

  SceneObjectKey* CreateKey() override { return new SceneSpriteKey(); }
  void ApplyKey(const SceneObjectKey* key) override;
  SceneObjectKey* StoreKey(SceneObjectKey* key) const override;
  void Reset() override;
  bool SetProperty(const std::string& name, const std::string& value) override;
  void ResolveResources() override;
  void Draw(Graphics* g) override;

  void SetTexture(const std::string& name);
  void SetTextureCell(int32_t column, int32_t row);
  void UpdateClip();

 private:
  int32_t mCellColumn = 0;
  int32_t mCellRow = 0;
};

}  // namespace Kite
