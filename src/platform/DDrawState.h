// Inside of the DirectDraw stand-in: the one virtual display and the memory
// of each surface. Only the DDraw*.cpp files include this.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "platform/DDraw.h"

namespace ddraw {

// The device side of a surface (the Direct3D stand-in): the picture of a
// render target drawn by the device, a texture's copy in the device. The
// surface owns it. Called under the display mutex.
struct GpuLink {
  virtual ~GpuLink() = default;
  // Before the memory is read or written by the processor.
  virtual void PullToMemory() {}
  // Before a read of the given area only (a read-only lock of a part): the
  // rest of the memory may stay behind the device.
  virtual void PullAreaToMemory(int /*x*/, int /*y*/, int /*w*/, int /*h*/) { PullToMemory(); }
  // After the processor wrote the memory.
  virtual void MemoryWritten() {}
};

struct SurfaceData {
  SurfaceData() = default;
  SurfaceData(const SurfaceData&) = delete;
  SurfaceData& operator=(const SurfaceData&) = delete;
  ~SurfaceData();
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row, at least width x bytes per pixel
  Format format;
  std::vector<uint8_t> memory;
  DWORD caps = 0;  // as GetSurfaceDesc reports them
  bool isPrimary = false;
  bool isBackBuffer = false;
  bool fullScreen = false;  // made in an exclusive full-screen mode
  bool videoMemory = false;
  bool lost = false;
  bool locked = false;
  bool lockWrites = false;  // the current lock may write
  bool flipped = false;     // primary: front and back memory are swapped
  bool hasColorKey = false;
  DWORD colorKey = 0;
  IDirectDrawClipper* clipper = nullptr;     // one reference held
  IDirectDrawSurface7* attached = nullptr;   // primary: its back buffer, one reference held
  IDirectDrawSurface7* attachedTo = nullptr; // back buffer: its primary (not held)
  Mode createdMode;
  Format createdFormat;
  GpuLink* gpu = nullptr;                // owned
  uint64_t writeCount = 0;               // raised by every write of the processor
  IDirectDrawPalette* palette = nullptr; // P8: one reference held

  // Before the memory is read or written by the processor (a pull from the
  // device writes it).
  void Pull() {
    BeforeChange();
    if (gpu) gpu->PullToMemory();
  }
  void PullArea(int x, int y, int w, int h) {
    BeforeChange();
    if (gpu) gpu->PullAreaToMemory(x, y, w, h);
  }
  // Before anything changes the memory or the surface goes: a present owed
  // from this memory is taken first (defined with the display state).
  void BeforeChange();
  void Written() {
    ++writeCount;
    if (gpu) gpu->MemoryWritten();
  }

  int BytesPerPixel() const { return format.bits / 8; }
  uint8_t* Row(int y) { return memory.data() + static_cast<size_t>(y) * pitch; }
  uint32_t Read(int x, int y) const;
  void Write(int x, int y, uint32_t v) {
    uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel();
    switch (BytesPerPixel()) {
      case 1: *p = static_cast<uint8_t>(v); break;
      case 2: {
        uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
        break;
      }
      case 3:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
      default: std::memcpy(p, &v, 4); break;
    }
  }
};

// Where a present takes its picture: the whole surface (full screen), or the
// window's client area of the desktop, width x height from origin.
struct FrontArea {
  bool whole = true;
  int width = 0;
  int height = 0;
  POINT origin{0, 0};
  bool operator==(const FrontArea& o) const {
    return whole == o.whole && width == o.width && height == o.height && origin.x == o.origin.x &&
           origin.y == o.origin.y;
  }
};

struct DisplayState {
  std::recursive_mutex mutex;
  Config config;
  bool configReady = false;
  std::set<IDirectDrawSurface7*> surfaces;
  size_t videoUsed = 0;
  IDirectDraw* exclusiveOwner = nullptr;
  bool modeSet = false;
  Mode mode;
  Format format;
  HWND cooperativeWindow = nullptr;
  IDirectDrawSurface7* primary = nullptr;  // the live primary (not held)
  std::thread::id presenter;               // the thread that made the DirectDraw object
  // The calling thread presents from now on, and shows the changes of other
  // threads as it sleeps.
  void BecomePresenter();
  bool pending = false;
  Frame lastPresented;
  uint64_t presentCount = 0;
  // The part of the primary (in its own coordinates) written since the last
  // present; all of it after a flip, a lock, a restore or a new primary.
  bool changedAll = true;
  RECT changed{0, 0, 0, 0};

  Config& GetConfigLocked();
  Mode Desktop();
  std::vector<Mode> Modes();  // the configured sizes and the desktop's
  Mode Current();
  Format CurrentFmt();
  void LoseVideoSurfaces();
  // Sets (or with set false leaves) the full-screen mode; a change of size or
  // format loses the video-memory surfaces.
  void ChangeMode(bool set, Mode newMode, Format newFormat);
  // The primary changed in `area` (all of it when null): shown now on the
  // presenting thread, else pending.
  void PrimaryChanged(const RECT* area = nullptr);
  void NoteChange(const RECT* area);
  void Present();
  HWND PresentWindow();
  Frame CaptureFrontLocked();
  // The same into an existing frame, reusing its memory.
  void CaptureFrontInto(Frame& frame);
  FrontArea CurrentFrontArea();
  // A present only notes where its picture lies and which part of it changed
  // (owedAll, owedRect in the surface's coordinates, gathered over the
  // presents since); that part is taken into the last presented frame when
  // the frame is shown in a window, when it is asked for, or before the memory
  // it lies in changes or goes. Without anybody to see it (headless) a fast
  // run presents far more frames than anybody reads, and a frame of which a
  // little changed costs that little.
  SurfaceData* owedSource = nullptr;
  FrontArea owedArea;
  bool owedAll = true;
  RECT owedRect{0, 0, 0, 0};
  FrontArea takenArea;  // where the last presented frame was taken whole
  // Takes what is owed into the last presented frame; the part of the frame
  // that was taken goes to `taken` (frame coordinates) when it is not null.
  void TakeOwedPicture(RECT* taken = nullptr);
  // Set while the presenting thread writes the primary, whose change it
  // presents at once: the picture owed from its memory stays owed (the change
  // adds to it) instead of being taken before the write.
  bool presentingWrite = false;
  bool IsPresentingWrite(const SurfaceData* d) const {
    return primary != nullptr && primary->mData == d && std::this_thread::get_id() == presenter;
  }
  void Register(IDirectDrawSurface7* surface);
  void Unregister(IDirectDrawSurface7* surface);
};

DisplayState& State();
void AddMode(std::vector<Mode>& modes, int w, int h);
uint32_t ExpandChannel(uint32_t value, uint32_t mask);
uint32_t ToXrgb(const Format& f, uint32_t v);
Frame CaptureData(const SurfaceData& d);
void CaptureDataInto(const SurfaceData& d, Frame& frame);
void CaptureAreaInto(const SurfaceData& d, const FrontArea& area, Frame& frame);
// count pixels of row y from x as 0x00RRGGBB.
void ConvertRow(const SurfaceData& d, int x, int y, int count, uint32_t* out);

// The adapter behind the Direct3D stand-in: the OpenGL renderer's name, the
// file of its driver and an identifier made from both. Empty names when no
// OpenGL renderer can be started.
struct AdapterIdentity {
  std::string description;
  std::string driver;
  GUID guid{};
};
AdapterIdentity GetAdapterIdentity();

// Reaches the data behind a surface pointer.
struct SurfaceAccess {
  static SurfaceData* Data(IDirectDrawSurface7* s);
};

}  // namespace ddraw
