/*
 * Key values for each kind of scene object: defaults, copying, blending between two keys at a
 * fraction t, and filling fields from named text attributes. Every derived kind calls its base
 * class first and then handles its own fields, but only when the other key is of its own kind by
 * dynamic_cast; otherwise those fields keep what they held. Fields that Interpolate does not
 * write, such as center, interpolation and acc, also keep their previous values, so a key used as
 * a working copy carries them over from the last CopyFrom. Integer fields move in whole steps
 * through LerpInt, and t is neither clamped nor eased here.
 */
#include "scene/SceneObjectKey.h"

#include "scene/SceneMath.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Separators for the numbers in pair, quad and rectangle attributes; colours use kColorSeparators
// instead.
const char kPairSeparators[] = "; ";
const char kColorSeparators[] = ", ";

// t 0 gives a and t 1 gives b; t outside 0 to 1 extrapolates, since nothing clamps it.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Integer steps between two values: from + (int)((to - from) x t).
int32_t LerpInt(int32_t a, int32_t b, float t) {
  // The difference is taken in double, so it cannot overflow int32 even for operands of opposite
  // sign near the limits. Example: 10 to 20 at t 0.25 gives delta 10, a step of 2.5 truncated to
  // 2, and a result of 12.
  double delta = static_cast<double>(b) - static_cast<double>(a);
  return TruncToInt(static_cast<double>(a) + TruncToInt(delta * t));
}

// Four numbers are read into a Rect and handed to Color in x, y, width, height order, the channel
// order Interpolate uses for red, green, blue, alpha; on a parse failure color is left as it was
// and false is returned.
bool ParseColorText(const std::string& value, Color& color) {
  Rect channels;
  if (!ParseRect(value, kColorSeparators, channels)) return false;
  color = Color(channels.x, channels.y, channels.width, channels.height);
  return true;
}

// Each of the four corners is blended on its own, x and y separately.
void LerpQuad(KiteVector2* out, const KiteVector2* a, const KiteVector2* b, float t) {
  for (int i = 0; i < 4; ++i) out[i] = KiteVector2(Lerp(a[i].x, b[i].x, t), Lerp(a[i].y, b[i].y, t));
}

}  // namespace

// SceneObjectKey

void SceneObjectKey::Init() {
  position = KiteVector2();
  center = KiteVector2();
  scale = KiteVector2(1.0f, 1.0f);
  angle = 0;
  color = Color::White;
  visible = true;
  interpolation = 1;
  acc = 0.5f;
}

// A null key returns false and changes nothing; since the frame is not copied, a caller that needs
// it sets it after the copy, as the player does.
bool SceneObjectKey::CopyFrom(const SceneObjectKey* key) {
  if (key == nullptr) return false;
  position = key->position;
  center = key->center;
  scale = key->scale;
  angle = key->angle;
  color = key->color;
  visible = key->visible;
  interpolation = key->interpolation;
  acc = key->acc;
  return true;
}

// A null start or end key returns false and leaves this key unchanged.
bool SceneObjectKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (from == nullptr || to == nullptr) return false;
  // Frames are subtracted in double so an end frame below the start frame cannot wrap around as
  // unsigned. Example: from 10 to 30 at t 0.5 gives 10 + 20 x 0.5, frame 20.
  double frames = static_cast<double>(to->frame) - static_cast<double>(from->frame);
  frame = TruncToUnsigned(static_cast<double>(from->frame) + frames * t);
  position = KiteVector2(Lerp(from->position.x, to->position.x, t), Lerp(from->position.y, to->position.y, t));
  scale = KiteVector2(Lerp(from->scale.x, to->scale.x, t), Lerp(from->scale.y, to->scale.y, t));
  angle = Lerp(from->angle, to->angle, t);
  // Each channel moves in whole integer steps through LerpInt.
  color = Color(LerpInt(from->color.red, to->color.red, t), LerpInt(from->color.green, to->color.green, t),
                LerpInt(from->color.blue, to->color.blue, t), LerpInt(from->color.alpha, to->color.alpha, t));
  // Visibility is never blended: it holds the start key's value for the whole segment.
  visible = from->visible;
  return true;
}

// Known names return true even when the value fails to parse, and the field then keeps whatever
// the parser left; only unknown names return false, so a derived kind's override can fall through
// to this one and still report an unhandled name.
bool SceneObjectKey::SetAttribute(const std::string& name, const std::string& value) {
  if (name == "frame") {
    int32_t n = 0;
    StringToInt(value, &n);
    // A negative number wraps on the cast; -1 becomes 0xFFFFFFFF, which is kNoFrame.
    frame = static_cast<uint32_t>(n);
  } else if (name == "position") {
    ParseFloatPair(value, kPairSeparators, &position.x);
  } else if (name == "center") {
    ParseFloatPair(value, kPairSeparators, &center.x);
  } else if (name == "scale") {
    ParseFloatPair(value, kPairSeparators, &scale.x);
  } else if (name == "angle") {
    ParseFloat(value, &angle);
  } else if (name == "color") {
    ParseColorText(value, color);
  } else if (name == "visible") {
    int32_t n = 0;
    // Visibility changes only when the value parses as an integer; any non-zero value means
    // visible.
    if (StringToInt(value, &n)) visible = n != 0;
  } else if (name == "interpolation" || name == "interp") {
    StringToInt(value, &interpolation);
  } else if (name == "acc") {
    ParseFloat(value, &acc);
  } else {
    return false;
  }
  return true;
}

