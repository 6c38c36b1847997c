// The DirectDraw objects over the virtual display: cooperative levels, modes,
// surfaces, locks, blits, flips, clippers and lost surfaces.
#include "platform/DDraw.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Clock.h"
#include "platform/D3D.h"
#include "platform/DDrawState.h"
#include "platform/Modules.h"
#include "platform/Present.h"

// Interface identifiers that DirectDrawCreateEx and IDirectDraw::QueryInterface compare against;
// IDirectDraw::QueryInterface also accepts IID_IDirect3D7.
const GUID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const GUID IID_IDirectDrawSurface7 = {0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

namespace {
// CreateSurface returns DDERR_TOOBIGSIZE when a non-primary surface's width or height is over
// this.
constexpr int kMaxSurfaceSide = 16384;  // widest and highest surface

// The DirectDraw module the application loads by name.
struct DDrawModule {
  // Built during static initialization only to register the two entry points under the module
  // name, so the application's lookup by name finds them.
  DDrawModule() {
    platform::RegisterBuiltinModule("ddraw.dll", {platform::Export("DirectDrawCreate", &DirectDrawCreate),
                                                  platform::Export("DirectDrawCreateEx", &DirectDrawCreateEx)});
  }
} gDDrawModule;
}  // namespace

namespace ddraw {

// Skips sizes that are not positive and sizes already listed, and keeps the order of insertion;
// EnumDisplaySettingsA numbers modes by this order. Adding 640x480 twice leaves one entry.
void AddMode(std::vector<Mode>& modes, int w, int h) {
  Mode m{w, h};
  if (w > 0 && h > 0 && std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
}

namespace {

// Builds a fresh configuration from KITE_REFRESH_RATE and SDL's desktop mode and mode list, or
// from a fixed list of sizes when headless or when SDL cannot report a desktop mode.
Config DefaultConfig() {
  Config config;
  const char* rate = std::getenv("KITE_REFRESH_RATE");
  config.monitorFrequency = 60;
  if (rate && *rate) {
    char* end = nullptr;
    // Accepted only when the whole string is a decimal number from 0 to 1000: "75" gives 75, while
    // "75hz" or "2000" keeps 60. A value of 0 makes GetMonitorFrequency return DDERR_UNSUPPORTED.
    long v = std::strtol(rate, &end, 10);
    if (end && *end == '\0' && v >= 0 && v <= 1000) config.monitorFrequency = static_cast<int>(v);
  }
  bool fromSdl = false;
  if (!platform::IsHeadless()) {
    // Starts SDL's video subsystem here when nothing has started it yet.
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      SDL_DisplayMode desktop;
      if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        fromSdl = true;
        // Any 4-byte format is a 32-bit desktop (SDL calls XRGB8888 24 bits).
        if (SDL_BYTESPERPIXEL(desktop.format) == 2)
          config.desktopFormat = SDL_BITSPERPIXEL(desktop.format) == 15 ? Format::Rgb555() : Format::Rgb565();
        else if (SDL_BYTESPERPIXEL(desktop.format) == 3)
          config.desktopFormat = Format::Rgb888();
        else
          config.desktopFormat = Format::Xrgb8888();
        // SDL's rate is used only when the variable is unset or empty; a variable that is set but
        // fails to parse still keeps 60 and not SDL's rate.
        if (!rate || !*rate) config.monitorFrequency = desktop.refresh_rate;
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
          SDL_DisplayMode m;
          if (SDL_GetDisplayMode(0, i, &m) == 0) AddMode(config.modes, m.w, m.h);
        }
      }
    }
  }
  // Reached when headless, when SDL video fails to start, or when the desktop mode query fails.
  if (!fromSdl) {
    // The usual sizes of a display; every full-screen size the game asks for
    // is among them.
    const Mode common[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 800}, {1280, 1024}, {1920, 1080}};
    for (const Mode& m : common) AddMode(config.modes, m.width, m.height);
  }
  return config;
}

}  // namespace

DisplayState& State() {
  // Allocated once and never deleted, so the state and its mutex outlive static destructors.
  static DisplayState* state = new DisplayState();  // lives to the end of the process
  return *state;
}

// Builds the configuration lazily on first use; every caller in this file holds the display mutex
// first.
Config& DisplayState::GetConfigLocked() {
  if (!configReady) {
    config = DefaultConfig();
    configReady = true;
  }
  return config;
}

