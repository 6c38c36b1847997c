// IDirectDrawSurface7 of the stand-in: locks, blits, flips, colour keys,
// clippers and lost surfaces.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/DDraw.h"
#include "platform/DDrawState.h"

using ddraw::DisplayState;
using ddraw::State;
using ddraw::SurfaceData;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace ddraw {

// The one place outside the surface that reads its private data pointer.
SurfaceData* SurfaceAccess::Data(IDirectDrawSurface7* s) { return s->mData; }

// A present may owe a picture still to be read from this memory. It is copied into the last
// presented frame before the memory changes. The exception is the presenting thread writing the
// live primary, whose present adds the change to what is already owed.
void SurfaceData::BeforeChange() {
  DisplayState& s = State();
  Guard lock(s.mutex);
  if (s.owedSource == this && !s.presentingWrite) s.TakeOwedPicture();
}

// The owed picture is taken while the memory still exists, before the members are destroyed; the
// palette reference held by the surface is given back here.
SurfaceData::~SurfaceData() {
  BeforeChange();
  delete gpu;
  if (palette) palette->Release();
}

// videoUsed sums the bytes of video-memory surfaces; Unregister subtracts the same size, clamped
// so the sum cannot wrap below zero.
void DisplayState::Register(IDirectDrawSurface7* surface) {
  surfaces.insert(surface);
  if (surface->mData->videoMemory) videoUsed += surface->mData->memory.size();
}

void DisplayState::Unregister(IDirectDrawSurface7* surface) {
  surfaces.erase(surface);
  if (surface->mData->videoMemory) videoUsed -= std::min(videoUsed, surface->mData->memory.size());
  // Losing the live primary also drops its pending present.
  if (primary == surface) {
    primary = nullptr;
    pending = false;
  }
}

}  // namespace ddraw

namespace {

// A rectangle whose left equals its right, or whose top equals its bottom, is empty and counts as
// invalid.
bool ValidRect(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

// Right and bottom are exclusive, so a right equal to the width still lies inside.
bool Inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Rectangles that do not overlap give an empty or inverted result, which callers reject with
// ValidRect.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r;
}

// The area a clipper lets a blit write: the client area of its window on the
// desktop for a windowed primary, the whole surface otherwise.
RECT ClipArea(const SurfaceData& d) {
  RECT bounds{0, 0, d.width, d.height};
  HWND hwnd = nullptr;
  if (d.clipper) d.clipper->GetHWnd(&hwnd);
  // A surface with no clipper window, one that is not the primary, or a full-screen primary is
  // clipped only to its own bounds.
  if (!hwnd || !d.isPrimary || d.fullScreen) return bounds;
  RECT client{0, 0, 0, 0};
  POINT origin{0, 0};
  if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin)) return bounds;
  // A 640 x 480 client area at desktop origin (100,50) gives (100,50)-(740,530), which is then cut
  // to the surface.
  RECT onScreen{origin.x, origin.y, origin.x + (client.right - client.left), origin.y + (client.bottom - client.top)};
  return Intersect(onScreen, bounds);
}

// What a blit copies: the destination rectangle D takes the source rectangle
// S (stretched when their sizes differ, each destination pixel taking the
// source pixel its offset scales to), written only inside `area`; with
// `keyed` a source pixel of the key value leaves the destination as it was.
struct BltRows {
  uint8_t* dest;
  int destPitch;
  const uint8_t* src;
  int srcPitch;
  // D and S are in their own surfaces' coordinates; area is the part of D to write and lies inside
  // the destination surface.
  RECT D, S, area;
  bool keyed;
  uint32_t key;
};

// The source row or column that destination offset i of n scales to.
inline int Scaled(int from, int i, int sourceSize, int destSize) {
  // The product is taken in 64 bits so large sizes cannot overflow, and it rounds down. Stretching
  // 100 source columns to 200, offset 7 gives 7*100/200 = 3, so source column from+3.
  return from + static_cast<int>(static_cast<int64_t>(i) * sourceSize / destSize);
}

