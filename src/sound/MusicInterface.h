// The music player the application holds: songs addressed by ids the callers
// choose, played, paused and faded in steps of the application's fixed update.
// This base class is also the player of a run without sound: it accepts every
// call and plays nothing. BassMusicInterface and FModMusicInterface play.
#pragma once

#include <cmath>
#include <string>

namespace Kite {

class MusicInterface {
 public:
  MusicInterface() {}
  virtual ~MusicInterface() {}

  // Makes the file the song of the id; true when the song can be played.
  virtual bool LoadMusic(int id, const std::string& fileName) { (void)id, (void)fileName; return false; }
  // Offsets are in the player's position unit; -1 means no particular place.
  virtual void PlayMusic(int id, int offset, bool noLoop) { (void)id, (void)offset, (void)noLoop; }
  virtual void StopMusic(int id) { (void)id; }
  virtual void PauseMusic(int id) { (void)id; }
  virtual void ResumeMusic(int id) { (void)id; }
  virtual void StopAllMusic() {}
  virtual void UnloadMusic(int id) { (void)id; }
  virtual void UnloadAllMusic() {}
  virtual void PauseAllMusic() {}
  virtual void ResumeAllMusic() {}
  // Speeds are volume changes per Update call.
  virtual void FadeIn(int id, int offset, double speed, bool noLoop) { (void)id, (void)offset, (void)speed, (void)noLoop; }
  virtual void FadeOut(int id, bool stopWhenFaded, double speed) { (void)id, (void)stopWhenFaded, (void)speed; }
  virtual void FadeOutAll(bool stopWhenFaded, double speed) { (void)stopWhenFaded, (void)speed; }
  virtual void SetSongVolume(int id, double volume) { (void)id, (void)volume; }
  virtual void SetSongMaxVolume(int id, double volume) { (void)id, (void)volume; }
  virtual bool IsPlaying(int id) { (void)id; return false; }
  virtual void SetVolume(double volume) { (void)volume; }
  virtual void SetMusicAmplify(int id, double value) { (void)id, (void)value; }
  // One step of every running fade; called once per fixed update.
  virtual void Update() {}
  // True when the player has an output to play on, so that a song it cannot
  // load tells something of the file. This player (a run without sound) and
  // one whose library found no audio device have none.
  virtual bool HasOutput() { return false; }
};

// One step of a song's fade, as both players take it: the volume moves by the
// delta; passing the maximum ends a fade-in there, passing below 0 ends a
// fade-out at 0. Landing exactly on either keeps the fade for one more step.
// True when a fade-out has just ended.
inline bool StepFade(double& volume, double& delta, double maxVolume) {
  // A speed that is no number (a script's 0/0) leaves the volume as it is.
  if (std::isnan(delta)) {
    delta = 0.0;
    return false;
  }
  volume += delta;
  if (volume > maxVolume) {
    volume = maxVolume;
    delta = 0.0;
  } else if (volume < 0.0) {
    volume = 0.0;
    delta = 0.0;
    return true;
  }
  return false;
}

}  // namespace Kite
