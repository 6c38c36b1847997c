/*
 * Parses a track's attributes and keeps its keys in a map ordered by frame. Keys that Clear sets
 * aside are reused by AddKey, so rebuilding a track need not allocate.
 */
#include "scene/SceneAnimation.h"

#include "scene/SceneMath.h"
#include "scene/SceneObject.h"
#include "util/Common.h"

namespace Kite {

// Returns false for an unknown name so the caller can handle it. "ftl" is a short form of
// frame_time_length, and a number beyond the float range becomes infinity through NarrowToFloat.
bool SceneAnimation::SetAttribute(const std::string& name, const std::string& value) {
  if (name == "id") {
    id = value;
  } else if (name == "frame_time_length" || name == "ftl") {
    double seconds = 0;
    StringToDouble(value, &seconds);
    frameTimeLength = NarrowToFloat(seconds);
  } else if (name == "loop") {
    int32_t n = 0;
    StringToInt(value, &n);
    // Any nonzero integer turns looping on.
    loop = n != 0;
  } else {
    return false;
  }
  return true;
}

void SceneAnimation::Clear() {
  // The keys keep their data; only AddKey gives them a new frame.
  for (auto& entry : keys) spareKeys.push_back(std::move(entry.second));
  keys.clear();
}

// A frame that already has a key returns false with nothing changed. A reused key keeps every
// field of its last use except frame, so the caller must fill it. A new key comes from the owner's
// CreateKey so its kind matches the owner, or is a plain SceneObjectKey when there is no owner.
bool SceneAnimation::AddKey(uint32_t frame) {
  if (HasKey(frame)) return false;
  KeyRef key;
  if (!spareKeys.empty()) {
    key = std::move(spareKeys.front());
    spareKeys.pop_front();
  } else {
    key.reset(owner != nullptr ? owner->CreateKey() : new SceneObjectKey());
  }
  key->frame = frame;
  keys.emplace(frame, std::move(key));
  return true;
}

SceneObjectKey* SceneAnimation::GetKey(uint32_t frame) const {
  auto it = keys.find(frame);
  return it == keys.end() ? nullptr : it->second.get();
}

// Works only from a frame that holds a key; any other frame, and the last key, give null.
SceneObjectKey* SceneAnimation::GetNextKey(uint32_t frame) const {
  auto it = keys.find(frame);
  if (it == keys.end()) return nullptr;
  ++it;
  return it == keys.end() ? nullptr : it->second.get();
}

// upper_bound finds the first key after frame, and the step back lands on the key at or before it.
// With keys 0, 10 and 20 and frame 15, it finds 20 and returns 10; a frame before the first key
// gives null.
SceneObjectKey* SceneAnimation::GetKeyAtOrBefore(uint32_t frame) const {
  auto it = keys.upper_bound(frame);
  if (it == keys.begin()) return nullptr;
  --it;
  return it->second.get();
}

SceneObjectKey* SceneAnimation::GetKeyAtOrAfter(uint32_t frame) const {
  auto it = keys.lower_bound(frame);
  return it == keys.end() ? nullptr : it->second.get();
}

}  // namespace Kite
