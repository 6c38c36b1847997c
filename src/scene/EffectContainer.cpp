/*
 * Loads tables of particle effect descriptions from XML and keeps them by name, together with the
 * images they use. Read walks the parser's start tags. An effect element begins a working
 * description, each emitter element adds an emitter to it, and the elements directly under
 * effects/effect/emitter fill the last emitter; each finished description goes into mDescriptions
 * through Store. Images given by path are loaded while reading and cached per path and frame
 * count, while images given by id are looked up later by LoadImages. Area images are reduced to a
 * cached list of pixel offsets from the image center, and LifeCurve and ColorLifeCurve sample
 * their over_life points by linear interpolation.
 */
#include "scene/EffectContainer.h"

#include <algorithm>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "ui/ResourceLookup.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The factor from degrees to radians.
constexpr float kDegrees = static_cast<float>(3.141592653589793 / 180.0);

// "[r,g,b]": the texts between '[' and the first ',', that and the next ',',
// and that and ']' as integers; a missing piece reads as 0.
Color ParseBracketColor(const std::string& text, Color color) {
  // "[255,128,0]" gives 255, 128 and 0. "7" has no '[' and no ',', so red reads the whole text as
  // 7 and green and blue are 0. Alpha keeps the value from the color passed in.
  size_t open = text.find('[');
  size_t start = open == std::string::npos ? 0 : open + 1;
  int32_t channels[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    size_t stop = text.find(i < 2 ? ',' : ']', start);
    std::string piece = start <= text.size() ? text.substr(start, stop == std::string::npos ? std::string::npos
                                                                                            : stop - start)
                                             : std::string();
    StringToInt(piece, &channels[i]);
    // Moving start past the end marks the text as used up, so later pieces are empty instead of
    // repeating the tail.
    start = stop == std::string::npos ? text.size() + 1 : stop + 1;
  }
  color.red = channels[0];
  color.green = channels[1];
  color.blue = channels[2];
  return color;
}

// Walks "t-v;t-v": hands each (time text, value text) to add.
template <class Add>
void ForEachCurvePoint(const std::string& text, Add add) {
  // A text of one character gives no points.
  if (text.size() == 1) return;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t dash = text.find('-', pos);
    // The first '-' always splits a point, so negative times or values cannot be written. For
    // example, "0-1;0.5-2;1-0" gives (0,1), (0.5,2) and (1,0).
    if (dash == std::string::npos) return;
    size_t end = text.find(';', dash + 1);
    add(text.substr(pos, dash - pos),
        text.substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1));
    if (end == std::string::npos) return;
    pos = end + 1;
    // For example, "0-1;" and "0-1;5" both stop after their first point.
    if (pos + 1 >= text.size()) return;  // goes on only while before the last character
  }
}

template <class P, class V>
void CompleteCurve(std::vector<P>& points, const V& start) {
  // Two or more points are widened to cover 0 to 1. For example, (0.2,5) and (0.6,9) with a start
  // of 1 become (0,1), (0.2,5), (0.6,9) and (1,9).
  if (points.size() < 2) return;
  if (points.back().time < 1.0f) points.push_back(P{1.0f, points.back().value});
  if (points.front().time > 0.0f) points.insert(points.begin(), P{0.0f, start});
}

// The index of the first point later than f, or the point count.
template <class P>
size_t FirstAfter(const std::vector<P>& points, float f) {
  size_t i = 0;
  while (i < points.size() && !(points[i].time > f)) ++i;
  return i;
}

// NaN fails every comparison, including f == f, so it gives 0.
float ClampUnit(float f) { return f < 0 ? 0 : (f > 1 ? 1 : (f == f ? f : 0)); }

// Equal times give 0 instead of dividing by zero.
float Fraction(float f, float t0, float t1) { return t1 == t0 ? 0.0f : (f - t0) / (t1 - t0); }

std::string Attr(const XMLItem& item, const wchar_t* name) { return WStringToString(item.GetAttribute(name)); }

// A float attribute read only when it parses; true then.
bool ReadFloat(const XMLItem& item, const wchar_t* name, float* target) {
  return ParseFloatW(item.GetAttribute(name), target);
}

void ReadRange(const XMLItem& item, EffectRange& range, float factor = 1.0f) {
  // The factor applies only to a value that was read, so a missing attribute keeps the current
  // value unscaled.
  if (ReadFloat(item, L"val", &range.value)) range.value *= factor;
  if (ReadFloat(item, L"range", &range.range)) range.range *= factor;
}