// The desktop size comes from the system metrics, not from the configuration.
Mode DisplayState::Desktop() { return Mode{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// A copy of the configured modes with the desktop size added when missing, so the desktop size is
// always a valid size for SetDisplayMode.
std::vector<Mode> DisplayState::Modes() {
  std::vector<Mode> modes = GetConfigLocked().modes;
  Mode desktop = Desktop();
  AddMode(modes, desktop.width, desktop.height);
  return modes;
}

// The mode set through SetDisplayMode, or the desktop size while none is set.
Mode DisplayState::Current() {
  if (modeSet) return mode;
  return Desktop();
}

Format DisplayState::CurrentFmt() {
  if (modeSet) return format;
  return GetConfigLocked().desktopFormat;
}

// Only surfaces in video memory are marked lost; system-memory surfaces keep their contents across
// mode changes.
void DisplayState::LoseVideoSurfaces() {
  for (IDirectDrawSurface7* s : surfaces)
    if (s->mData->videoMemory) s->mData->lost = true;
}

// Compares the effective mode and format before and after, so setting a mode equal to the
// desktop's size and format loses nothing, while setting or restoring any other mode loses every
// video-memory surface.
void DisplayState::ChangeMode(bool set, Mode newMode, Format newFormat) {
  Mode oldMode = Current();
  Format oldFormat = CurrentFmt();
  modeSet = set;
  mode = newMode;
  format = newFormat;
  if (!(Current() == oldMode) || !(CurrentFmt() == oldFormat)) LoseVideoSurfaces();
}

namespace {

// A rectangle with no width or no height; the {0,0,0,0} reset value counts as empty, so it adds
// nothing to a union.
bool EmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The bounding box of both, ignoring an empty side: {0,0,10,10} with {5,5,20,8} gives {0,0,20,10}.
RECT UnionRect(const RECT& a, const RECT& b) {
  if (EmptyRect(a)) return b;
  if (EmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

// A null area means the whole primary changed; otherwise the area grows the accumulated changed
// rectangle.
void DisplayState::NoteChange(const RECT* area) {
  if (area == nullptr)
    changedAll = true;
  else
    changed = UnionRect(changed, *area);
}

// Only the presenter thread shows the change at once; a change from another thread stays pending
// until PresentPending runs on the presenter thread through the sleep hook.
void DisplayState::PrimaryChanged(const RECT* area) {
  NoteChange(area);
  pending = true;
  if (std::this_thread::get_id() == presenter) Present();
}

// The latest thread to create a DirectDraw object becomes the presenter.
void DisplayState::BecomePresenter() {
  presenter = std::this_thread::get_id();
  // What other threads change on the primary (the cursor thread moving the
  // display's cursor) is shown as this thread next sleeps, which the main
  // loop does between its updates, so it is seen at once without a frame.
  platform::SetSleepHook(&PresentPending);
}

// Clears the change tracking, folds this change into the picture owed for the current primary and
// window area, then, unless headless, brings lastPresented up to date and shows it.
void DisplayState::Present() {
  pending = false;
  ++presentCount;
  const bool all = changedAll;
  const RECT area = changed;
  changedAll = false;
  changed = RECT{0, 0, 0, 0};
  // With no primary any owed picture is settled and the last frame is emptied.
  if (!primary) {
    TakeOwedPicture();
    lastPresented.width = lastPresented.height = 0;
    lastPresented.pixels.clear();
    return;
  }
  const FrontArea front = CurrentFrontArea();
  // An owed picture belongs to one surface and one area; when either differs, the earlier one is
  // settled first and the new one starts from this change alone.
  if (owedSource != primary->mData || !(owedArea == front)) {
    TakeOwedPicture();  // what an earlier primary or place of the window still owes
    owedSource = primary->mData;
    owedArea = front;
    owedAll = all;
    owedRect = area;
  } else {
    owedAll = owedAll || all;
    owedRect = UnionRect(owedRect, area);
  }
  // Headless nothing is shown: the picture is taken when needed.
  if (platform::IsHeadless()) return;
  RECT taken;
  // taken receives the part of the frame that was rewritten, which PresentFrame gets as the area
  // to update.
  TakeOwedPicture(&taken);
  HWND hwnd = PresentWindow();
  const Frame& frame = lastPresented;
  if (frame.width <= 0 || frame.height <= 0) return;
  // The 3-D mode's frames are shown through the OpenGL context its device draws with.
  const bool throughGL = (primary->mData->caps & DDSCAPS_3DDEVICE) != 0;
  if (!throughGL || !platform::PresentFrameThroughGL(hwnd, frame.pixels.data(), frame.width, frame.height,
                                                     frame.width * 4))
    platform::PresentFrame(hwnd, frame.pixels.data(), frame.width, frame.height, frame.width * 4, &taken);
}

// Brings lastPresented up to date with what owedSource owes. It converts the whole area when
// everything changed, when the area differs from the one last taken, or when the frame's size does
// not match; otherwise it converts only the rows of owedRect.
void DisplayState::TakeOwedPicture(RECT* taken) {
  if (taken != nullptr) *taken = RECT{0, 0, 0, 0};
  SurfaceData* d = owedSource;
  if (d == nullptr) return;
  owedSource = nullptr;
  const FrontArea& a = owedArea;
  // The frame is the whole surface for full screen, else the window's client size.
  const int fw = a.whole ? d->width : a.width, fh = a.whole ? d->height : a.height;
  if (owedAll || !(takenArea == a) || lastPresented.width != fw || lastPresented.height != fh ||
      lastPresented.pixels.size() != static_cast<size_t>(fw) * static_cast<size_t>(fh)) {
    CaptureAreaInto(*d, a, lastPresented);
    takenArea = a;
    if (taken != nullptr) *taken = RECT{0, 0, lastPresented.width, lastPresented.height};
    return;
  }
  // Only the part that changed, in the frame's coordinates; what lies off the
  // surface stays as the whole frame was taken (black).
  const POINT o = a.whole ? POINT{0, 0} : a.origin;
  const RECT r{std::max<LONG>(owedRect.left, std::max<LONG>(o.x, 0)),
               std::max<LONG>(owedRect.top, std::max<LONG>(o.y, 0)),
               std::min<LONG>(owedRect.right, std::min<LONG>(o.x + fw, d->width)),
               std::min<LONG>(owedRect.bottom, std::min<LONG>(o.y + fh, d->height))};
  if (EmptyRect(r)) return;
  // In that example, surface rows 50 to 79 land in frame rows 0 to 29, starting at frame column 0.
  for (LONG y = r.top; y < r.bottom; ++y)
    ConvertRow(*d, r.left, y, r.right - r.left,
               lastPresented.pixels.data() + static_cast<size_t>(y - o.y) * fw + (r.left - o.x));
  // Reported in frame coordinates: the example gives {0,0,50,30}.
  if (taken != nullptr) *taken = RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

// The clipper's window, when the primary has one with a window set, takes precedence over the
// cooperative-level window.
HWND DisplayState::PresentWindow() {
  if (primary && primary->mData->clipper) {
    HWND hwnd = nullptr;
    primary->mData->clipper->GetHWnd(&hwnd);
    if (hwnd) return hwnd;
  }
  return cooperativeWindow;
}

Frame DisplayState::CaptureFrontLocked() {
  Frame frame;
  CaptureFrontInto(frame);
  return frame;
}

// A windowed primary shows its window's client area at that area's screen position; no primary, a
// full-screen primary or a failed window query yields the area as default-constructed.
FrontArea DisplayState::CurrentFrontArea() {
  FrontArea area;
  if (!primary || primary->mData->fullScreen) return area;
  // A window shows its client area of the desktop.
  HWND hwnd = PresentWindow();
  RECT client{0, 0, 0, 0};
  POINT origin{0, 0};
  // When either window query fails, the default area is returned.
  if (!hwnd || !GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin)) return area;
  area.whole = false;
  area.width = std::max<LONG>(0, client.right - client.left);
  area.height = std::max<LONG>(0, client.bottom - client.top);
  area.origin = origin;
  return area;
}

void DisplayState::CaptureFrontInto(Frame& frame) {
  if (!primary) {
    frame.width = frame.height = 0;
    frame.pixels.clear();
    return;
  }
  CaptureAreaInto(*primary->mData, CurrentFrontArea(), frame);
}

// A whole area copies the entire surface; a window's area copies only the part of the desktop
// surface under its client rectangle.
void CaptureAreaInto(const SurfaceData& d, const FrontArea& area, Frame& frame) {
  if (area.whole) return CaptureDataInto(d, frame);
  frame.width = area.width;
  frame.height = area.height;
  const POINT origin = area.origin;
  // Clamped to the surface: with origin.x of -10 and a width of 100, x0 is 0 and x1 is 90, and the
  // first pixel is written at frame column 10.
  const int x0 = std::max<int>(0, origin.x), x1 = std::min<int>(d.width, origin.x + frame.width);
  const int y0 = std::max<int>(0, origin.y), y1 = std::min<int>(d.height, origin.y + frame.height);
  const size_t size = static_cast<size_t>(frame.width) * frame.height;
  // What the desktop does not cover stays black; a frame that lies wholly on
  // it is written over completely.
  if (x0 == origin.x && x1 == origin.x + frame.width && y0 == origin.y && y1 == origin.y + frame.height)
    frame.pixels.resize(size);
  else
    frame.pixels.assign(size, 0);
  // The x0 < x1 test skips every row when the area lies wholly left or right of the surface.
  for (int sy = y0; sy < y1 && x0 < x1; ++sy)
    ConvertRow(d, x0, sy, x1 - x0,
               frame.pixels.data() + static_cast<size_t>(sy - origin.y) * frame.width + (x0 - origin.x));
}

// Finds the mask's lowest set bit and the length of the contiguous run from there. Eight or more
// bits keep the top eight; fewer are repeated until eight are filled.
uint32_t ExpandChannel(uint32_t value, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  uint32_t c = (value & mask) >> shift;
  if (bits >= 8) return (c >> (bits - 8)) & 0xFF;
  // Replicate the high bits into the low ones: 5-bit 31 becomes 255.
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    int take = std::min(bits, 8 - filled);
    out = (out << take) | (c >> (bits - take));
    filled += take;
  }
  return out;
}

// Alpha is dropped; the result is 0x00RRGGBB.
uint32_t ToXrgb(const Format& f, uint32_t v) {
  return ExpandChannel(v, f.red) << 16 | ExpandChannel(v, f.green) << 8 | ExpandChannel(v, f.blue);
}

namespace {

// Every 16-bit value of one format as 0x00RRGGBB.
const std::vector<uint32_t>& Table16(const Format& f) {
  // One 65536-entry table per 16-bit format, found by linear search and kept for the life of the
  // process.
  static std::vector<std::pair<Format, std::vector<uint32_t>>> tables;  // under the display lock
  for (const auto& t : tables)
    if (t.first == f) return t.second;
  std::vector<uint32_t> table(65536);
  for (uint32_t v = 0; v < 65536; ++v) table[v] = ToXrgb(f, v);
  tables.emplace_back(f, std::move(table));
  return tables.back().second;
}

// A 5-6-5 or 5-5-5 pixel as 0x00RRGGBB, as ToXrgb widens it.
template <bool is565>
uint32_t Widen16(uint32_t v) {
  // The same widening ExpandChannel gives for these masks. The 5-6-5 value 0xF800 has r = 31, g =
  // 0 and b = 0, so it becomes 0xFF0000.
  const uint32_t r = v >> (is565 ? 11 : 10) & 31, g = v >> 5 & (is565 ? 63 : 31), b = v & 31;
  const uint32_t g8 = is565 ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
  return (r << 3 | r >> 2) << 16 | g8 << 8 | (b << 3 | b >> 2);
}

// A row of 16-bit pixels widened by `widen`, four pixels read and two written
// per access (on a little-endian host, where a word holds the row's pixels in
// order).
template <typename Widen>
void Convert16(const uint8_t* p, int count, uint32_t* out, Widen widen) {
  // Loads go through memcpy, so the row needs no alignment. On a big-endian host only the
  // byte-wise loop below runs, assembling each pixel low byte first.
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= count; i += 4) {
      uint64_t four;
      std::memcpy(&four, p + 2 * static_cast<size_t>(i), 8);
      // The pixel at the lowest address is the word's low 16 bits, and lo's low half is stored to
      // out[i].
      const uint64_t lo = widen(static_cast<uint32_t>(four & 0xFFFF)) |
                          static_cast<uint64_t>(widen(static_cast<uint32_t>(four >> 16 & 0xFFFF))) << 32;
      const uint64_t hi = widen(static_cast<uint32_t>(four >> 32 & 0xFFFF)) |
                          static_cast<uint64_t>(widen(static_cast<uint32_t>(four >> 48))) << 32;
      std::memcpy(out + i, &lo, 8);
      std::memcpy(out + i + 2, &hi, 8);
    }
  }
  for (; i < count; ++i) out[i] = widen(static_cast<uint32_t>(p[2 * i]) | static_cast<uint32_t>(p[2 * i + 1]) << 8);
}

// A 5-6-5 or 5-5-5 row widened eight pixels at a time with SSE2, the rest
// (and every pixel without SSE2) as Convert16 does.
template <bool is565>
void Widen16Row(const uint8_t* p, int count, uint32_t* out) {
  int i = 0;
#if defined(__SSE2__)
  // Processes eight pixels per 128-bit load, using the same shifts and bit replication as Widen16.
  const __m128i five = _mm_set1_epi16(31), green = _mm_set1_epi16(is565 ? 63 : 31);
  for (; i + 8 <= count; i += 8) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * static_cast<size_t>(i)));
    const __m128i r = _mm_and_si128(_mm_srli_epi16(px, is565 ? 11 : 10), five);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(px, 5), green);
    const __m128i b = _mm_and_si128(px, five);
    const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    const __m128i g8 = is565 ? _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4))
                             : _mm_or_si128(_mm_slli_epi16(g, 3), _mm_srli_epi16(g, 2));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    // Each 16-bit lane holds g8 << 8 | b8.
    const __m128i bg = _mm_or_si128(b8, _mm_slli_epi16(g8, 8));
    // Interleaving lanes of bg with r8 forms 32-bit words bg | r8 << 16, which is 0x00RRGGBB
    // because r8 is at most 255; the low unpack covers pixels 0 to 3 and the high unpack covers
    // pixels 4 to 7.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(bg, r8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(bg, r8));
  }