// Pixels of one, two or four bytes, read and written as the surface's words.
template <typename Word>
void CopyBltRowsOf(const BltRows& b) {
  const int dw = b.D.right - b.D.left, dh = b.D.bottom - b.D.top;
  const int sw = b.S.right - b.S.left, sh = b.S.bottom - b.S.top;
  // n is the width of the written area, which can be narrower than D when a clipper cut it.
  const int n = b.area.right - b.area.left;
  const size_t rowBytes = static_cast<size_t>(n) * sizeof(Word);
  const bool sameWidth = dw == sw;
  // The source columns a stretched row reads, worked out once for every row.
  thread_local std::vector<int> columns;
  // The column table is needed only when each pixel is picked one by one: for stretched widths, or
  // keyed copies that skip pixels. Entry x belongs to destination column area.left + x. Being
  // thread_local, its storage is kept between blits and not shared across threads.
  if (!sameWidth || b.keyed) {
    columns.resize(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) columns[x] = Scaled(b.S.left, b.area.left + x - b.D.left, sw, dw);
  }
  // With equal widths this is S.left plus how far the clip moved the left edge, the first source
  // byte of a plain row copy.
  const int firstColumn = Scaled(b.S.left, b.area.left - b.D.left, sw, dw);
  const Word key = static_cast<Word>(b.key);
  // A key no word of this size can hold matches nothing.
  const bool keyFits = b.keyed && static_cast<uint32_t>(key) == b.key;
  // The last written row and the source row it came from. Doubling the height maps destination
  // offsets 0 and 1 both to source row 0, so the second row is copied from the first.
  const uint8_t* lastOut = nullptr;
  int lastSy = -1;
  for (int y = b.area.top; y < b.area.bottom; ++y) {
    const int sy = Scaled(b.S.top, y - b.D.top, sh, dh);
    uint8_t* outBytes = b.dest + static_cast<size_t>(y) * b.destPitch + static_cast<size_t>(b.area.left) * sizeof(Word);
    const uint8_t* rowBytesIn = b.src + static_cast<size_t>(sy) * b.srcPitch;
    // Keyed copies never reuse a row: the pixels they skip keep each destination row's own old
    // contents, which differ from row to row.
    if (!b.keyed && sy == lastSy) {
      // A row stretched from the same source row as the one above it is that row again.
      std::memcpy(outBytes, lastOut, rowBytes);
    } else if (!b.keyed && sameWidth) {
      std::memcpy(outBytes, rowBytesIn + static_cast<size_t>(firstColumn) * sizeof(Word), rowBytes);
    } else {
      auto* out = reinterpret_cast<Word*>(outBytes);
      const auto* in = reinterpret_cast<const Word*>(rowBytesIn);
      if (b.keyed) {
        for (int x = 0; x < n; ++x) {
          const Word p = in[columns[x]];
          if (!keyFits || p != key) out[x] = p;
        }
      } else {
        for (int x = 0; x < n; ++x) out[x] = in[columns[x]];
      }
    }
    lastOut = outBytes;
    lastSy = sy;
  }
}

// Three-byte pixels, one at a time.
void CopyBltRows24(const BltRows& b) {
  const int dw = b.D.right - b.D.left, dh = b.D.bottom - b.D.top;
  const int sw = b.S.right - b.S.left, sh = b.S.bottom - b.S.top;
  for (int y = b.area.top; y < b.area.bottom; ++y) {
    const int sy = Scaled(b.S.top, y - b.D.top, sh, dh);
    uint8_t* out = b.dest + static_cast<size_t>(y) * b.destPitch + static_cast<size_t>(b.area.left) * 3;
    const uint8_t* in = b.src + static_cast<size_t>(sy) * b.srcPitch;
    for (int x = b.area.left; x < b.area.right; ++x, out += 3) {
      const uint8_t* p = in + static_cast<size_t>(Scaled(b.S.left, x - b.D.left, sw, dw)) * 3;
      // The key is compared as a little-endian 24-bit value, with p[0] as the low byte.
      if (b.keyed && (p[0] | p[1] << 8u | static_cast<uint32_t>(p[2]) << 16) == b.key) continue;
      std::memcpy(out, p, 3);
    }
  }
}

// Sizes other than 1, 2 or 3 bytes are copied as 32-bit words.
void CopyBltRows(const BltRows& b, int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: CopyBltRowsOf<uint8_t>(b); break;
    case 2: CopyBltRowsOf<uint16_t>(b); break;
    case 3: CopyBltRows24(b); break;
    default: CopyBltRowsOf<uint32_t>(b); break;
  }
}

}  // namespace

// Deleting the data runs SurfaceData's destructor, which takes any owed picture and frees the
// device side.
IDirectDrawSurface7::~IDirectDrawSurface7() { delete mData; }

HRESULT IDirectDrawSurface7::QueryInterface(REFIID iid, void** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // Only IID_IDirectDrawSurface7 is answered; success adds a reference that the caller must
  // release.
  if (iid != IID_IDirectDrawSurface7) return E_NOINTERFACE;
  AddRef();
  *out = this;
  return DD_OK;
}