// Only the exact text "1" is true.
bool ReadFlag(const XMLItem& item, const wchar_t* name) { return item.GetAttribute(name) == L"1"; }

int32_t ReadInt(const XMLItem& item, const wchar_t* name) {
  int32_t n = 0;
  WStringToInt(item.GetAttribute(name), &n);
  return n;
}

}  // namespace

// Curves

void LifeCurve::Parse(const std::string& text, float start) {
  // Points are appended to any already held; Parse does not clear the list.
  ForEachCurvePoint(text, [this](const std::string& time, const std::string& value) {
    LifeCurvePoint p;
    ParseFloat(time, &p.time);
    ParseFloat(value, &p.value);
    points.push_back(p);
  });
  CompleteCurve(points, start);
}

float LifeCurve::Sample(float f) const {
  if (points.empty()) return 0;
  if (points.size() == 1) return points[0].value;
  f = ClampUnit(f);
  // For (0,1) and (0.5,3) with f = 0.25, i is 1 and the result is 1 + (3 − 1) × 0.5 = 2.
  size_t i = FirstAfter(points, f);
  if (i == points.size()) return 0;
  if (i == 0) return points[0].value;
  const LifeCurvePoint& a = points[i - 1];
  const LifeCurvePoint& b = points[i];
  return a.value + (b.value - a.value) * Fraction(f, a.time, b.time);
}

void ColorLifeCurve::Parse(const std::string& text, const Color& start) {
  ForEachCurvePoint(text, [this](const std::string& time, const std::string& value) {
    ColorCurvePoint p;
    ParseFloat(time, &p.time);
    p.value = ParseBracketColor(value, Color::White);
    points.push_back(p);
  });
  CompleteCurve(points, start);
}