#endif
  // Finishes the fewer than eight remaining pixels, or the whole row without SSE2.
  Convert16(p + 2 * static_cast<size_t>(i), count - i, out + i, Widen16<is565>);
}

}  // namespace

// Nothing here checks bounds: callers keep y within the surface's height and x to x + count within
// its width, as CaptureAreaInto and TakeOwedPicture do by clipping.
void ConvertRow(const SurfaceData& d, int x, int y, int count, uint32_t* out) {
  const uint8_t* p = d.memory.data() + static_cast<size_t>(y) * d.pitch + static_cast<size_t>(x) * d.BytesPerPixel();
  const Format& f = d.format;
  // 5-6-5 and 5-5-5 use the direct widening; any other 16-bit layout is looked up in a per-format
  // table.
  if (f.bits == 16 && f == Format::Rgb565()) {
    Widen16Row<true>(p, count, out);
  } else if (f.bits == 16 && f == Format::Rgb555()) {
    Widen16Row<false>(p, count, out);
  } else if (f.bits == 16) {
    const uint32_t* table = Table16(f).data();
    Convert16(p, count, out, [table](uint32_t v) { return table[v]; });
  } else if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF) {
    // Four pixels at a time with SSE2, two a word without: the top byte of each cleared.
    int i = 0;
#if defined(__SSE2__)
    const __m128i channels = _mm_set1_epi32(0xFFFFFF);
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * static_cast<size_t>(i))),
                                     channels));
