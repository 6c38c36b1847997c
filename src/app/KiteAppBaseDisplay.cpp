// Display services of the application: screen-mode switches, display
// (re)initialisation, cursors, the live-image set, the single-instance notice,
// and the sound and volume calls.
#include <cstdio>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "platform/Present.h"
#include "sound/BassMusicInterface.h"
#include "sound/FModMusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Kite {

// ---------------------------------------------------------------- screen mode

void KiteAppBase::SwitchScreenMode(bool windowed, bool is3D, bool force) {
  // A forced fullscreen overrides any request for a window.
  if (mForceFullscreen) windowed = false;
  // When the windowed state is unchanged and nothing forces a rebuild, only the 3D flag changes,
  // with the display reinitialised in place.
  if (windowed == mWantWindowed && !force) {
    Set3DMode(is3D, true);
    return;
  }
  // The 3D flag is set without reinitialising here, before MakeWindow builds the new window.
  Set3DMode(is3D, false);
  mWantWindowed = windowed;
  MakeWindow();
  if (mHWnd != nullptr) {
    // With mUrlPending set, the window is shown without activation and without taking the
    // foreground.
    if (mUrlPending) {
      ShowWindow(mHWnd, SW_SHOWNOACTIVATE);
    } else {
      ShowWindow(mHWnd, SW_SHOWNORMAL);
      SetForegroundWindow(mHWnd);
    }
  }
  // The sound manager is rebound to the new handle and windowed state.
  if (mSoundManager != nullptr) mSoundManager->SetCooperativeWindow(mHWnd, mIsWindowed);
  mLastScreenModeSwitchTime = timeGetTime();
}

// Keeps the current 3D state, and rebuilds only if the windowed state changes.
void KiteAppBase::SetWindowed(bool windowed) { SwitchScreenMode(windowed, Is3DAccelerated(), false); }

// Forces a rebuild with the current windowed wish and 3D state.
void KiteAppBase::RefreshScreenMode() { SwitchScreenMode(mWantWindowed, Is3DAccelerated(), true); }

// Does nothing without an interface or when the flag already matches. With reinit false, only the
// flag is set.
void KiteAppBase::Set3DMode(bool on, bool reinit) {
  if (mDDInterface == nullptr || mDDInterface->is3D == on) return;
  m3DChangedThisRun = true;
  mDDInterface->is3D = on;
  if (!reinit) return;
  int result = InitDisplay();
  // A failed 3D start falls back to 2D by recursing once. That call either succeeds or ends the
  // program, so it does not recurse again.
  if (on && result != 0) {
    PopupA("aResult != DDInterface::RESULT_OK");
    Set3DMode(false, true);
    return;
  }
  if (!on && result != 0) {
    PopupW(GetString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
           StringToWString(DDInterface::ResultToString(result)) + L" " + StringToWString(mDDInterface->errorText));
    TerminateProgram(1);
  }
  // After a successful start, images are rebuilt and the widget manager draws to the new screen
  // image.
  ReinitImages();
  if (mWidgetManager != nullptr) {
    mWidgetManager->SetImage(mDDInterface->GetScreenImage());
    mWidgetManager->InvalidateAll();
  }
}

bool KiteAppBase::Is3DAccelerated() { return mDDInterface != nullptr && mDDInterface->is3D; }

int KiteAppBase::InitDisplay() {
  ReservedHook42();
  // Native image data is deleted before Init. On failure the code returns before mScreenRect or
  // the mouse mapping changes.
  DeleteNativeImageData();
  int result = mDDInterface->Init(mHWnd, mIsWindowed);
  if (result != 0) {
    // A display that did not take effect is no screen mode of the recording:
    // the mode tried next writes the record that its playback reads.
    mRefreshRate = mDDInterface->refreshRate;
    return result;
  }
  StoreRefreshRate();
  // Centres the display within mWidth by mHeight. For example, 800 wide with a 640-wide display
  // gives x = 80.
  mScreenRect = Rect((mWidth - mDDInterface->width) / 2, (mHeight - mDDInterface->height) / 2,
                     mDDInterface->width, mDDInterface->height);
  // Maps mouse positions from the presented rectangle to the game's screen rectangle.
  if (mWidgetManager != nullptr) mWidgetManager->SetMouseMapping(mDDInterface->presentationRect, mScreenRect);
  DisplayInitialized();
  return 0;
}

