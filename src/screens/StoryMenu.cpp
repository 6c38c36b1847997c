/*
 * Plays a story scene and paces it by clicks. StartStory loads the scene named by the request,
 * starts it from the beginning and switches the music. Animation events then pause the "Story"
 * object at each key and report when it ends. Click either resumes a paused story or jumps to the
 * next key. eventsOn is cleared while the screen itself rewinds or jumps the scene, so those moves
 * cause no pauses or endings.
 */
#include "screens/StoryMenu.h"

#include <cmath>
#include <string>

#include "app/KiteAppBase.h"
#include "script/LuaManager.h"
#include "sound/MusicInterface.h"

namespace Kite {

namespace {

// The song the stories play their music on.
constexpr int kStorySong = 1;

MusicInterface* Music() { return gApp != nullptr ? gApp->mMusicInterface : nullptr; }

// The frame a scene object's player stands at on its current track (0
// without a track).
uint32_t CurrentFrame(const SceneObject& object) {
  const SceneAnimation* track = object.GetCurrentAnimation();
  if (track == nullptr || !(track->frameTimeLength > 0.0f)) return 0;
  // Player time divided by frame length, truncated: 0.5 s at 0.1 s per frame is frame 5. A result
  // that is negative or NaN gives 0, and a huge one stops at the largest uint32_t.
  const float frame = object.mPlayer.GetCurrentTime() / track->frameTimeLength;
  if (!(frame > 0.0f)) return 0;
  return frame >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(frame);
}

}  // namespace

StoryMenu::StoryMenu() = default;

void StoryMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "aniStory") story = dynamic_cast<AnimationWidget*>(child);
}

void StoryMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  // The story starts before the base activation runs.
  StartStory();
  MenuExWidget::OnActivate(previous, newDepth);
}

void StoryMenu::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  if (story != nullptr) {
    // The resource group is unloaded only when the request asked for it with "upload". The mark is
    // then removed, so a later close leaves the group loaded unless the mark is set again.
    if (IsUserAttr("upload")) {
      story->UnloadResourceGroup();
      RemoveUserAttr("upload");
    }
    story->Clear();
    storyObject = nullptr;  // it went with the scene
  }
  if (MusicInterface* music = Music()) music->FadeOut(kStorySong, true, 0.004);
}

void StoryMenu::MouseDown(int mx, int my, int button, int clickCount) {
  MenuExWidget::MouseDown(mx, my, button, clickCount);
  Click();
}

void StoryMenu::StartStory() {
  // Cleared first, so a failed load leaves clicks and animation events ignored.
  storyObject = nullptr;
  if (story == nullptr) return;
  LuaManager* lua = LuaManager::instance();
  std::string path;
  if (lua == nullptr || !lua->GetGlobalText("AnimationPath", &path)) return;
  const std::string ani = GetUserAttr("ani", std::string());
  // The file name is appended to the path as it is, with no separator added.
  if (!story->LoadAnimation(path + ani)) return;
  lua->SetTableField(name.c_str(), "AniFileName", 's', ani.c_str());
  story->listener = this;
  story->LoadResourceGroup();
  story->ResolveResources();
  storyObject = story->FindObject("Story");

  SceneObject& root = story->GetRoot();
  // Turning events off during Rewind keeps the rewinding from pausing or ending the story.
  eventsOn = false;
  root.Rewind();
  eventsOn = true;
  root.Play();
  root.RefreshRecursive();

  if (MusicInterface* music = Music()) {
    // Every song fades out; the story's slot is reloaded only when the scene names a song in its
    // "Music" property.
    music->FadeOutAll(true, 0.004);
    const std::string song = root.GetCustomProperty("Music", std::string());
    if (!song.empty()) {
      music->UnloadMusic(kStorySong);
      music->LoadMusic(kStorySong, song);
      // -1: no seek, so the freshly loaded song starts at its beginning.
      music->FadeIn(kStorySong, -1, 0.002, false);
    }
  }
}

void StoryMenu::Click() {
  if (storyObject == nullptr) return;
  SceneObjectPlayer& player = storyObject->mPlayer;
  if (player.IsPaused()) {
    storyObject->Resume();
    return;
  }
  // A story that is neither paused nor playing ignores clicks.
  if (!player.IsPlaying()) return;
  SceneAnimation* track = storyObject->GetCurrentAnimation();
  const SceneObjectKey* key = track != nullptr ? track->GetKeyAtOrAfter(CurrentFrame(*storyObject)) : nullptr;
  if (key == nullptr) return;
  eventsOn = false;
  storyObject->Stop(true);
  // Jumps to the key at or after the current frame. If the jump runs the track out, the story
  // ends; otherwise it waits there, paused.
  storyObject->PlayFromTime(static_cast<float>(key->frame) * track->frameTimeLength);
  eventsOn = true;
  if (!player.IsPlaying())
    StoryEnd();
  else
    storyObject->Pause();
}

void StoryMenu::OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) {
  if (widget != story || !eventsOn || object == nullptr || object != storyObject) return;
  if (code == AnimationEvent_ObjectEnd) {
    StoryEnd();
  } else if (code == AnimationEvent_KeyReached && CurrentFrame(*object) != 0) {
    object->Pause();
  }
}

void StoryMenu::StoryEnd() { CallScript("OnStoryAnimationEnd", ""); }

}  // namespace Kite