#endif
    for (; i + 2 <= count; i += 2) {
      uint64_t two;
      std::memcpy(&two, p + 4 * static_cast<size_t>(i), 8);
      two &= 0x00FFFFFF00FFFFFFull;
      std::memcpy(out + i, &two, 8);
    }
    for (; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, p + 4 * static_cast<size_t>(i), 4);
      out[i] = v & 0xFFFFFF;
    }
  } else {
    // Any other layout, including 24-bit, goes through Read and ToXrgb one pixel at a time; a
    // channel whose mask is zero comes out zero.
    for (int i = 0; i < count; ++i) out[i] = ToXrgb(d.format, d.Read(x + i, y));
  }
}

// Resizing keeps the frame's existing buffer when its size already matches.
void CaptureDataInto(const SurfaceData& d, Frame& frame) {
  frame.width = d.width;
  frame.height = d.height;
  frame.pixels.resize(static_cast<size_t>(d.width) * d.height);
  for (int y = 0; y < d.height; ++y) ConvertRow(d, 0, y, d.width, frame.pixels.data() + static_cast<size_t>(y) * d.width);
}

Frame CaptureData(const SurfaceData& d) {
  Frame frame;
  CaptureDataInto(d, frame);
  return frame;
}

// Two- and four-byte pixels are read in host byte order; three-byte pixels are assembled low byte
// first.
uint32_t SurfaceData::Read(int x, int y) const {
  const uint8_t* p = memory.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * BytesPerPixel();
  switch (BytesPerPixel()) {
    case 1: return *p;
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3: return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// ---------------------------------------------------------------- public helpers
Config& GetConfig() {
  // The reference remains usable after the lock is released, because the state is never destroyed.
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.GetConfigLocked();
}

// Re-reads the environment and SDL; the mode that is set and the existing surfaces stay as they
// are.
void ResetConfig() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.config = DefaultConfig();
  s.configReady = true;
}

void LoseAllSurfaces() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.LoseVideoSurfaces();
}

