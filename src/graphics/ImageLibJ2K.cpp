// JPEG 2000 through the codec module loaded at run time by name. Without the
// module ".j2k" and ".jp2" files read nothing.
#include <atomic>
#include <cstdio>
#include <vector>

#include "graphics/ImageLibInternal.h"
#include "graphics/J2KCodec.h"
#include "platform/Win32.h"

namespace ImageLib {

namespace {

// Shared by all threads; load, free and decode all read it atomically.
std::atomic<HMODULE> gJ2KModule{nullptr};

// The stream the callbacks read: one decode at a time per thread.
thread_local detail::Reader* tJ2KReader = nullptr;

// Serves the codec's reads from this thread's current reader and returns 0 when none is set.
int J2KReadCallback(void* buffer, int count) {
  if (!tJ2KReader || count <= 0) return 0;
  return static_cast<int>(tJ2KReader->Read(buffer, static_cast<size_t>(count)));
}

// Returns 0 on success and -1 on failure or when no reader is set.
int J2KSeekCallback(int position) {
  if (!tJ2KReader) return -1;
  return tJ2KReader->Seek(position) ? 0 : -1;
}

template <typename F>
F Bind(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

Image* DecodeJ2KFrom(detail::Reader& reader) {
  HMODULE module = gJ2KModule.load();
  if (!module) return nullptr;
  // The codec's exports are looked up by their stdcall-decorated names, where the number after "@"
  // is the argument size in bytes.
  auto openCustom = Bind<J2K_OpenCustom_t>(module, "_J2K_OpenCustom@8");
  auto getInfo = Bind<J2K_GetInfo_t>(module, "_J2K_GetInfo@16");
  auto decode = Bind<J2K_Decode_t>(module, "_J2K_Decode@20");
  auto close = Bind<J2K_Close_t>(module, "_J2K_Close@4");
  // If any export is missing, nothing is decoded.
  if (!openCustom || !getInfo || !decode || !close) return nullptr;

  J2KCallbacks callbacks{J2KReadCallback, J2KSeekCallback};
  // The previous reader is saved and put back after the open call, so this thread's earlier value
  // survives.
  detail::Reader* saved = tJ2KReader;
  tJ2KReader = &reader;
  void* handle = openCustom(&callbacks, nullptr);
  tJ2KReader = saved;
  if (!handle) return nullptr;

  Image* img = nullptr;
  int width = 0, height = 0, components = 0;
  if (getInfo(handle, &width, &height, &components) == 0) {
    img = detail::NewImage(width, height);
    if (img) {
      unsigned char* buffer = reinterpret_cast<unsigned char*>(img->bits);
      int pitch = width * 4;
      int64_t bytes = static_cast<int64_t>(pitch) * height;
      // The buffer size is capped to what an int can hold. Example: 30000 x 20000 pixels need
      // 2.4e9 bytes, which exceeds that cap, so the next line refuses the picture.
      int size = bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
      if (bytes > size || decode(handle, &buffer, &size, "", &pitch) != 0) {
        delete img;
        img = nullptr;
      }
    }
  }
  // The handle is closed on every path once the open call has succeeded.
  close(handle);
  return img;
}

}  // namespace

bool LoadJ2KCodec() {
  if (gJ2KModule.load()) return true;
  RegisterJ2KCodecModule();
  HMODULE module = LoadLibraryA(kJ2KModuleName);
  HMODULE expected = nullptr;
  // If two threads load at once, only one handle is stored and the other thread frees its own.
  if (module && !gJ2KModule.compare_exchange_strong(expected, module)) FreeLibrary(module);
  return gJ2KModule.load() != nullptr;
}

void FreeJ2KCodec() {
  // The exchange ensures that when several callers race, only one of them frees the module.
  HMODULE module = gJ2KModule.exchange(nullptr);
  if (module) FreeLibrary(module);
}

bool IsJ2KCodecLoaded() { return gJ2KModule.load() != nullptr; }

Image* DecodeJ2K(const uint8_t* data, size_t size) {
  detail::MemoryReader r(data, size);
  return DecodeJ2KFrom(r);
}

Image* ReadJ2K(const std::string& fileName) {
  // Without the module the file is never opened.
  if (!gJ2KModule.load()) return nullptr;
  Kite::PakFileHandle* h = Kite::PakFileOpen(fileName, "rb");
  if (!h) return nullptr;
  detail::PakReader r(h);
  Image* img = DecodeJ2KFrom(r);
  Kite::PakFileClose(h);
  return img;
}

}  // namespace ImageLib