void KiteAppBase::StoreRefreshRate() {
  mRefreshRate = mDDInterface->refreshRate;
  // While recording, event 23 stores the windowed wish and the refresh rate. The rate is cut to
  // one byte, so 300 would be stored as 44.
  if (mRecordingDemo) {
    WriteDemoEvent(23);
    mDemoBuffer.WriteBool(mWantWindowed);
    mDemoBuffer.WriteByte(static_cast<uint8_t>(mRefreshRate));
  }
}

// The flag is kept even without an interface; the widget manager is rebound only when the
// interface switches.
void KiteAppBase::SetDrawInVideoMemory(bool inVideoMemory) {
  if (inVideoMemory == mDrawInVideoMemory) return;
  mDrawInVideoMemory = inVideoMemory;
  if (mDDInterface == nullptr) return;
  mDDInterface->SetDrawToVideoMemory(inVideoMemory);
  if (mWidgetManager != nullptr) {
    mWidgetManager->SetImage(mDDInterface->GetScreenImage());
    mWidgetManager->InvalidateAll();
  }
}

// ---------------------------------------------------------------- cursors

void KiteAppBase::SetCursor(int cursorId) {
  mCursorId = cursorId;
  EnforceCursor();
}

void KiteAppBase::EnableCustomCursors(bool enable) {
  mCustomCursorsEnabled = enable;
  EnforceCursor();
}

void KiteAppBase::SetCustomCursorImage(Image* image, int cursorId) {
  // Ids outside 0 to NUM_CURSORS - 1 are ignored.
  if (cursorId < 0 || cursorId >= NUM_CURSORS) return;
  mCursorImages[cursorId] = image;
  EnforceCursor();
}

void KiteAppBase::EnforceCursor() {
  if (mDDInterface == nullptr) return;
  HCURSOR cursor = nullptr;
  // A hidden window or a pointer outside the window always gets the system arrow.
  bool useSystem = mWindowHidden || !mMouseIn;
  if (!useSystem) {
    Image* image = (mCursorId >= 0 && mCursorId < NUM_CURSORS) ? mCursorImages[mCursorId] : nullptr;
    // A custom image is used during playback, when custom cursors are enabled, or for
    // CURSOR_CUSTOM.
    if (image != nullptr && (mPlayingDemo || mCustomCursorsEnabled || mCursorId == CURSOR_CUSTOM)) {
      if (mDDInterface->SetCursorImage(image)) mCursorChanged = true;
      if (mPlayingDemo) {
        // The user's own pointer over the window's client area says that
        // the user's input does not reach the game.
        POINT p{};
        RECT client{};
        GetCursorPos(&p);
        // Any failing call in the chain counts as outside, giving the arrow.
        const bool inside = mHWnd != nullptr && GetClientRect(mHWnd, &client) && ScreenToClient(mHWnd, &p) &&
                            p.x >= client.left && p.y >= client.top && p.x < client.right && p.y < client.bottom;
        ::SetCursor(LoadCursorA(nullptr, inside ? IDC_NO : IDC_ARROW));
      } else {
        ::SetCursor(nullptr);
      }
      // exchange returns the previous value, so the cursor thread is woken only when the system
      // cursor was shown before.
      if (mSysCursorShown.exchange(false)) WakeCursorThread();
      return;
    }
    // An override cursor wins over the cursor id.
    if (mOverrideCursor != nullptr) {
      cursor = mOverrideCursor;
    } else {
      switch (mCursorId) {
        case CURSOR_HAND: cursor = mHandCursor; break;
        case CURSOR_DRAGGING: cursor = mDraggingCursor; break;
        case CURSOR_TEXT: cursor = LoadCursorA(nullptr, IDC_IBEAM); break;
        case CURSOR_CIRCLE_SLASH: cursor = LoadCursorA(nullptr, IDC_NO); break;
        case CURSOR_SIZEALL: cursor = LoadCursorA(nullptr, IDC_SIZEALL); break;
        case CURSOR_SIZENESW: cursor = LoadCursorA(nullptr, IDC_SIZENESW); break;
        case CURSOR_SIZENS: cursor = LoadCursorA(nullptr, IDC_SIZENS); break;
        case CURSOR_SIZENWSE: cursor = LoadCursorA(nullptr, IDC_SIZENWSE); break;
        case CURSOR_SIZEWE: cursor = LoadCursorA(nullptr, IDC_SIZEWE); break;
        case CURSOR_WAIT: cursor = LoadCursorA(nullptr, IDC_WAIT); break;
        case CURSOR_NONE:
        case CURSOR_CUSTOM: cursor = nullptr; break;
        default: cursor = LoadCursorA(nullptr, IDC_ARROW); break;
      }
    }
  } else {
    cursor = LoadCursorA(nullptr, IDC_ARROW);
  }
  ::SetCursor(cursor);
  // Clearing the custom image ensures only the system cursor shows.
  if (mDDInterface->SetCursorImage(nullptr)) mCursorChanged = true;
  mSysCursorShown = true;
}