Mode CurrentMode() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.Current();
}

Format CurrentFormat() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.CurrentFmt();
}

bool IsExclusive() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.exclusiveOwner != nullptr;
}

Frame CaptureFrontBuffer() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.CaptureFrontLocked();
}

// Settles any owed picture first, so headless callers see the primary's latest contents; returns a
// copy of the frame.
Frame LastPresentedFrame() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.TakeOwedPicture();
  return s.lastPresented;
}

// Avoids the copy: look runs while the display mutex is held, and because the mutex is recursive,
// look may call the other functions here.
void ReadLastPresentedFrame(const std::function<void(const Frame&)>& look) {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.TakeOwedPicture();
  look(s.lastPresented);
}

uint64_t PresentCount() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.presentCount;
}

// Installed as the sleep hook by BecomePresenter; it presents only on the presenter thread and
// only when a change is pending.
void PresentPending() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.pending && std::this_thread::get_id() == s.presenter) s.Present();
}

bool IsPresentPending() {
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.pending;
}

Frame CaptureSurface(IDirectDrawSurface7* surface) {
  if (!surface) return Frame();
  DisplayState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  SurfaceData* d = SurfaceAccess::Data(surface);
  d->Pull();
  return CaptureData(*d);
}

}  // namespace ddraw

using ddraw::DisplayState;
using ddraw::State;
using ddraw::SurfaceData;
using Guard = std::lock_guard<std::recursive_mutex>;

// ---------------------------------------------------------------- entry points
HRESULT DirectDrawCreate(GUID* /*device*/, IDirectDraw** out, IUnknown* /*outer*/) {
  // Both entry points build the configuration if needed and make the calling thread the presenter;
  // this one returns the IDirectDraw7 object through an IDirectDraw pointer.
  if (!out) return DDERR_INVALIDPARAMS;
  DisplayState& s = State();
  Guard lock(s.mutex);
  s.GetConfigLocked();
  s.BecomePresenter();
  *out = new IDirectDraw7();
  return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* /*device*/, void** out, REFIID iid, IUnknown* /*outer*/) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // Only IID_IDirectDraw7 is accepted, and *out is cleared first, so a failure leaves it null.
  if (iid != IID_IDirectDraw7) return DDERR_INVALIDPARAMS;
  DisplayState& s = State();
  Guard lock(s.mutex);
  s.GetConfigLocked();
  s.BecomePresenter();
  *out = new IDirectDraw7();
  return DD_OK;
}

BOOL EnumDisplaySettingsA(LPCSTR /*device*/, DWORD modeNumber, DEVMODEA* mode) {
  if (!mode) return FALSE;
  DisplayState& s = State();
  Guard lock(s.mutex);
  ddraw::Config& c = s.GetConfigLocked();
  ddraw::Mode m;
  int bits = 0;
  // The current settings report the active mode and format; the registry settings report the
  // desktop size and desktop format.
  if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
    m = modeNumber == ENUM_CURRENT_SETTINGS ? s.Current() : s.Desktop();
    bits = modeNumber == ENUM_CURRENT_SETTINGS ? s.CurrentFmt().bits : c.desktopFormat.bits;
  } else {
    std::vector<ddraw::Mode> modes = s.Modes();
    // Each mode is listed twice, even numbers at 16 bits and odd numbers at 32. Number 3 is the
    // second mode at 32 bits; with two modes, number 4 gives FALSE and ends the enumeration.
    size_t index = modeNumber / 2;
    if (index >= modes.size()) return FALSE;
    m = modes[index];
    bits = (modeNumber % 2) ? 32 : 16;
  }
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmBitsPerPel = static_cast<DWORD>(bits);
  mode->dmPelsWidth = static_cast<DWORD>(m.width);
  mode->dmPelsHeight = static_cast<DWORD>(m.height);
  // A negative configured frequency is reported as 0.
  mode->dmDisplayFrequency = static_cast<DWORD>(std::max(0, c.monitorFrequency));
  return TRUE;
}

// ---------------------------------------------------------------- IDirectDrawClipper
HRESULT IDirectDrawClipper::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

ULONG IDirectDrawClipper::AddRef() {
  Guard lock(State().mutex);
  return ++mRefs;
}