ULONG IDirectDrawSurface7::AddRef() {
  Guard lock(State().mutex);
  return ++mRefs;
}

ULONG IDirectDrawSurface7::Release() {
  DisplayState& s = State();
  Guard lock(s.mutex);
  ULONG left = --mRefs;
  if (left == 0) {
    // The surface leaves the display state before it is deleted, so the state's set and primary
    // pointer never hold a freed surface.
    s.Unregister(this);
    if (mData->clipper) mData->clipper->Release();
    IDirectDrawSurface7* back = mData->attached;
    if (back) back->mData->attachedTo = nullptr;
    delete this;
    // The held back-buffer reference is released only after this surface is gone; the recursive
    // mutex lets that nested Release lock again.
    if (back) back->Release();
  }
  return left;
}

// A surface is locked at most once at a time. The returned pointer is the rectangle's top-left
// pixel, with rows lPitch apart. Locking at (10,5) on a 16-bit surface with pitch 1280 gives
// memory + 5*1280 + 10*2.
HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE /*event*/) {
  if (!desc) return DDERR_INVALIDPARAMS;
  DisplayState& s = State();
  Guard lock(s.mutex);
  SurfaceData* d = mData;
  if (d->lost) return DDERR_SURFACELOST;
  if (d->locked) return DDERR_SURFACEBUSY;
  RECT area{0, 0, d->width, d->height};
  if (rect) {
    if (!ValidRect(*rect) || !Inside(*rect, d->width, d->height)) return DDERR_INVALIDRECT;
    area = *rect;
  }
  // Filling the description first also checks desc->dwSize, so a bad size fails before any pull or
  // lock state changes.
  HRESULT hr = GetSurfaceDesc(desc);
  if (hr != DD_OK) return hr;
  // A read-only lock of a part brings only that part up to date; a lock
  // that may write needs the whole picture, which goes back up afterwards.
  if (rect && (flags & DDLOCK_READONLY))
    d->PullArea(area.left, area.top, area.right - area.left, area.bottom - area.top);
  else
    d->Pull();
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = d->Row(area.top) + static_cast<size_t>(area.left) * d->BytesPerPixel();
  d->locked = true;
  // Recorded so Unlock knows whether to push the memory back and report a change of the primary.
  d->lockWrites = !(flags & DDLOCK_READONLY);
  return DD_OK;
}

// The rectangle is ignored; a lock that could write raises writeCount, informs the device side
// and, on the live primary, marks all of it changed.
HRESULT IDirectDrawSurface7::Unlock(RECT* /*rect*/) {
  DisplayState& s = State();
  Guard lock(s.mutex);
  SurfaceData* d = mData;
  if (!d->locked) return DDERR_NOTLOCKED;
  d->locked = false;
  if (d->lockWrites) d->Written();
  if (d->lockWrites && s.primary == this) s.PrimaryChanged();
  d->lockWrites = false;
  return DD_OK;
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  // The caller must set dwSize; every other field is cleared and refilled from the surface.
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  const SurfaceData* d = mData;
  std::memset(desc, 0, sizeof(*desc));
  desc->dwSize = sizeof(DDSURFACEDESC2);
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(d->width);
  desc->dwHeight = static_cast<DWORD>(d->height);
  desc->lPitch = d->pitch;
  desc->ddsCaps.dwCaps = d->caps;
  // Only a surface with a back buffer reports a count, and that count is one.
  if (d->attached) {
    desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc->dwBackBufferCount = 1;
  }
  if (d->hasColorKey) {
    desc->dwFlags |= DDSD_CKSRCBLT;
    desc->ddckCKSrcBlt.dwColorSpaceLowValue = d->colorKey;
    desc->ddckCKSrcBlt.dwColorSpaceHighValue = d->colorKey;
  }
  DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB | (d->format.alpha ? DDPF_ALPHAPIXELS : 0) | (d->format.indexed ? DDPF_PALETTEINDEXED8 : 0);
  pf.dwRGBBitCount = static_cast<DWORD>(d->format.bits);
  pf.dwRBitMask = d->format.red;
  pf.dwGBitMask = d->format.green;
  pf.dwBBitMask = d->format.blue;
  pf.dwRGBAlphaBitMask = d->format.alpha;
  return DD_OK;
}

