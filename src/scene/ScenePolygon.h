// Scene kind "polygon": fills a four-cornered shape, given by its keys in the
// object's own coordinates, with the object's colour through its world matrix.
#pragma once

#include "scene/SceneObject.h"

namespace Kite {

class Image;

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

// Fills the quad through the matrix (corners moved by -0.5 to pixel centres)
// as two untextured triangles in the context's colour, on every drawing path.
void FillSceneQuad(Graphics* g, const Matrix3& matrix, const Quad& quad);
// Maps the source rectangle of the image onto the quad through the matrix
// (corners moved by -0.5) as two textured triangles coloured by the context.
void DrawSceneImageQuad(Graphics* g, const Matrix3& matrix, Image* image, const Rect& source, const Quad& quad);

}  // namespace Kite