ULONG IDirectDrawClipper::Release() {
  Guard lock(State().mutex);
  ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT IDirectDrawClipper::SetHWnd(DWORD /*flags*/, HWND hwnd) {
  Guard lock(State().mutex);
  mHwnd = hwnd;
  return DD_OK;
}

HRESULT IDirectDrawClipper::GetHWnd(HWND* hwnd) {
  if (!hwnd) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *hwnd = mHwnd;
  return DD_OK;
}

// ---------------------------------------------------------------- IDirectDraw
IDirectDraw::~IDirectDraw() = default;

// Requests for IDirectDraw and IDirectDraw7 return this object with a reference added; IDirect3D7
// gets a new object.
HRESULT IDirectDraw::QueryInterface(REFIID iid, void** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (iid == IID_IDirectDraw) {
    AddRef();
    *out = this;
    return DD_OK;
  }
  if (iid == IID_IDirectDraw7) {
    AddRef();
    *out = static_cast<IDirectDraw7*>(this);
    return DD_OK;
  }
  if (iid == IID_IDirect3D7) {
    *out = new IDirect3D7();
    return DD_OK;
  }
  return E_NOINTERFACE;
}

ULONG IDirectDraw::AddRef() {
  Guard lock(State().mutex);
  return ++mRefs;
}

// On the last release, an object holding exclusive mode gives it up and, if it set a display mode,
// restores the desktop mode; ChangeMode may then lose video-memory surfaces.
ULONG IDirectDraw::Release() {
  DisplayState& s = State();
  Guard lock(s.mutex);
  ULONG left = --mRefs;
  if (left == 0) {
    // The object's exclusive mode and display mode end with it.
    if (s.exclusiveOwner == this) {
      s.exclusiveOwner = nullptr;
      if (mModeSet) s.ChangeMode(false, {}, {});
    }
    delete this;
  }
  return left;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  DisplayState& s = State();
  Guard lock(s.mutex);
  bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  bool normal = (flags & DDSCL_NORMAL) != 0;
  // Valid flag sets are EXCLUSIVE with FULLSCREEN, or NORMAL alone, with other flags ignored:
  // FULLSCREEN alone, or NORMAL together with EXCLUSIVE and FULLSCREEN, is rejected.
  if (exclusive != fullScreen || (exclusive && normal) || (!exclusive && !normal)) return DDERR_INVALIDPARAMS;
  if (exclusive) {
    if (!hwnd) return DDERR_INVALIDPARAMS;
    // A configured fault is returned before ownership is taken.
    if (HRESULT fault = s.GetConfigLocked().faults.fullScreenCooperativeLevel; fault != DD_OK) return fault;
    if (s.exclusiveOwner && s.exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
    s.exclusiveOwner = this;
    mExclusive = true;
  } else {
    // Leaving exclusive mode also restores the desktop mode if this object set one.
    if (s.exclusiveOwner == this) {
      s.exclusiveOwner = nullptr;
      if (mModeSet) {
        mModeSet = false;
        s.ChangeMode(false, {}, {});
      }
    }
    mExclusive = false;
  }
  mCooperativeWindow = hwnd;
  mCooperativeFlags = flags;
  // The latest caller's window becomes the fallback present window, for normal as well as
  // exclusive levels.
  s.cooperativeWindow = hwnd;
  return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  DisplayState& s = State();
  Guard lock(s.mutex);
  // Only the object that owns exclusive mode may change the mode.
  if (!mExclusive || s.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
  ddraw::Config& c = s.GetConfigLocked();
  if (c.faults.setDisplayMode != DD_OK) return c.faults.setDisplayMode;
  if (bitsPerPixel != 16 && bitsPerPixel != 32) return DDERR_INVALIDMODE;
  ddraw::Mode m{static_cast<int>(width), static_cast<int>(height)};
  std::vector<ddraw::Mode> modes = s.Modes();
  // The size must be listed by Modes, which always includes the desktop size.
  if (std::find(modes.begin(), modes.end(), m) == modes.end()) return DDERR_INVALIDMODE;
  // 16 bits uses the configured full-screen 16-bit format; 32 bits is always XRGB8888.
  s.ChangeMode(true, m, bitsPerPixel == 16 ? c.fullScreen16 : ddraw::Format::Xrgb8888());
  mModeSet = true;
  return DD_OK;
}

HRESULT IDirectDraw::RestoreDisplayMode() {
  DisplayState& s = State();
  Guard lock(s.mutex);
  if (mModeSet) {
    mModeSet = false;
    s.ChangeMode(false, {}, {});
  }
  return DD_OK;
}

HRESULT IDirectDraw::CreateClipper(DWORD /*flags*/, IDirectDrawClipper** out, IUnknown* /*outer*/) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = new IDirectDrawClipper();
  return DD_OK;
}

HRESULT IDirectDraw::FlipToGDISurface() {
  DisplayState& s = State();
  Guard lock(s.mutex);
  if (!mExclusive) return DDERR_NOEXCLUSIVEMODE;
  // Acts only after a flip has left the front buffer holding swapped memory; swapping back returns
  // the front to the memory it started with.
  if (s.primary && s.primary->mData->attached && s.primary->mData->flipped) {
    SurfaceData* front = s.primary->mData;
    SurfaceData* back = front->attached->mData;
    // BeforeChange runs on both surfaces before their memory is exchanged.
    front->BeforeChange();
    back->BeforeChange();
    std::swap(front->memory, back->memory);
    front->flipped = false;
    s.PrimaryChanged();
  }
  return DD_OK;
}

HRESULT IDirectDraw::GetMonitorFrequency(DWORD* hz) {
  if (!hz) return DDERR_INVALIDPARAMS;
  DisplayState& s = State();
  Guard lock(s.mutex);
  int rate = s.GetConfigLocked().monitorFrequency;
  // A configured frequency of 0 or less is reported as unsupported.
  if (rate <= 0) return DDERR_UNSUPPORTED;
  *hz = static_cast<DWORD>(rate);
  return DD_OK;
}

// ---------------------------------------------------------------- IDirectDraw7
HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* /*outer*/) {
  // dwSize must equal the size of the whole structure.
  if (!desc || !out || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  DisplayState& s = State();
  Guard lock(s.mutex);
  ddraw::Config& c = s.GetConfigLocked();
  // Fails until SetCooperativeLevel has succeeded on this object.
  if (mCooperativeFlags == 0) return DDERR_NOCOOPERATIVELEVELSET;
  if (c.faults.createSurface) {
    HRESULT hr = c.faults.createSurface(*desc);
    if (hr != DD_OK) return hr;
  }
  DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
  if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;

  // Pitch is the row rounded up to 4 bytes plus the configured padding rounded down to a multiple
  // of 4, with negative padding counted as 0. A 3-pixel 16-bit row is 6 bytes, rounded to 8;
  // padding 6 adds 4, giving 12. Memory starts zeroed.
  auto makeData = [&](int w, int h, const ddraw::Format& f) {
    auto* d = new SurfaceData();
    d->width = w;
    d->height = h;
    d->format = f;
    int rowBytes = w * d->BytesPerPixel();
    d->pitch = ((rowBytes + 3) & ~3) + std::max(0, c.pitchPadding & ~3);
    d->memory.assign(static_cast<size_t>(d->pitch) * h, 0);
    return d;
  };
  // Compares s.videoUsed plus the request against the configured video memory.
  auto fitsVideo = [&](size_t bytes) { return s.videoUsed + bytes <= c.videoMemory; };

  // The primary takes the current mode's size and format and is always placed in video memory; a
  // flip chain requires exclusive mode, the complex cap and exactly one back buffer.
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (s.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (caps & DDSCAPS_SYSTEMMEMORY) return DDERR_INVALIDCAPS;
    bool flip = (caps & DDSCAPS_FLIP) != 0;
    bool fullScreen = mExclusive && s.exclusiveOwner == this;
    if (flip) {
      if (!fullScreen) return DDERR_NOEXCLUSIVEMODE;
      if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount < 1)
        return DDERR_INVALIDCAPS;
      if (desc->dwBackBufferCount > 1) return DDERR_UNSUPPORTED;
    }
    ddraw::Mode m = s.Current();
    ddraw::Format f = s.CurrentFmt();
    SurfaceData* front = makeData(m.width, m.height, f);
    // With a flip chain the budget must hold the front and back buffers together.
    size_t need = front->memory.size() * (flip ? 2 : 1);
    if (!fitsVideo(need)) {
      delete front;
      return DDERR_OUTOFVIDEOMEMORY;
    }
    // Any back-buffer cap the caller passed is removed, and the front-buffer cap is added only for
    // a flip chain.
    front->caps = (caps & ~DDSCAPS_BACKBUFFER) | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM |
                  (flip ? DDSCAPS_FRONTBUFFER : 0);
    front->isPrimary = true;
    front->fullScreen = fullScreen;
    front->videoMemory = true;
    front->createdMode = m;
    front->createdFormat = f;
    auto* surface = new IDirectDrawSurface7();
    surface->mData = front;
    s.Register(surface);
    s.primary = surface;
    // The whole new primary counts as changed, so the next Present converts the entire surface.
    s.NoteChange(nullptr);
    if (flip) {
      SurfaceData* back = makeData(m.width, m.height, f);
      back->caps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY |
                   DDSCAPS_LOCALVIDMEM;
      back->isBackBuffer = true;
      back->fullScreen = true;
      back->videoMemory = true;
      back->createdMode = m;
      back->createdFormat = f;
      auto* backSurface = new IDirectDrawSurface7();
      backSurface->mData = back;
      s.Register(backSurface);
      front->attached = backSurface;  // the primary holds the back buffer's first reference
    }
    *out = surface;
    return DD_OK;
  }

  // Other surfaces need both sizes given and neither may be zero.
  if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->dwWidth == 0 ||
      desc->dwHeight == 0)
    return DDERR_INVALIDPARAMS;
  if (desc->dwWidth > static_cast<DWORD>(kMaxSurfaceSide) || desc->dwHeight > static_cast<DWORD>(kMaxSurfaceSide))
    return DDERR_TOOBIGSIZE;
  // Without a pixel format, the surface takes the current display format.
  ddraw::Format f = s.CurrentFmt();
  if (desc->dwFlags & DDSD_PIXELFORMAT) {
    const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    if (!(pf.dwFlags & DDPF_RGB)) return DDERR_INVALIDPIXELFORMAT;
    const bool indexed = (pf.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    // Eight-bit palette-indexed pixels are allowed only for textures.
    if (indexed && (pf.dwRGBBitCount != 8 || !(caps & DDSCAPS_TEXTURE))) return DDERR_INVALIDPIXELFORMAT;
    if (indexed) {
      f = ddraw::Format{8, 0, 0, 0, 0, true};
    } else if (pf.dwRGBBitCount != 16 && pf.dwRGBBitCount != 24 && pf.dwRGBBitCount != 32) {
      return DDERR_INVALIDPIXELFORMAT;
    } else {
      f.bits = static_cast<int>(pf.dwRGBBitCount);
      f.red = pf.dwRBitMask;
      f.green = pf.dwGBitMask;
      f.blue = pf.dwBBitMask;
      f.alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
    }
  }
  SurfaceData* d = makeData(static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), f);
  // Managed textures always go to system memory.
  bool managed = (desc->ddsCaps.dwCaps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0;
  bool video;
  // An explicit video-memory request fails when over the budget; an unplaced surface goes to video
  // memory only if it fits, else to system memory.
  if (caps & DDSCAPS_VIDEOMEMORY) {
    if (!fitsVideo(d->memory.size())) {
      delete d;
      return DDERR_OUTOFVIDEOMEMORY;
    }
    video = true;
  } else if (caps & DDSCAPS_SYSTEMMEMORY || managed) {
    video = false;
  } else {
    video = fitsVideo(d->memory.size());
  }
  d->videoMemory = video;
  d->caps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) |
            (video ? (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM) : DDSCAPS_SYSTEMMEMORY);
  // Records the display mode and format in effect at creation, not the surface's own pixel format.
  d->createdMode = s.Current();
  d->createdFormat = s.CurrentFmt();
  // Only the low value of the source color key is kept.
  if (desc->dwFlags & DDSD_CKSRCBLT) {
    d->hasColorKey = true;
    d->colorKey = desc->ddckCKSrcBlt.dwColorSpaceLowValue;
  }
  auto* surface = new IDirectDrawSurface7();
  surface->mData = d;
  s.Register(surface);
  *out = surface;
  return DD_OK;
}