// ---------------------------------------------------------------- live images

void KiteAppBase::AddMemoryImage(MemoryImage* image) {
  if (mDDInterface != nullptr) {
    // When the interface exists, the image set changes under its critical section.
    CritSectLock lock(mDDInterface->critSect);
    ImageHost::AddMemoryImage(image);
  } else {
    ImageHost::AddMemoryImage(image);
  }
}

void KiteAppBase::RemoveMemoryImage(MemoryImage* image) {
  if (mDDInterface != nullptr) {
    CritSectLock lock(mDDInterface->critSect);
    ImageHost::RemoveMemoryImage(image);
    // The image's textures are released under the same lock.
    ReleaseImageTextures(image);
  } else {
    ImageHost::RemoveMemoryImage(image);
  }
}

void KiteAppBase::ReleaseImageTextures(MemoryImage* image) {
  if (mDDInterface != nullptr) mDDInterface->ReleaseImageTexture(image);
}

DDImage* KiteAppBase::LoadImageFile(const std::string& path, bool commit) {
  ImageLib::Image* decoded = ImageLib::LoadImageFile(path, true);
  if (decoded == nullptr) return nullptr;
  // The decoded bits are handed to the new DDImage and the decoded copy is deleted. The caller
  // owns the result; a failed decode gives null.
  auto* image = new DDImage(mDDInterface);
  image->SetFilePath(path);
  image->TakeBits(decoded, commit);
  delete decoded;
  return image;
}

SharedImageRef KiteAppBase::GetSharedImage(SharedImageRef& out, const std::string& fileName,
                                           const std::string& variant, bool* created) {
  // Upper-casing both parts makes lookups ignore case.
  std::pair<std::string, std::string> key(StringToUpperCopy(fileName), StringToUpperCopy(variant));
  SharedImage* record = nullptr;
  bool inserted = false;
  {
    // The lock is held only for the map lookup; loading a new image happens after it is released.
    std::unique_ptr<CritSectLock> lock;
    if (mDDInterface != nullptr) lock = std::make_unique<CritSectLock>(mDDInterface->critSect);
    auto [it, isNew] = mSharedImageMap.try_emplace(key);
    record = &it->second;
    inserted = isNew;
    out = record;
  }
  if (created != nullptr) *created = inserted;
  if (inserted) {
    // A name starting with '!' makes an empty image instead of loading a file.
    if (!fileName.empty() && fileName[0] == '!')
      record->mImage = new DDImage(mDDInterface);
    else
      record->mImage = LoadImageFile(fileName, false);
  }
  return out;
}

// Draws the source into a new image of the same size, then copies the source's attributes.
DDImage* KiteAppBase::CopyToMemoryImage(Image* source) {
  auto* image = new DDImage(mDDInterface);
  image->Create(source->GetWidth(), source->GetHeight());
  Graphics g(image);
  g.DrawImage(source, 0, 0);
  Image::CopyAttributes(source, image);
  return image;
}

