// Presentation of the draw buffer and the software cursor drawn over it with a
// save-under area, so that the cursor thread can move it between frames.
#include <algorithm>
#include <cstring>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"

#include "graphics/D3DInterface.h"

namespace Kite {

namespace {

RECT ToRECT(const Rect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

DDBLTFX ZeroFx() {
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  return fx;
}

HRESULT BltRect(IDirectDrawSurface7* dest, const Rect& d, IDirectDrawSurface7* src, const Rect& s) {
  if (dest == nullptr || src == nullptr) return DDERR_INVALIDOBJECT;
  RECT dr = ToRECT(d), sr = ToRECT(s);
  DDBLTFX fx = ZeroFx();
  return dest->Blt(&dr, src, &sr, DDBLT_WAIT, &fx);
}

// The visible part of the cursor at (x, y) and the matching area rectangle.
struct CursorPlace {
  Rect cursor;   // the whole cursor rectangle
  Rect visible;  // its part inside the presentation rectangle
  Rect area;     // the same part inside a cursor area
};

}  // namespace

POINT DDInterface::ClientOrigin() {
  POINT p{0, 0};
  if (hwnd != nullptr) ClientToScreen(hwnd, &p);
  return p;
}

bool DDInterface::ScreenSize(int* w, int* h) {
  if (primarySurface == nullptr) return false;
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  if (primarySurface->GetSurfaceDesc(&desc) != DD_OK) return false;
  *w = static_cast<int>(desc.dwWidth);
  *h = static_cast<int>(desc.dwHeight);
  return true;
}

static CursorPlace PlaceCursor(const DDInterface& d, int x, int y) {
  CursorPlace p;
  p.cursor = Rect(x - d.cursorWidth / 2, y - d.cursorHeight / 2, d.cursorWidth, d.cursorHeight);
  p.visible = p.cursor.Intersection(d.presentationRect);
  p.area = Rect(p.visible.x - p.cursor.x, p.visible.y - p.cursor.y, p.visible.width, p.visible.height);
  return p;
}

void DDInterface::WindowToDrawPoint(int& x, int& y) {
  if (!initialized || presentationRect.width == 0 || presentationRect.height == 0) return;
  x = (x - presentationRect.x) * width / presentationRect.width;
  y = (y - presentationRect.y) * height / presentationRect.height;
}

bool DDInterface::SetCursorImage(Image* image) {
  CritSectLock lock(critSect);
  if (image == cursorImage) return false;
  cursorImage = image;
  return true;
}

void DDInterface::SetPendingCursorPos(int x, int y) {
  cursorX = x;
  cursorY = y;
}

void DDInterface::SetCursorPos(int x, int y) {
  cursorX = x;
  cursorY = y;
  if (inRedraw) return;  // the running Redraw draws it there
  CritSectLock lock(critSect);
  if (!initialized) return;
  if (cursorDrawn) {
    MoveCursorTo(primarySurface, x, y);
  } else {
    cursorDrawnX = x;
    cursorDrawnY = y;
    DrawCursorTo(primarySurface, true);
  }
}

void DDInterface::DrawCursorImage(DDImage* target, int x, int y) {
  // Through a drawing context, as every picture is drawn: the cursor's pixels
  // are those any image of its kind would get there.
  if (target == nullptr || cursorImage == nullptr) return;
  Graphics g(target);
  g.DrawImage(cursorImage, x, y);
}

void DDInterface::DrawCursorTo(IDirectDrawSurface7* target, bool screenCoordinates) {
  if (oldCursorAreaSurface == nullptr || cursorImage == nullptr || primarySurface == nullptr ||
      newCursorAreaSurface == nullptr || target == nullptr) {
    cursorDrawn = false;
    return;
  }
  int screenW = 0, screenH = 0;
  ScreenSize(&screenW, &screenH);
  CursorPlace p = PlaceCursor(*this, cursorDrawnX, cursorDrawnY);
  Rect a = p.area;
  Rect d = p.visible;
  if (screenCoordinates) {
    POINT o = ClientOrigin();
    d.x += o.x;
    d.y += o.y;
  } else {
    WindowToDrawPoint(d.x, d.y);
  }
  // Save what lies under the cursor; a rectangle that leaves the screen is cut to it.
  HRESULT hr = BltRect(oldCursorAreaSurface, a, target, d);
  if (FAILED(hr)) {
    Rect clipped = d.Intersection(Rect(0, 0, screenW, screenH));
    a = Rect(a.x + (clipped.x - d.x), a.y + (clipped.y - d.y), clipped.width, clipped.height);
    d = clipped;
    hr = BltRect(oldCursorAreaSurface, a, target, d);
  }
  cursorDrawn = SUCCEEDED(hr);

  const int placeX = (cursorWidth - cursorImage->mWidth) / 2;
  const int placeY = (cursorHeight - cursorImage->mHeight) / 2;
  if (target == drawSurface && !is3D) {
    // In draw-buffer coordinates, like the saved area (they differ from the
    // window's when the picture is shown off the window's origin).
    int px = cursorDrawnX, py = cursorDrawnY;
    WindowToDrawPoint(px, py);
    DrawCursorImage(screenImage, px - cursorWidth / 2 + placeX, py - cursorHeight / 2 + placeY);
  } else {
    BltRect(newCursorAreaSurface, a, oldCursorAreaSurface, a);
    DrawCursorImage(newCursorArea, placeX, placeY);
    BltRect(target, d, newCursorAreaSurface, a);
  }
}

void DDInterface::RestoreCursorArea(IDirectDrawSurface7* target) {
  if (!cursorDrawn || primarySurface == nullptr) return;
  CursorPlace p = PlaceCursor(*this, cursorDrawnX, cursorDrawnY);
  Rect d = p.visible;
  WindowToDrawPoint(d.x, d.y);
  BltRect(target, d, oldCursorAreaSurface, p.area);
  cursorDrawn = false;
}

void DDInterface::MoveCursorTo(IDirectDrawSurface7* target, int x, int y) {
  if (cursorImage == nullptr || primarySurface == nullptr || oldCursorAreaSurface == nullptr ||
      newCursorAreaSurface == nullptr) {
    cursorDrawn = false;
    return;
  }
  int screenW = 0, screenH = 0;
  ScreenSize(&screenW, &screenH);
  const POINT o = ClientOrigin();
  CursorPlace oldPlace = PlaceCursor(*this, cursorDrawnX, cursorDrawnY);
  CursorPlace newPlace = PlaceCursor(*this, x, y);
  Rect ao = oldPlace.area;
  Rect dOld(oldPlace.visible.x + o.x, oldPlace.visible.y + o.y, oldPlace.visible.width, oldPlace.visible.height);
  Rect an = newPlace.area;
  Rect dn(newPlace.visible.x + o.x, newPlace.visible.y + o.y, newPlace.visible.width, newPlace.visible.height);

  // What the screen shows at the new place.
  if (FAILED(BltRect(newCursorAreaSurface, an, target, dn))) {
    Rect clipped = dn.Intersection(Rect(0, 0, screenW, screenH));
    an = Rect(an.x + (clipped.x - dn.x), an.y + (clipped.y - dn.y), clipped.width, clipped.height);
    dn = clipped;
    BltRect(newCursorAreaSurface, an, target, dn);
  }
  // Where the old cursor covers the new place, the true background is in the old area.
  const int dx = x - cursorDrawnX, dy = y - cursorDrawnY;
  const int placeX = (cursorWidth - cursorImage->mWidth) / 2;
  const int placeY = (cursorHeight - cursorImage->mHeight) / 2;
  Rect overlap = Rect(0, 0, cursorWidth, cursorHeight).Intersection(Rect(dx, dy, cursorWidth, cursorHeight));
  if (overlap.width > 0 || overlap.height > 0) {
    BltRect(newCursorAreaSurface, Rect(overlap.x - dx, overlap.y - dy, overlap.width, overlap.height),
            oldCursorAreaSurface, overlap);
    DrawCursorImage(oldCursorArea, placeX + dx, placeY + dy);
  }
  // The old place gets its background back (with the new cursor where they overlap).
  BltRect(target, dOld, oldCursorAreaSurface, ao);
  // The old area now keeps the background of the new place.
  Rect whole(0, 0, cursorWidth, cursorHeight);
  BltRect(oldCursorAreaSurface, whole, newCursorAreaSurface, whole);
  DrawCursorImage(newCursorArea, placeX, placeY);
  BltRect(target, dn, newCursorAreaSurface, an);
  cursorDrawnX = x;
  cursorDrawnY = y;
}

bool DDInterface::Redraw(const Rect* dirty) {
  CritSectLock lock(critSect);
  if (!initialized) return false;
  inRedraw = true;
  if (is3D) {
    // A failed Direct3D call this frame: the display goes back to DirectDraw.
    if (!D3DLastError.empty()) {
      inRedraw = false;
      is3D = false;
      return false;
    }
    d3dInterface->Flush();
  }
  const DisplayAppSettings s = Settings();
  // The position asked for, read once: the cursor thread may ask for another
  // while this runs, which the next present (or move) shows.
  const int32_t toX = cursorX, toY = cursorY;

  // Source and destination of the copy to the screen.
  Rect src, dst;
  const Rect whole(0, 0, width, height);
  const POINT o = ClientOrigin();
  if (dirty != nullptr && isWindowed &&
      (isWidescreen || videoOnlyDraw || !shownWhole || presentationRect != whole || o.x != shownOrigin.x ||
       o.y != shownOrigin.y)) {
    // The window may not show the rest yet, or not where the rectangle says
    // (it moved since: the screen there holds something else).
    src = whole;
    dst = presentationRect;
  } else if (dirty != nullptr && isWindowed) {
    // The window shows the rest already: the dirty part, the cursor's place
    // on the screen and the place it goes to (window and draw buffer share
    // their coordinates here).
    const bool cursorStays = cursorImage == shownCursorImage && (cursorImage == nullptr ? !cursorDrawn
                                                                 : cursorDrawn && toX == cursorDrawnX && toY == cursorDrawnY);
    if (dirty->IsEmpty() && cursorStays) {
      inRedraw = false;  // nothing new to show
      return true;
    }
    src = dirty->Intersection(whole);
    if (cursorDrawn) src = src.Union(PlaceCursor(*this, cursorDrawnX, cursorDrawnY).visible);
    if (cursorImage != nullptr) src = src.Union(PlaceCursor(*this, toX, toY).visible);
    if (src.IsEmpty()) {
      inRedraw = false;
      return true;
    }
    dst = src;
  } else if (dirty != nullptr && !isWidescreen) {
    src = dst = *dirty;
  } else {
    src = whole;
    dst = presentationRect;
  }
  dst.x += o.x;
  dst.y += o.y;

  // Finish every drawing into the draw buffer.
  IDirectDrawSurface7* source = videoOnlyDraw && secondarySurface != nullptr ? secondarySurface : drawSurface;
  {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (drawSurface != nullptr && drawSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK)
      drawSurface->Unlock(nullptr);
  }

  HRESULT hr;
  const char* step;
  RECT srcRect = ToRECT(src), dstRect = ToRECT(dst);
  DDBLTFX fx = ZeroFx();
  if (isWindowed) {
    cursorDrawnX = toX;
    cursorDrawnY = toY;
    DrawCursorTo(source, false);
    hr = primarySurface->Blt(&dstRect, source, &srcRect, DDBLT_WAIT, &fx);
    if (cursorDrawn) {
      RestoreCursorArea(source);
      cursorDrawn = true;  // the screen shows it; the old area holds what lies under it
    }
    shownCursorImage = cursorDrawn ? cursorImage : nullptr;
    if (SUCCEEDED(hr) && src == whole && dst.width == presentationRect.width &&
        dst.height == presentationRect.height) {
      shownWhole = true;
      shownOrigin = o;
    }
    step = "Redraw Windowed";
  } else if (s.popupActive || !s.allowPageFlipping) {
    secondarySurface->Blt(&dstRect, drawSurface, &srcRect, DDBLT_WAIT, &fx);
    cursorDrawnX = toX;
    cursorDrawnY = toY;
    DrawCursorTo(secondarySurface, true);
    hr = primarySurface->Blt(nullptr, secondarySurface, nullptr, DDBLT_WAIT, &fx);
    step = "Redraw FullScreen Blt";
  } else {
    if (!videoOnlyDraw) secondarySurface->Blt(&dstRect, drawSurface, &srcRect, DDBLT_WAIT, &fx);
    cursorDrawnX = toX;
    cursorDrawnY = toY;
    DrawCursorTo(secondarySurface, true);
    hr = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    step = "Redraw FullScreen Flip";
  }
  inRedraw = false;
  return !CheckResult(hr, step);
}

}  // namespace Kite