HRESULT IDirectDraw7::GetAvailableVidMem(DDSCAPS2* /*caps*/, DWORD* total, DWORD* free) {
  DisplayState& s = State();
  Guard lock(s.mutex);
  DWORD all = s.GetConfigLocked().videoMemory;
  if (total) *total = all;
  // Free memory is clamped to 0 when usage meets or exceeds the budget.
  if (free) *free = s.videoUsed >= all ? 0 : static_cast<DWORD>(all - s.videoUsed);
  return DD_OK;
}

HRESULT IDirectDraw7::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* id, DWORD /*flags*/) {
  if (!id) return DDERR_INVALIDPARAMS;
  DisplayState& s = State();
  Guard lock(s.mutex);
  ddraw::Config& c = s.GetConfigLocked();
  std::memset(id, 0, sizeof(*id));
  // With no adapter strings configured, the adapter identity is reported; otherwise the configured
  // strings with a fixed identifier. snprintf truncates each string to its field.
  if (c.adapterDescription.empty() && c.adapterDriver.empty()) {
    ddraw::AdapterIdentity adapter = ddraw::GetAdapterIdentity();
    std::snprintf(id->szDriver, sizeof(id->szDriver), "%s", adapter.driver.c_str());
    std::snprintf(id->szDescription, sizeof(id->szDescription), "%s", adapter.description.c_str());
    id->guidDeviceIdentifier = adapter.guid;
    return DD_OK;
  }
  std::snprintf(id->szDriver, sizeof(id->szDriver), "%s", c.adapterDriver.c_str());
  std::snprintf(id->szDescription, sizeof(id->szDescription), "%s", c.adapterDescription.c_str());
  id->guidDeviceIdentifier = {0x4B495445, 0x0001, 0x0001, {'v', 'i', 'r', 't', 'u', 'a', 'l', 0}};
  return DD_OK;
}