// The effects argument is ignored. A configured fault on the live primary fails the blit before
// anything else is checked.
HRESULT IDirectDrawSurface7::Blt(RECT* destRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags,
                                 DDBLTFX* /*fx*/) {
  DisplayState& s = State();
  Guard lock(s.mutex);
  SurfaceData* d = mData;
  if (s.primary == this) {
    HRESULT fault = s.GetConfigLocked().faults.presentToPrimary;
    if (fault != DD_OK) return fault;
  }
  if (!src) return DDERR_INVALIDPARAMS;
  SurfaceData* sd = src->mData;
  if (d->lost || sd->lost) return DDERR_SURFACELOST;
  if (d->locked || sd->locked) return DDERR_SURFACEBUSY;
  // Formats must match exactly; no pixel conversion is done.
  if (!(d->format == sd->format)) return DDERR_INVALIDPIXELFORMAT;
  if ((flags & DDBLT_KEYSRC) && !sd->hasColorKey) return DDERR_NOCOLORKEY;

  RECT D = destRect ? *destRect : RECT{0, 0, d->width, d->height};
  RECT S = srcRect ? *srcRect : RECT{0, 0, sd->width, sd->height};
  // The source rectangle must lie inside the source surface. The destination must lie inside the
  // destination surface unless a clipper is set; then it is cut to the clip area instead.
  if (!ValidRect(D) || !ValidRect(S) || !Inside(S, sd->width, sd->height)) return DDERR_INVALIDRECT;
  RECT area = D;
  if (d->clipper) {
    area = Intersect(D, ClipArea(*d));
    if (!ValidRect(area)) return DD_OK;  // nothing visible
  } else if (!Inside(D, d->width, d->height)) {
    return DDERR_INVALIDRECT;
  }

  // Both memories must be current before the copy. presentingWrite is set only around the
  // destination pull, so its BeforeChange leaves the owed picture owed when the presenting thread
  // writes the live primary.
  sd->Pull();
  s.presentingWrite = s.IsPresentingWrite(d);
  d->Pull();
  s.presentingWrite = false;
  const bool keyed = (flags & DDBLT_KEYSRC) != 0;
  const uint32_t key = sd->colorKey;
  const int bpp = d->BytesPerPixel();

  // A blit within one surface reads from a copy of the source.
  std::vector<uint8_t> copy;
  const uint8_t* srcBase = sd->memory.data();
  // A blit within one surface reads from a snapshot, so overlapping rectangles never read pixels
  // this copy has already written.
  if (src == this) {
    copy = sd->memory;
    srcBase = copy.data();
  }
  // The base is row 0, because the copy addresses destination rows and columns with area's own
  // coordinates.
  CopyBltRows(BltRows{d->Row(0), d->pitch, srcBase, sd->pitch, D, S, area, keyed, key}, bpp);
  d->Written();
  // Only the written area is reported, not the whole primary.
  if (s.primary == this) s.PrimaryChanged(&area);
  return DD_OK;
}

namespace {

// Sleeps until the next vertical blank of a display refreshing rate times a
// second, counted on the program's clock, so a flip paces the frames as a
// real monitor does.
void WaitForNextRefresh(int rate) {
  if (rate <= 0) return;
  // Blank n falls at n * 1000 / rate ms; whole numbers keep it exact.
  const uint64_t now = timeGetTime();
  // Blank numbers are now*rate/1000 rounded down, plus one for the next blank. At 60 Hz and 1000
  // ms: blank 61, at (61000+59)/60 = 1017, so a 17 ms sleep.
  const uint64_t blank = now * static_cast<uint64_t>(rate) / 1000 + 1;
  const uint64_t at = (blank * 1000 + static_cast<uint64_t>(rate) - 1) / static_cast<uint64_t>(rate);
  if (at > now) Sleep(static_cast<DWORD>(at - now));
}

}  // namespace

HRESULT IDirectDrawSurface7::Flip(IDirectDrawSurface7* /*target*/, DWORD flags) {
  DisplayState& s = State();
  // The wait happens before the flip takes the mutex, so other threads are not held out during the
  // sleep. Only a flippable primary in exclusive mode waits; otherwise rate is 0 and the wait
  // returns at once.
  if (flags & DDFLIP_WAIT) {
    int rate;
    {
      Guard lock(s.mutex);
      rate = mData->isPrimary && mData->attached && s.exclusiveOwner ? s.GetConfigLocked().monitorFrequency : 0;
    }
    WaitForNextRefresh(rate);
  }
  Guard lock(s.mutex);
  SurfaceData* d = mData;
  // The target is ignored. The checks run again after the wait, since the state may have changed
  // while sleeping.
  if (!d->isPrimary || !d->attached) return DDERR_NOTFLIPPABLE;
  if (!s.exclusiveOwner) return DDERR_NOEXCLUSIVEMODE;
  HRESULT fault = s.GetConfigLocked().faults.presentToPrimary;
  if (fault != DD_OK) return fault;
  SurfaceData* back = d->attached->mData;
  if (d->lost || back->lost) return DDERR_SURFACELOST;
  if (d->locked || back->locked) return DDERR_SURFACEBUSY;
  s.presentingWrite = s.IsPresentingWrite(d);
  d->Pull();
  s.presentingWrite = false;
  back->Pull();
  // Swapping the vectors trades buffers without copying pixels; flipped records which memory is
  // now in front.
  std::swap(d->memory, back->memory);
  d->Written();
  back->Written();
  d->flipped = !d->flipped;
  if (s.primary == this) s.PrimaryChanged();
  return DD_OK;
}