void KiteAppBase::PurgeSharedImages() {
  if (mDDInterface == nullptr) return;
  CritSectLock lock(mDDInterface->critSect);
  // Does nothing unless shared images changed. Records with a reference count of zero are deleted
  // together with their images.
  if (!mSharedImagesChanged) return;
  for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();) {
    if (it->second.mRefCount == 0) {
      delete it->second.mImage;
      it = mSharedImageMap.erase(it);
    } else {
      ++it;
    }
  }
  mSharedImagesChanged = false;
}

// ---------------------------------------------------------------- single instance

void KiteAppBase::NotifyRunningInstance() {
  if (!mSingleInstance) return;
  // With no notify message the run simply continues.
  if (mNotifyMessage != 0) {
    PostMessageA(HWND_BROADCAST, mNotifyMessage, 0, 0);
    // The running one comes to the front; without a display nothing shows
    // that this run did not happen, so it ends as a failure.
    std::fprintf(stderr, "%s: another instance holds the lock %sMutex; this one ends\n", mProductName.c_str(),
                 mProductName.c_str());
    TerminateProgram(platform::IsHeadless() ? 1 : 0);
  }
}

// ---------------------------------------------------------------- sound and volume
// Every call that would reach the sound manager or the music interface is
// skipped while it does not exist; the volumes and the mute count are kept.

MusicInterface* KiteAppBase::CreateMusicInterface(HWND /*invisibleWindow*/) {
  // Without sound the plain interface is used; otherwise FMod if chosen, else Bass bound to the
  // main window.
  if (mNoSound) return new MusicInterface();
  if (mUseFMod) return new FModMusicInterface();
  return new BassMusicInterface(mHWnd);
}

void KiteAppBase::PlaySamplePan(int soundId, int pan) {
  if (mSoundManager == nullptr) return;
  // An id with no instance plays nothing.
  if (SoundInstance* instance = mSoundManager->CreateInstance(static_cast<uint32_t>(soundId))) {
    instance->SetPan(pan);
    instance->Play(false, true);
  }
}

void KiteAppBase::PlaySample(int soundId) {
  if (mSoundManager == nullptr) return;
  if (SoundInstance* instance = mSoundManager->CreateInstance(static_cast<uint32_t>(soundId)))
    instance->Play(false, true);
}

double KiteAppBase::GetSystemVolume() { return mSoundManager != nullptr ? mSoundManager->GetWaveOutVolume() : 0.0; }

void KiteAppBase::SetSystemVolume(double volume) {
  if (mSoundManager != nullptr) mSoundManager->SetWaveOutVolume(volume);
}

void KiteAppBase::SetMusicVolume(double volume) {
  mMusicVolume = volume;
  // While muted, 0 is sent but the requested volume is kept, so unmuting restores it.
  if (mMusicInterface != nullptr) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void KiteAppBase::SetSfxVolume(double volume) {
  mSfxVolume = volume;
  if (mSoundManager != nullptr) mSoundManager->SetGlobalVolume(mMuteCount > 0 ? 0.0 : volume);
}

void KiteAppBase::Mute(bool autoMute) {
  // Mutes nest: after two Mute calls and one Unmute, the sound stays off.
  ++mMuteCount;
  if (autoMute) ++mAutoMuteCount;
  SetMusicVolume(mMusicVolume);
  SetSfxVolume(mSfxVolume);
}

void KiteAppBase::Unmute(bool autoMute) {
  // Extra Unmute calls are ignored, so the count never goes below zero.
  if (mMuteCount <= 0) return;
  --mMuteCount;
  if (autoMute) --mAutoMuteCount;
  SetMusicVolume(mMusicVolume);
  SetSfxVolume(mSfxVolume);
}

void KiteAppBase::SetSongVolume(int songId, double volume) {
  if (mMusicInterface != nullptr) mMusicInterface->SetSongMaxVolume(songId, volume);
}

}  // namespace Kite
