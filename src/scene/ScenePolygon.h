// Scene kind "polygon": fills a four-cornered shape, given by its keys in the
// object's own coordinates, with the object's colour through its world matrix.
#pragma once

#include "scene/SceneObject.h"

namespace Kite {

class ScenePolygon : public SceneObject {
 public:
  Quad mQuad;  // top-left, top-right, bottom-right, bottom-left

  ScenePolygon() { mPlayer.Bind(this); }

  SceneObjectKey* CreateKey() override { return new ScenePolygonKey(); }
  void ApplyKey(const SceneObjectKey* key) override;
  SceneObjectKey* StoreKey(SceneObjectKey* key) const override;
  void Reset() override;
  void Draw(Graphics* g) override;
};

}  // namespace Kite
