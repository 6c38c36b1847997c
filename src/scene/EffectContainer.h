// The table of particle effects read from "data/xml/effects.xml": each effect
// by name with up to 20 emitters, their random ranges and over-life curves,
// and the point lists of the images that serve as spawning areas. Effect
// widgets copy a description to play it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Image.h"
#include "util/Singleton.h"

namespace Kite {

class XMLParser;

// Points of (time 0..1 over a particle's life, value), sampled linearly.
struct LifeCurvePoint {
  float time = 0;
  float value = 0;
};
struct ColorCurvePoint {
  float time = 0;
  Color value = Color::White;
};

class LifeCurve {
 public:
  std::vector<LifeCurvePoint> points;
  bool empty() const { return points.empty(); }
  // Appends the points of an "over_life" text ("t-v;t-v"), then completes a
  // curve of two points or more to run from time 0 (at start) to time 1.
  void Parse(const std::string& text, float start);
  float Sample(float f) const;  // 0 when empty
};

class ColorLifeCurve {
 public:
  std::vector<ColorCurvePoint> points;
  bool empty() const { return points.empty(); }
  void Parse(const std::string& text, const Color& start);  // values "[r,g,b]"
  Color Sample(float f) const;  // white when empty
};

// A value and a range: particles draw value + RandomOffset(range).
struct EffectRange {
  float value = 0;
  float range = 0;
};

struct EmitterDescription {
  std::string name;
  std::string imageName;  // a file path or a resource image id
  Image* image = nullptr;
  bool pathImage = false;
  int32_t frameCount = 1;
  float frameTime = 0;  // milliseconds per cell, 0: no animation
  bool randomFrame = false;
  float centerX = 0, centerY = 0;
  bool additive = false;
  bool singleParticle = false;
  bool attachedToEffect = false;
  bool keepAngle = false;
  bool preserveColor = false;
  bool randomColor = false;
  bool colorFromDest = false;
  int32_t startCount = 0;
  int32_t areaType = 0;  // 0 rectangle, 1 circle, 2 image points
  float areaX = 0, areaY = 0;
  float rangeX = 0, rangeY = 0;
  EffectRange radius;
  const std::vector<Point>* areaPoints = nullptr;  // owned by the container
  EffectRange life;          // milliseconds
  EffectRange number;        // particles per second
  EffectRange angle;         // radians
  EffectRange imageAngle;    // radians
  EffectRange imageSpin;     // radians per second
  EffectRange spin;          // radians per second
  EffectRange motion;
  EffectRange size;          // pixels
  float scaleX = 0, scaleY = 0;
  EffectRange velocity;      // pixels per second
  EffectRange weight;        // pixels per second squared, downwards
  EffectRange acceleration;  // pixels per second squared, along the motion
  Color color = Color::White;
  LifeCurve sizeCurve, velocityCurve, alphaCurve, motionCurve, weightCurve, accelerationCurve;
  ColorLifeCurve colorCurve;
  // Used only in a playing widget's copy (milliseconds).
  float emissionAccumulator = 0;
  float emissionPeriod = 0;

  void Reset() { *this = EmitterDescription(); }
};

struct EffectDescription {
  static constexpr int32_t kMaxEmitters = 20;

  std::string name;
  int32_t emitterCount = 0;
  float x = 0, y = 0;
  float size = 1;
  float velocity = 1;
  float angle = 0;     // radians
  float spin = 0;      // radians per second
  float lifeTime = 0;  // milliseconds; 0 runs until stopped
  EmitterDescription emitters[kMaxEmitters];

  void Reset() { *this = EffectDescription(); }
};

class EffectContainer : public tusm::singleton<EffectContainer> {
 public:
  EffectContainer() = default;
  ~EffectContainer() override;

  // With an empty name the whole table is replaced; with a name only that
  // effect is read again. False, with the table untouched, when the file
  // cannot be opened.
  bool Load(const std::string& path, const std::string& name);
  // The reading of Load from an opened parser (a file or memory); false when
  // the input holds no element at all.
  bool Read(XMLParser& parser, const std::string& name);
  EffectDescription* Find(const std::string& name) const;
  // Images of resource ids for the named effect (every effect for "").
  void LoadImages(const std::string& name);
  bool LoadAreaImage(const std::string& path);
  const std::vector<Point>* FindAreaImage(const std::string& path) const;
  size_t GetEffectCount() const { return mDescriptions.size(); }

 private:
  void Store(const EffectDescription& working);
  Image* LoadPathImage(const std::string& path, int32_t frameCount);

  std::map<std::string, std::unique_ptr<EffectDescription>> mDescriptions;
  std::map<std::string, std::unique_ptr<std::vector<Point>>> mAreaImages;
  // Images of emitters that name a file, one per path and frame count, kept for the life of
  // the container: descriptions copied into playing widgets point at them.
  std::map<std::string, std::unique_ptr<Image>> mPathImages;
};

}  // namespace Kite
