/*
 * Copies the four corners between the polygon and its keys, on top of the base object's key data,
 * and resets them to an empty quad. Draw fills the corners with the object's colour and draw mode
 * through its matrix, then puts the graphics state back.
 */
#include "scene/ScenePolygon.h"

#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "scene/SceneMath.h"

namespace Kite {

void ScenePolygon::ApplyKey(const SceneObjectKey* key) {
  SceneObject::ApplyKey(key);
  // Keys of any other kind leave the corners as they are.
  if (auto* k = dynamic_cast<const ScenePolygonKey*>(key)) {
    for (int i = 0; i < 4; ++i) mQuad[i] = k->quad[i];
  }
}

SceneObjectKey* ScenePolygon::StoreKey(SceneObjectKey* key) const {
  SceneObject::StoreKey(key);
  if (auto* k = dynamic_cast<ScenePolygonKey*>(key)) {
    for (int i = 0; i < 4; ++i) k->quad[i] = mQuad[i];
  }
  return key;
}

void ScenePolygon::Reset() {
  SceneObject::Reset();
  mQuad = Quad();
}

void ScenePolygon::Draw(Graphics* g) {
  // Mode and colour are saved so that drawing leaves the shared graphics state as it found it.
  int oldMode = g->GetDrawMode();
  Color oldColor = g->GetColor();
  g->SetDrawMode(mDrawMode);
  g->SetColor(ClampedColor(mEffectiveColor));
  FillQuadMatrix(g, mMatrix, mQuad);
  g->SetDrawMode(oldMode);
  g->SetColor(oldColor);
}

}  // namespace Kite
