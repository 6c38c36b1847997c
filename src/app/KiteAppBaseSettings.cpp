// Registry access under the application's key and the settings read at
// start-up and written at exit.
#include <algorithm>
#include <cstring>

#include "app/KiteAppBase.h"

namespace Kite {

namespace {

// Splits "Sub\Name" into the key path below the application's key and the value name.
void SplitValueName(const std::string& regKey, const std::string& valueName, std::string* keyPath,
                    std::string* name) {
  *keyPath = "SOFTWARE\\" + RemoveTrailingSlash(regKey);
  // The value name is split at its last backslash. For mRegKey "Kite" and valueName "Audio\Music",
  // the key becomes SOFTWARE\Kite\Audio and the value name Music. A name without a backslash stays
  // directly under SOFTWARE\Kite.
  size_t slash = valueName.find_last_of('\\');
  if (slash == std::string::npos) {
    *name = valueName;
  } else {
    keyPath->append("\\").append(valueName, 0, slash);
    *name = valueName.substr(slash + 1);
  }
}

}  // namespace

bool KiteAppBase::RegistryWrite(const std::string& valueName, DWORD type, const void* data, DWORD size) {
  // With no key configured nothing is stored, and every write reports failure.
  if (mRegKey.empty()) return false;
  // During playback the registry is never touched. The result comes from the next recorded event
  // of type 12. A requested close or a missing record counts as success, so the playback carries
  // on.
  if (mPlayingDemo) {
    if (mCloseRequested || !ReadDemoRecordOf(12)) return true;
    return mDemoBuffer.ReadBits(1, false) != 0;
  }
  std::string keyPath;
  std::string name;
  SplitValueName(mRegKey, valueName, &keyPath, &name);
  HKEY key = nullptr;
  // Opening the key is tried first. The key, with any missing parents in keyPath, is created only
  // when it cannot be opened, so the first write of a new subkey makes it.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
    char keyClass[] = "Key";
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS) {
      RecordRegistryResult(12, false);
      return false;
    }
  }
  RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  RecordRegistryResult(12, true);
  return true;
}

bool KiteAppBase::RegistryWriteString(const std::string& valueName, const std::string& text) {
  return RegistryWrite(valueName, REG_SZ, text.data(), static_cast<DWORD>(text.size()));
}

bool KiteAppBase::RegistryWriteInteger(const std::string& valueName, int32_t value) {
  // The int32_t is passed as its four raw bytes, which is the REG_DWORD size.
  return RegistryWrite(valueName, REG_DWORD, &value, 4);
}

bool KiteAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
  int32_t v = value ? 1 : 0;
  return RegistryWrite(valueName, REG_DWORD, &v, 4);
}

bool KiteAppBase::RegistryRead(const std::string& valueName, DWORD* type, void* data, DWORD* size) {
  if (mRegKey.empty()) return false;
  // Playback returns the recorded outcome, type and bytes in place of a live query.
  if (mPlayingDemo) return ReplayRegistryRead(type, data, size);
  std::string keyPath;
  std::string name;
  SplitValueName(mRegKey, valueName, &keyPath, &name);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    RecordRegistryResult(11, false);
    return false;
  }
  // On entry *size is the capacity of the buffer. The query replaces it with the number of bytes
  // stored in the value.
  if (RegQueryValueExA(key, name.c_str(), nullptr, type, static_cast<LPBYTE>(data), size) != ERROR_SUCCESS) {
    RegCloseKey(key);
    RecordRegistryResult(11, false);
    return false;
  }
  // A successful read is recorded as the event 11 with bit 1, then the type, the size and the
  // bytes. ReplayRegistryRead reads them back in this same order.
  if (mRecordingDemo) {
    RecordRegistryResult(11, true);
    mDemoBuffer.WriteLong(static_cast<int32_t>(type != nullptr ? *type : 0));
    const DWORD n = size != nullptr ? *size : 0;
    mDemoBuffer.WriteLong(static_cast<int32_t>(n));
    if (data != nullptr && n > 0) mDemoBuffer.WriteBytes(data, static_cast<int32_t>(n));
  }
  RegCloseKey(key);
  return true;
}

void KiteAppBase::RecordRegistryResult(int type, bool success) {
  if (!mRecordingDemo) return;
  WriteDemoEvent(type);
  mDemoBuffer.WriteBits(success ? 1 : 0, 1);
}

