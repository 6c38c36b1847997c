// One animation track of a scene object: keys by frame number, the seconds
// a frame lasts and whether the track loops. Keys taken out by Clear wait in
// a spare list and are handed out again by AddKey.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "scene/SceneObjectKey.h"

namespace Kite {

class SceneObject;

class SceneAnimation {
 public:
  using KeyRef = std::shared_ptr<SceneObjectKey>;

  float frameTimeLength = 0.2f;  // seconds per frame
  bool loop = false;
  std::string id;
  SceneObject* owner = nullptr;  // makes the keys (CreateKey)
  std::map<uint32_t, KeyRef> keys;
  std::deque<KeyRef> spareKeys;

  explicit SceneAnimation(SceneObject* ownerObject) : owner(ownerObject) {}
  SceneAnimation(const SceneAnimation&) = delete;
  SceneAnimation& operator=(const SceneAnimation&) = delete;

  bool SetAttribute(const std::string& name, const std::string& value);
  void Clear();
  bool AddKey(uint32_t frame);

  bool HasKey(uint32_t frame) const { return keys.count(frame) != 0; }
  SceneObjectKey* GetKey(uint32_t frame) const;
  SceneObjectKey* GetNextKey(uint32_t frame) const;
  SceneObjectKey* GetFirstKey() const { return keys.empty() ? nullptr : keys.begin()->second.get(); }
  SceneObjectKey* GetLastKey() const { return keys.empty() ? nullptr : keys.rbegin()->second.get(); }
  SceneObjectKey* GetKeyAtOrBefore(uint32_t frame) const;
  SceneObjectKey* GetKeyAtOrAfter(uint32_t frame) const;
  size_t GetKeyCount() const { return keys.size(); }
};

}  // namespace Kite