HRESULT IDirectDrawSurface7::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) {
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *out = nullptr;
  // Only the back-buffer capability finds anything, and only on a surface that has one.
  if (!(caps->dwCaps & DDSCAPS_BACKBUFFER) || !mData->attached) return DDERR_NOTFOUND;
  mData->attached->AddRef();
  *out = mData->attached;
  return DD_OK;
}

HRESULT IDirectDrawSurface7::SetClipper(IDirectDrawClipper* clipper) {
  Guard lock(State().mutex);
  // AddRef comes before Release, so setting the clipper already attached cannot free it in
  // between.
  if (clipper) clipper->AddRef();
  if (mData->clipper) mData->clipper->Release();
  mData->clipper = clipper;
  return DD_OK;
}

HRESULT IDirectDrawSurface7::GetClipper(IDirectDrawClipper** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *out = mData->clipper;
  if (!mData->clipper) return DDERR_NOCLIPPERATTACHED;
  mData->clipper->AddRef();
  return DD_OK;
}

HRESULT IDirectDrawSurface7::SetColorKey(DWORD flags, DDCOLORKEY* key) {
  // Only a source blit key is supported. A null key removes it, and only the low value is kept.
  if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  if (mData->lost) return DDERR_SURFACELOST;
  if (!key) {
    mData->hasColorKey = false;
    return DD_OK;
  }
  mData->hasColorKey = true;
  mData->colorKey = key->dwColorSpaceLowValue;
  return DD_OK;
}

HRESULT IDirectDrawSurface7::GetColorKey(DWORD flags, DDCOLORKEY* key) {
  if (!(flags & DDCKEY_SRCBLT) || !key) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  if (!mData->hasColorKey) return DDERR_NOCOLORKEY;
  key->dwColorSpaceLowValue = key->dwColorSpaceHighValue = mData->colorKey;
  return DD_OK;
}

HRESULT IDirectDrawSurface7::IsLost() {
  Guard lock(State().mutex);
  return mData->lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT IDirectDrawSurface7::Restore() {
  DisplayState& s = State();
  Guard lock(s.mutex);
  SurfaceData* d = mData;
  // A back buffer is not restored on its own.
  if (d->isBackBuffer) return DDERR_INVALIDOBJECT;  // restored with its primary
  if (!d->lost) return DD_OK;
  // Display surfaces come back only in the mode they were made for.
  if ((d->isPrimary || d->videoMemory) &&
      (!(s.Current() == d->createdMode) || !(s.CurrentFmt() == d->createdFormat) ||
       (d->fullScreen && !s.exclusiveOwner)))
    return DDERR_WRONGMODE;
  d->BeforeChange();
  // Restored contents are all zero bytes.
  std::fill(d->memory.begin(), d->memory.end(), 0);
  d->lost = false;
  d->Written();
  if (s.primary == this) s.NoteChange(nullptr);  // shown with the next present
  // Restoring a primary also brings back its back buffer, cleared the same way.
  if (d->attached) {
    SurfaceData* back = d->attached->mData;
    back->BeforeChange();
    std::fill(back->memory.begin(), back->memory.end(), 0);
    back->lost = false;
  }
  return DD_OK;
}

HRESULT IDirectDrawSurface7::SetPalette(IDirectDrawPalette* palette) {
  Guard lock(State().mutex);
  if (!mData->format.indexed) return DDERR_NOTPALETTIZED;
  if (palette) palette->AddRef();
  if (mData->palette) mData->palette->Release();
  mData->palette = palette;
  // The pixel bytes are unchanged; only the count moves, so whatever watches writeCount sees new
  // colours.
  ++mData->writeCount;  // the texture's colours changed
  return DD_OK;
}

HRESULT IDirectDrawSurface7::GetPalette(IDirectDrawPalette** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *out = mData->palette;
  // The output is null when no palette is attached.
  if (!mData->palette) return DDERR_NOPALETTEATTACHED;
  mData->palette->AddRef();
  return DD_OK;
}
