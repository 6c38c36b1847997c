// Keyframes of scene animation tracks: the values an object takes at one
// frame, how the segment starting there is eased, and for the acting kinds
// the command run when the key is reached. One key class per object kind;
// the scene reader fills them attribute by attribute.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Rect.h"

namespace Kite {

class SceneObjectKey {
 public:
  static constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

  KiteVector2 position;
  KiteVector2 center;
  KiteVector2 scale{1.0f, 1.0f};
  float angle = 0;  // radians
  Color color = Color::White;
  bool visible = true;
  uint32_t frame = kNoFrame;  // set by the track
  int32_t interpolation = 1;  // 1 blends toward the next key, else holds
  float acc = 0.5f;           // easing of the segment starting here

  SceneObjectKey() = default;
  SceneObjectKey(const SceneObjectKey&) = delete;
  SceneObjectKey& operator=(const SceneObjectKey&) = delete;
  virtual ~SceneObjectKey() = default;

  virtual void Init();  // defaults, frame kept
  // Everything but the frame; the derived fields only from a key of the same kind.
  virtual bool CopyFrom(const SceneObjectKey* key);
  virtual bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t);
  virtual bool SetAttribute(const std::string& name, const std::string& value);
};

class ScenePolygonKey : public SceneObjectKey {
 public:
  KiteVector2 quad[4];  // top-left, top-right, bottom-right, bottom-left

  void Init() override;
  bool CopyFrom(const SceneObjectKey* key) override;
  bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) override;
  bool SetAttribute(const std::string& name, const std::string& value) override;
};

class SceneTextKey : public ScenePolygonKey {
 public:
  int32_t textBegin = 0;
  int32_t textEnd = 0;

  void Init() override;
  bool CopyFrom(const SceneObjectKey* key) override;
  bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) override;
  bool SetAttribute(const std::string& name, const std::string& value) override;
};

class SceneSpriteKey : public ScenePolygonKey {
 public:
  int32_t cellColumn = 0;
  int32_t cellRow = 0;
  Rect clipRect;

  void Init() override;
  bool CopyFrom(const SceneObjectKey* key) override;
  bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) override;
  bool SetAttribute(const std::string& name, const std::string& value) override;
};

class SceneControllerKey : public SceneObjectKey {
 public:
  int32_t command = 0;  // 1 play, 2 stop the target
  std::string targetId;

  void Init() override;
  bool CopyFrom(const SceneObjectKey* key) override;
  bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) override;
  bool SetAttribute(const std::string& name, const std::string& value) override;
};

class SceneEmitterKey : public SceneObjectKey {
 public:
  int32_t command = 0;  // 1 start, 2 stop, 3 pause, 4 resume the emission

  void Init() override;
  bool CopyFrom(const SceneObjectKey* key) override;
  bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) override;
  bool SetAttribute(const std::string& name, const std::string& value) override;
};

class SceneSoundKey : public SceneObjectKey {
 public:
  int32_t command = 0;  // 1 play, 2 release
  float volume = 1.0f;
  float pan = 0.0f;

  void Init() override;
  bool CopyFrom(const SceneObjectKey* key) override;
  bool Interpolate(const SceneObjectKey* from, const SceneObjectKey* to, float t) override;
  bool SetAttribute(const std::string& name, const std::string& value) override;
};

}  // namespace Kite