HRESULT IDirectDraw7::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out,
                                    IUnknown* /*outer*/) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // Only 8-bit palettes with initial entries are accepted.
  if (!(flags & DDPCAPS_8BIT) || !entries) return DDERR_INVALIDPARAMS;
  auto* palette = new IDirectDrawPalette();
  palette->mCaps = flags;
  // Copies the whole entry array, so the caller's array must be at least that large.
  std::memcpy(palette->mEntries, entries, sizeof(palette->mEntries));
  *out = palette;
  return DD_OK;
}

// ---------------------------------------------------------------- IDirectDrawPalette
ULONG IDirectDrawPalette::AddRef() {
  Guard lock(State().mutex);
  return ++mRefs;
}

ULONG IDirectDrawPalette::Release() {
  Guard lock(State().mutex);
  ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT IDirectDrawPalette::GetEntries(DWORD /*flags*/, DWORD start, DWORD count, PALETTEENTRY* entries) {
  // start may be at most 256 and count at most 256 - start, a form that cannot overflow: start 250
  // allows count 6 but rejects 7.
  if (!entries || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  std::memcpy(entries, mEntries + start, count * sizeof(PALETTEENTRY));
  return DD_OK;
}

HRESULT IDirectDrawPalette::SetEntries(DWORD /*flags*/, DWORD start, DWORD count, const PALETTEENTRY* entries) {
  if (!entries || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  std::memcpy(mEntries + start, entries, count * sizeof(PALETTEENTRY));
  // The version rises with every change, so a holder of converted colors can compare Version() to
  // learn when to convert again.
  ++mVersion;
  return DD_OK;
}

// Alpha comes from peFlags only for palettes created with DDPCAPS_ALPHA; otherwise every entry is
// opaque (255).
void IDirectDrawPalette::ToArgb(uint32_t out[256]) {
  Guard lock(State().mutex);
  const bool alpha = (mCaps & DDPCAPS_ALPHA) != 0;
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = mEntries[i];
    out[i] = static_cast<uint32_t>(alpha ? e.peFlags : 255) << 24 | static_cast<uint32_t>(e.peRed) << 16 |
             static_cast<uint32_t>(e.peGreen) << 8 | e.peBlue;
  }
}

uint64_t IDirectDrawPalette::Version() {
  Guard lock(State().mutex);
  return mVersion;
}