// ScenePolygonKey

void ScenePolygonKey::Init() {
  SceneObjectKey::Init();
  // Every corner is reset to the zero vector after the base defaults.
  for (auto& corner : quad) corner = KiteVector2();
}

bool ScenePolygonKey::CopyFrom(const SceneObjectKey* key) {
  if (!SceneObjectKey::CopyFrom(key)) return false;
  // From a key of another kind only the base fields are copied and the quad keeps its old corners.
  if (auto* k = dynamic_cast<const ScenePolygonKey*>(key)) {
    for (int i = 0; i < 4; ++i) quad[i] = k->quad[i];
  }
  return true;
}

bool ScenePolygonKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (!SceneObjectKey::Interpolate(from, to, t)) return false;
  auto* a = dynamic_cast<const ScenePolygonKey*>(from);
  auto* b = dynamic_cast<const ScenePolygonKey*>(to);
  // The quad is blended only when both ends are polygon keys; otherwise it keeps its previous
  // corners.
  if (a != nullptr && b != nullptr) LerpQuad(quad, a->quad, b->quad, t);
  return true;
}

bool ScenePolygonKey::SetAttribute(const std::string& name, const std::string& value) {
  if (name == "quad") {
    // Returns true whatever ParseQuad reports.
    ParseQuad(value, kPairSeparators, quad);
    return true;
  }
  return SceneObjectKey::SetAttribute(name, value);
}

// SceneTextKey

void SceneTextKey::Init() {
  ScenePolygonKey::Init();
  textBegin = textEnd = 0;
}

bool SceneTextKey::CopyFrom(const SceneObjectKey* key) {
  if (!ScenePolygonKey::CopyFrom(key)) return false;
  if (auto* k = dynamic_cast<const SceneTextKey*>(key)) {
    textBegin = k->textBegin;
    textEnd = k->textEnd;
  }
  return true;
}

bool SceneTextKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (!ScenePolygonKey::Interpolate(from, to, t)) return false;
  auto* a = dynamic_cast<const SceneTextKey*>(from);
  auto* b = dynamic_cast<const SceneTextKey*>(to);
  // Begin and end move in whole characters. Example: textEnd going from 0 to 10 at t 0.35 gives 3.
  if (a != nullptr && b != nullptr) {
    textBegin = LerpInt(a->textBegin, b->textBegin, t);
    textEnd = LerpInt(a->textEnd, b->textEnd, t);
  }
  return true;
}

bool SceneTextKey::SetAttribute(const std::string& name, const std::string& value) {
  int32_t n = 0;
  // Shifts the whole segment by n and keeps its length. Example: begin 0, end 5 and a value of 3
  // give begin 3, end 8; a following text_length of 4 then gives end 7, so the order of these two
  // attributes matters.
  if (name == "text_begin_index") {
    StringToInt(value, &n);
    textBegin = TruncToInt(static_cast<double>(textBegin) + n);
    textEnd = TruncToInt(static_cast<double>(textEnd) + n);
    return true;
  }
  if (name == "text_length") {
    StringToInt(value, &n);
    // Length is measured from the current begin, so a later text_begin_index moves the end along
    // with it.
    textEnd = TruncToInt(static_cast<double>(textBegin) + n);
    return true;
  }
  if (name == "text_seg") {
    // Seeded with the current values, which are written back whatever ParseIntPair left in them;
    // unlike most attributes here, the parse result is what is returned.
    int32_t seg[2] = {textBegin, textEnd};
    bool ok = ParseIntPair(value, " ;", seg);
    textBegin = seg[0];
    textEnd = seg[1];
    return ok;
  }
  return ScenePolygonKey::SetAttribute(name, value);
}

// SceneSpriteKey

void SceneSpriteKey::Init() {
  ScenePolygonKey::Init();
  cellColumn = cellRow = 0;
  clipRect = Rect();
}

bool SceneSpriteKey::CopyFrom(const SceneObjectKey* key) {
  if (!ScenePolygonKey::CopyFrom(key)) return false;
  if (auto* k = dynamic_cast<const SceneSpriteKey*>(key)) {
    cellColumn = k->cellColumn;
    cellRow = k->cellRow;
    clipRect = k->clipRect;
  }
  return true;
}

