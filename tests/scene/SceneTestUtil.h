// Helpers of the scene tests: a listener that records every event as
// "id:code", and tracks built from (frame, x) pairs.
#pragma once

#include <string>
#include <vector>

#include "scene/SceneObject.h"

namespace Kite::test {

struct EventLog : SceneObjectListener {
  std::vector<std::string> events;
  bool withTicks = false;
  bool withChanges = false;
  void OnSceneObjectEvent(SceneObject* object, int32_t code) override {
    if (code == SceneEvent_Tick && !withTicks) return;
    if (code == SceneEvent_Changed && !withChanges) return;
    static const char* names[] = {"Begin", "End", "Restart", "LastKey", "Key", "Tick", "Paused", "Resumed", "Changed"};
    std::string name = code >= 0 && code <= 8 ? names[code] : std::to_string(code);
    events.push_back(object->mId.empty() ? name : object->mId + ":" + name);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

// Adds a track with keys at the given frames, x position = frame x 10.
inline SceneAnimation* AddTrack(SceneObject* object, std::initializer_list<uint32_t> frames, float ftl = 0.2f,
                                bool loop = false) {
  SceneAnimation* track = object->AddAnimation("");
  track->frameTimeLength = ftl;
  track->loop = loop;
  for (uint32_t f : frames) {
    track->AddKey(f);
    track->GetKey(f)->position = KiteVector2(static_cast<float>(f) * 10.0f, 0);
  }
  return track;
}

}  // namespace Kite::test