Color ColorLifeCurve::Sample(float f) const {
  if (points.empty()) return Color::White;
  if (points.size() == 1) return points[0].value;
  f = ClampUnit(f);
  size_t i = FirstAfter(points, f);
  if (i == points.size()) return Color::White;
  if (i == 0) return points[0].value;
  const Color& a = points[i - 1].value;
  const Color& b = points[i].value;
  const float t = Fraction(f, points[i - 1].time, points[i].time);
  auto lerp = [t](int32_t x, int32_t y) {
    // Works in double so the difference cannot overflow. NaN gives 0, and the clamp keeps the cast
    // to int32_t inside its range.
    double v = x + (static_cast<double>(y) - x) * t;
    return v != v ? 0 : static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  return Color(lerp(a.red, b.red), lerp(a.green, b.green), lerp(a.blue, b.blue), lerp(a.alpha, b.alpha));
}

// EffectContainer

EffectContainer::~EffectContainer() {
  // Clears the shared instance only if it points at this container.
  if (instance() == this) reset_instance();
}

EffectDescription* EffectContainer::Find(const std::string& name) const {
  auto it = mDescriptions.find(name);
  return it == mDescriptions.end() ? nullptr : it->second.get();
}

const std::vector<Point>* EffectContainer::FindAreaImage(const std::string& path) const {
  auto it = mAreaImages.find(path);
  return it == mAreaImages.end() ? nullptr : it->second.get();
}

Image* EffectContainer::LoadPathImage(const std::string& path, int32_t frameCount) {
  // The frame count is the image's column count: emitters that cut one
  // picture into different numbers of frames each get an image of their own.
  const std::string key = path + '\n' + std::to_string(frameCount);
  auto it = mPathImages.find(key);
  if (it != mPathImages.end()) return it->second.get();
  // Without an application nothing is cached, so a later call tries again.
  if (gApp == nullptr) return nullptr;
  Image* image = gApp->LoadImageFile(path, true);
  if (image == nullptr) return nullptr;
  image->mNumCols = frameCount;
  // From here on the map owns the image.
  mPathImages[key].reset(image);
  return image;
}

bool EffectContainer::LoadAreaImage(const std::string& path) {
  // Cached per path, and the list may be empty.
  if (mAreaImages.count(path) != 0) return true;
  if (gApp == nullptr) return false;
  // The decoded image is freed on return, once its points are taken.
  std::unique_ptr<DDImage> image(gApp->LoadImageFile(path, true));
  if (image == nullptr) return false;
  auto points = std::make_unique<std::vector<Point>>();
  const uint32_t* bits = image->GetBits();
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  if (bits != nullptr) {
    for (int32_t row = 0; row < h; ++row)
      for (int32_t col = 0; col < w; ++col)
        if ((bits[static_cast<size_t>(row) * w + col] >> 24) > 20) points->push_back(Point{col - w / 2, row - h / 2});
  }
  // Missing pixel data still stores an empty list and returns true.
  mAreaImages[path] = std::move(points);
  return true;
}

void EffectContainer::Store(const EffectDescription& working) {
  auto& slot = mDescriptions[working.name];
  // A new name gets a full copy.
  if (slot == nullptr) {
    slot = std::make_unique<EffectDescription>(working);
    return;
  }
  // An existing description is updated in place, so pointers from Find stay valid. Only the first
  // emitterCount emitters are overwritten; any beyond them keep their old contents.
  EffectDescription& d = *slot;
  d.name = working.name;
  d.emitterCount = working.emitterCount;
  d.x = working.x;
  d.y = working.y;
  d.size = working.size;
  d.velocity = working.velocity;
  d.angle = working.angle;
  d.spin = working.spin;
  d.lifeTime = working.lifeTime;
  for (int32_t i = 0; i < working.emitterCount; ++i) d.emitters[i] = working.emitters[i];
}

bool EffectContainer::Load(const std::string& path, const std::string& name) {
  XMLParser parser;
  if (!parser.OpenFile(path)) {
    ReportContentFault("effect table", path, "cannot be opened");
    return false;
  }
  // A table cut short or garbled keeps what was read; an empty one (no
  // element at all) leaves the table empty. Either is said.
  if (!Read(parser, name) && !parser.HasError()) ReportContentFault("effect table", path, NoElementFault(parser));
  if (parser.HasError()) ReportContentFault("effect table", path, XmlFault(parser));
  // True whenever the file opened, even when the table was empty or had errors.
  return true;
}

bool EffectContainer::Read(XMLParser& parser, const std::string& name) {
  if (name.empty()) {
    // An empty name reloads everything. A given name reads that one effect into the existing
    // table.
    mDescriptions.clear();
    mAreaImages.clear();
  }
  auto working = std::make_unique<EffectDescription>();
  bool reading = false;
  bool anyElement = false;
  XMLItem item;
  while (parser.NextItem(item)) {
    if (item.kind != XML_START) continue;
    anyElement = true;
    const std::wstring& element = item.value;
    if (element == L"effect") {
      std::string effectName = Attr(item, L"name");
      if (!name.empty() && effectName != name) {
        // Other effects are skipped together with all their child elements.
        reading = false;
        continue;
      }
      reading = true;
      // The same name met again merges into one description. A new name stores the previous
      // description first.
      if (!working->name.empty() && working->name != effectName) {
        Store(*working);
        working->Reset();
      }
      working->name = effectName;
      ReadFloat(item, L"life_time", &working->lifeTime);
      ReadFloat(item, L"x", &working->x);
      ReadFloat(item, L"y", &working->y);
      ReadFloat(item, L"size", &working->size);
      ReadFloat(item, L"velocity", &working->velocity);
      ReadFloat(item, L"angle", &working->angle);
      if (ReadFloat(item, L"spin", &working->spin)) working->spin *= kDegrees;
      // A missing or zero size or velocity becomes 1.
      if (working->size == 0) working->size = 1;
      if (working->velocity == 0) working->velocity = 1;
      continue;
    }
    if (!reading) continue;
    if (element == L"emitter") {
      // After kMaxEmitters, each further emitter overwrites the last slot.
      if (working->emitterCount < EffectDescription::kMaxEmitters) ++working->emitterCount;
      working->emitters[working->emitterCount - 1].name = Attr(item, L"name");
      continue;
    }
    // Only direct children of an emitter count, because section holds the enclosing elements'
    // path.
    if (item.section != L"effects/effect/emitter" || working->emitterCount == 0) continue;
    EmitterDescription& e = working->emitters[working->emitterCount - 1];
    if (element == L"params") {
      e.additive = ReadFlag(item, L"add");
      e.singleParticle = ReadFlag(item, L"single_particle");
      e.attachedToEffect = ReadFlag(item, L"attached_to_effect");
      e.keepAngle = ReadFlag(item, L"keep_angle");
      e.preserveColor = ReadFlag(item, L"preverse_color");
    } else if (element == L"image") {
      std::string imagePath = Attr(item, L"path");
      int32_t frameCount = ReadInt(item, L"frame_count");
      // A missing or zero frame_count reads as 1.
      if (frameCount == 0) frameCount = 1;
      Image* image = imagePath.empty() ? nullptr : LoadPathImage(imagePath, frameCount);
      if (image != nullptr) {
        e.pathImage = true;
        e.image = image;
        e.frameCount = frameCount;
        e.imageName = imagePath;
      } else {
        // With no path, or a path that failed to load, the id is kept for LoadImages to look up.
        e.pathImage = false;
        e.image = nullptr;
        e.imageName = Attr(item, L"id");
      }
      ReadFloat(item, L"frame_time", &e.frameTime);
      e.randomFrame = ReadFlag(item, L"random_frame");
      ReadFloat(item, L"center_x", &e.centerX);
      ReadFloat(item, L"center_y", &e.centerY);
    } else if (element == L"area") {
      ReadFloat(item, L"x", &e.areaX);
      ReadFloat(item, L"y", &e.areaY);
      std::wstring type = item.GetAttribute(L"type");
      if (type == L"round") {
        e.areaType = 1;
        ReadFloat(item, L"radius", &e.radius.value);
        ReadFloat(item, L"radius_range", &e.radius.range);
      } else if (type == L"image") {
        e.areaType = 2;
        std::string file = Attr(item, L"area_image");
        // If the image cannot be loaded, areaPoints keeps its earlier value.
        if (LoadAreaImage(file)) e.areaPoints = FindAreaImage(file);
      } else {
        e.areaType = 0;
        ReadFloat(item, L"range_x", &e.rangeX);
        ReadFloat(item, L"range_y", &e.rangeY);
      }
    } else if (element == L"life") {
      ReadRange(item, e.life);
    } else if (element == L"number") {
      ReadRange(item, e.number);
      e.startCount = ReadInt(item, L"start_count");
    } else if (element == L"angle") {
      ReadRange(item, e.angle, kDegrees);
    } else if (element == L"image_angle") {
      ReadRange(item, e.imageAngle, kDegrees);
      if (ReadFloat(item, L"spin", &e.imageSpin.value)) e.imageSpin.value *= kDegrees;
      if (ReadFloat(item, L"spin_range", &e.imageSpin.range)) e.imageSpin.range *= kDegrees;
    } else if (element == L"spin") {
      ReadRange(item, e.spin, kDegrees);
    } else if (element == L"motion_rand") {
      // Motion values are scaled by 20 as they are read.
      ReadRange(item, e.motion, 20.0f);
      e.motionCurve.Parse(Attr(item, L"over_life"), 1.0f);
    } else if (element == L"size") {
      ReadRange(item, e.size);
      e.sizeCurve.Parse(Attr(item, L"over_life"), 1.0f);
    } else if (element == L"scale") {
      ReadFloat(item, L"x", &e.scaleX);
      ReadFloat(item, L"y", &e.scaleY);
    } else if (element == L"velocity") {
      ReadRange(item, e.velocity);
      e.velocityCurve.Parse(Attr(item, L"over_life"), 1.0f);
    } else if (element == L"weight") {
      ReadRange(item, e.weight);
      e.weightCurve.Parse(Attr(item, L"over_life"), 1.0f);
    } else if (element == L"a\x0441" L"celeration") {  // the second letter is the Cyrillic es, as the files have it
      ReadRange(item, e.acceleration);
      e.accelerationCurve.Parse(Attr(item, L"over_life"), 1.0f);
    } else if (element == L"color") {
      // Pieces that are missing read as 0, the whole value as well.
      e.color = ParseBracketColor(Attr(item, L"val"), e.color);
      // The color curve starts from the color just parsed.
      e.colorCurve.Parse(Attr(item, L"over_life"), e.color);
      e.randomColor = ReadFlag(item, L"random");
      e.colorFromDest = ReadFlag(item, L"from_dest");
    } else if (element == L"alpha") {
      e.color.alpha = ReadInt(item, L"val");
      // The alpha curve starts from the alpha just read.
      e.alphaCurve.Parse(Attr(item, L"over_life"), static_cast<float>(e.color.alpha));
    }
  }
  // The last effect read is stored here, since no later effect element triggers its Store.
  if (!working->name.empty()) Store(*working);
  // Reports only whether any start tag was seen; the parser's error is checked separately.
  return anyElement;
}

void EffectContainer::LoadImages(const std::string& name) {
  for (auto& [effectName, description] : mDescriptions) {
    if (!name.empty() && effectName != name) continue;
    for (int32_t i = 0; i < description->emitterCount; ++i) {
      EmitterDescription& e = description->emitters[i];
      // Path images and emitters already resolved are skipped, so calling this again looks up only
      // what is still missing.
      if (e.image != nullptr || e.pathImage) continue;
      e.image = LookupImage(e.imageName);
      // Frames follow the image's column count.
      if (e.image != nullptr) e.frameCount = e.image->mNumCols;
    }
  }
}

}  // namespace Kite