bool KiteAppBase::ReplayRegistryRead(DWORD* type, void* data, DWORD* size) {
  // A failure record holds only the event and bit 0, as RecordRegistryResult(11, false) writes it.
  // No type, size or bytes follow it.
  if (mCloseRequested || !ReadDemoRecordOf(11)) return false;
  if (mDemoBuffer.ReadBits(1, false) == 0) return false;
  const auto recordedType = static_cast<DWORD>(mDemoBuffer.ReadLong());
  // The size goes through uint32_t, so a recorded value with the top bit set stays positive
  // instead of becoming negative.
  const int64_t recordedSize = static_cast<uint32_t>(mDemoBuffer.ReadLong());
  const int64_t capacity = size != nullptr && data != nullptr ? *size : 0;
  auto* bytes = static_cast<uint8_t*>(data);
  // Never more than the stream still holds.
  const int64_t available = (mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition()) / 8;
  // Every recorded byte is read, even past the caller's capacity, so the next record starts where
  // it should. Bytes beyond the capacity are dropped. Example: with 6 bytes recorded and a
  // capacity of 4, 6 bytes are read, 4 are stored, and *size becomes 6.
  for (int64_t i = 0; i < recordedSize && i < available; ++i) {
    const uint8_t b = mDemoBuffer.ReadByte();
    if (i < capacity) bytes[i] = b;
  }
  if (type != nullptr) *type = recordedType;
  if (size != nullptr) *size = static_cast<DWORD>(recordedSize);
  return true;
}

bool KiteAppBase::RegistryReadValue(const std::string& valueName, DWORD* type, void* data, DWORD* size) {
  return RegistryRead(valueName, type, data, size);
}

bool KiteAppBase::RegistryReadInteger(const std::string& valueName, int32_t* value) {
  DWORD type = 0;
  int32_t data = 0;
  DWORD size = 4;
  // Only a REG_DWORD value is accepted. For a value of any other type, or one that is missing,
  // *value keeps what it held.
  if (!RegistryRead(valueName, &type, &data, &size) || type != REG_DWORD) return false;
  *value = data;
  return true;
}

bool KiteAppBase::RegistryReadBoolean(const std::string& valueName, bool* value) {
  int32_t v = 0;
  if (!RegistryReadInteger(valueName, &v)) return false;
  *value = v != 0;
  return true;
}

void KiteAppBase::RegistryEraseValue(const std::wstring& valueName) {
  if (mRegKey.empty()) return;
  std::string keyPath;
  std::string name;
  SplitValueName(mRegKey, WStringToString(valueName), &keyPath, &name);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
}

void KiteAppBase::ReadSettings() {
  mSettingsRead = true;
  // The string table's "RegistryKey" entry, when it has one, replaces the key set in code, and the
  // current key serves as the default. An empty result turns off every registry access.
  mRegKey = WStringToString(GetString("RegistryKey", StringToWString(mRegKey)));
  if (mRegKey.empty()) return;

  int32_t value = 0;
  // Volumes are shares of 0..1; a stored value outside 0..100 is taken as the nearest end.
  if (RegistryReadInteger("MusicVolume", &value)) mMusicVolume = std::clamp(value, 0, 100) / 100.0;
  if (RegistryReadInteger("SfxVolume", &value)) mSfxVolume = std::clamp(value, 0, 100) / 100.0;
  if (RegistryReadInteger("Muted", &value)) mMuteCount = value;
  // A stored choice of windowed mode has no effect while full screen is forced.
  if (RegistryReadInteger("ScreenMode", &value)) mWantWindowed = value == 0 && !mForceFullscreen;
  if (RegistryReadInteger("PreferredX", &value)) mPreferredX = value;
  if (RegistryReadInteger("PreferredY", &value)) mPreferredY = value;
  if (RegistryReadInteger("CustomCursors", &value)) EnableCustomCursors(value != 0);
  // ReadSettings sets InProgress to 1 just below, and WriteSettings clears it at exit. A 1 read
  // here therefore means the previous run never reached WriteSettings.
  if (RegistryReadInteger("InProgress", &value)) mPrevRunClean = value == 0;
  bool vsync = false;
  if (RegistryReadBoolean("WaitForVSync", &vsync)) mWaitForVSync = vsync;

  // Screen-saver runs leave the flag as they found it.
  if (!mScreenSaverMode) RegistryWriteInteger("InProgress", 1);
}

void KiteAppBase::WriteSettings() {
  if (mRegKey.empty()) return;
  // This is the inverse of the scaling done on read, and the fraction is cut off: 0.456 is stored
  // as 45.
  RegistryWriteInteger("MusicVolume", static_cast<int32_t>(mMusicVolume * 100));
  RegistryWriteInteger("SfxVolume", static_cast<int32_t>(mSfxVolume * 100));
  // Muted is saved as 1 only when mMuteCount exceeds mAutoMuteCount, so mutes that mAutoMuteCount
  // accounts for are not saved. On read, the stored 0 or 1 goes straight into mMuteCount.
  RegistryWriteInteger("Muted", mMuteCount > mAutoMuteCount ? 1 : 0);
  RegistryWriteInteger("ScreenMode", mWantWindowed ? 0 : 1);
  RegistryWriteInteger("PreferredX", mPreferredX);
  RegistryWriteInteger("PreferredY", mPreferredY);
  RegistryWriteInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
  RegistryWriteInteger("InProgress", 0);
  RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
}

}  // namespace Kite