bool SceneSpriteKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (!ScenePolygonKey::Interpolate(from, to, t)) return false;
  auto* a = dynamic_cast<const SceneSpriteKey*>(from);
  auto* b = dynamic_cast<const SceneSpriteKey*>(to);
  if (a != nullptr && b != nullptr) {
    // Cell indices and clip rectangle move in whole integer steps through LerpInt.
    cellColumn = LerpInt(a->cellColumn, b->cellColumn, t);
    cellRow = LerpInt(a->cellRow, b->cellRow, t);
    clipRect = Rect(LerpInt(a->clipRect.x, b->clipRect.x, t), LerpInt(a->clipRect.y, b->clipRect.y, t),
                    LerpInt(a->clipRect.width, b->clipRect.width, t),
                    LerpInt(a->clipRect.height, b->clipRect.height, t));
  }
  return true;
}

bool SceneSpriteKey::SetAttribute(const std::string& name, const std::string& value) {
  if (name == "texture_cell") {
    // Seeded with the current cell as in text_seg, but true is returned whatever the parse gives.
    int32_t cell[2] = {cellColumn, cellRow};
    ParseIntPair(value, kPairSeparators, cell);
    cellColumn = cell[0];
    cellRow = cell[1];
    return true;
  }
  if (name == "clip_rect") {
    ParseRect(value, kPairSeparators, clipRect);
    return true;
  }
  return ScenePolygonKey::SetAttribute(name, value);
}

// SceneControllerKey

void SceneControllerKey::Init() {
  SceneObjectKey::Init();
  command = 0;
  targetId.clear();
}

bool SceneControllerKey::CopyFrom(const SceneObjectKey* key) {
  if (!SceneObjectKey::CopyFrom(key)) return false;
  if (auto* k = dynamic_cast<const SceneControllerKey*>(key)) {
    command = k->command;
    targetId = k->targetId;
  }
  return true;
}

bool SceneControllerKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (!SceneObjectKey::Interpolate(from, to, t)) return false;
  // Command and target come from the start key only and are never blended; if the start key is
  // another kind they keep their previous values.
  if (auto* a = dynamic_cast<const SceneControllerKey*>(from)) {
    command = a->command;
    targetId = a->targetId;
  }
  return true;
}

bool SceneControllerKey::SetAttribute(const std::string& name, const std::string& value) {
  if (name == "cntrl_cmd") {
    StringToInt(value, &command);
    return true;
  }
  if (name == "cntrl_object") {
    targetId = value;
    return true;
  }
  return SceneObjectKey::SetAttribute(name, value);
}

// SceneEmitterKey

void SceneEmitterKey::Init() {
  SceneObjectKey::Init();
  command = 0;
}

bool SceneEmitterKey::CopyFrom(const SceneObjectKey* key) {
  if (!SceneObjectKey::CopyFrom(key)) return false;
  // The command is copied only from another emitter key.
  if (auto* k = dynamic_cast<const SceneEmitterKey*>(key)) command = k->command;
  return true;
}

bool SceneEmitterKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (!SceneObjectKey::Interpolate(from, to, t)) return false;
  // As with the controller key, the command comes from the start key alone.
  if (auto* a = dynamic_cast<const SceneEmitterKey*>(from)) command = a->command;
  return true;
}

bool SceneEmitterKey::SetAttribute(const std::string& name, const std::string& value) {
  if (name == "emitter_cmd") {
    StringToInt(value, &command);
    return true;
  }
  return SceneObjectKey::SetAttribute(name, value);
}

// SceneSoundKey

void SceneSoundKey::Init() {
  SceneObjectKey::Init();
  command = 0;
  volume = 1.0f;
  pan = 0.0f;
}

bool SceneSoundKey::CopyFrom(const SceneObjectKey* key) {
  if (!SceneObjectKey::CopyFrom(key)) return false;
  if (auto* k = dynamic_cast<const SceneSoundKey*>(key)) {
    command = k->command;
    volume = k->volume;
    pan = k->pan;
  }
  return true;
}

bool SceneSoundKey::Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) {
  if (!SceneObjectKey::Interpolate(from, to, t)) return false;
  auto* a = dynamic_cast<const SceneSoundKey*>(from);
  auto* b = dynamic_cast<const SceneSoundKey*>(to);
  // The command comes from the start key alone, while volume and pan blend only when both ends are
  // sound keys.
  if (a != nullptr) command = a->command;
  if (a != nullptr && b != nullptr) {
    volume = Lerp(a->volume, b->volume, t);
    pan = Lerp(a->pan, b->pan, t);
  }
  return true;
}

bool SceneSoundKey::SetAttribute(const std::string& name, const std::string& value) {
  // Both names set the same command field.
  if (name == "sound_start" || name == "sound_cmd") {
    StringToInt(value, &command);
    return true;
  }
  if (name == "sound_volume") {
    ParseFloat(value, &volume);
    return true;
  }
  if (name == "sound_pan") {
    ParseFloat(value, &pan);
    return true;
  }
  return SceneObjectKey::SetAttribute(name, value);
}

}  // namespace Kite
