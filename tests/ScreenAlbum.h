// Pictures of what the player sees, for tests that run the game headless:
// the presented frame saved as a numbered PNG at each stage of a run (all of
// them laid side by side by tools/contact-sheet.sh), and the few pixel looks
// a test needs to tell a fault on the frame: ink in a box, pixels that
// differ between two frames, the frame a full repaint draws.
//
//   ScreenAlbum album("screens");          // $KITE_SCREENS_DIR/screens/
//   const ddraw::Frame& title = album.Take("title");  // 01-title.png
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/DDraw.h"
#include "widgets/WidgetManager.h"

namespace Kite::testsetup {

// A box of the frame, in window coordinates.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

inline int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
inline int Luma(uint32_t c) { return (Red(c) * 299 + Green(c) * 587 + Blue(c) * 114) / 1000; }

// The relative luminance of a colour (sRGB channels made linear, weighted
// by the eye's response), from 0 for black to 1 for white.
inline double Luminance(double red, double green, double blue) {
  const auto linear = [](double channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}
// How far apart two luminances stand, from 1 (none) to 21 (black on white):
// 3 and more lets large lettering read, 4.5 and more small print.
inline double ContrastRatio(double luminanceA, double luminanceB) {
  return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}

// The pixels of a box that are ink by the test's measure: how many, and the
// box they lie in.
struct Ink {
  int count = 0;
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  int Width() const { return count == 0 ? 0 : right - left + 1; }
  int Height() const { return count == 0 ? 0 : bottom - top + 1; }
  void Add(int x, int y) {
    ++count;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// Whether two pixels differ by more than `tolerance` in some channel.
inline bool Differ(uint32_t p, uint32_t q, int tolerance) {
  return std::abs(Red(p) - Red(q)) > tolerance || std::abs(Green(p) - Green(q)) > tolerance ||
         std::abs(Blue(p) - Blue(q)) > tolerance;
}

inline Ink InkIn(const ddraw::Frame& f, const Box& b, const std::function<bool(uint32_t)>& isInk) {
  Ink ink;
  for (int y = std::max(b.y, 0); y < std::min(b.Bottom(), f.height); ++y)
    for (int x = std::max(b.x, 0); x < std::min(b.Right(), f.width); ++x) {
      if (isInk(f.At(x, y))) ink.Add(x, y);
    }
  return ink;
}

// Where two frames of one size differ inside a box (by more than `tolerance`
// in some channel), as ink.
inline Ink DifferenceIn(const ddraw::Frame& a, const ddraw::Frame& b, const Box& box, int tolerance = 0) {
  Ink ink;
  if (a.width != b.width || a.height != b.height) return ink;
  for (int y = std::max(box.y, 0); y < std::min(box.Bottom(), a.height); ++y)
    for (int x = std::max(box.x, 0); x < std::min(box.Right(), a.width); ++x) {
      if (Differ(a.At(x, y), b.At(x, y), tolerance)) ink.Add(x, y);
    }
  return ink;
}

// What the screen shows when every widget is drawn afresh onto a screen
// filled with magenta, without an update between: the frame the last one
// must equal when the game repainted all that changed (a part the game left
// unpainted keeps what was drawn there before, and shows magenta here).
inline ddraw::Frame FullRepaint(KiteAppBase* app) {
  if (Image* screen = app->mWidgetManager->GetImage()) {
    Graphics g(screen);
    g.SetColor(Color(255, 0, 255, 255));
    g.FillRect(0, 0, screen->GetWidth(), screen->GetHeight());
  }
  app->mWidgetManager->InvalidateAll();
  app->mWidgetManager->DrawScreen();
  app->Redraw(nullptr);
  return ddraw::LastPresentedFrame();
}

// The presented frames of a run saved as "NN-<stage>.png" in the folder
// $KITE_SCREENS_DIR/<album> (default: screens/<album> under the build
// folder), emptied when the album is made.
class ScreenAlbum {
 public:
  explicit ScreenAlbum(const std::string& album) {
    const char* root = std::getenv("KITE_SCREENS_DIR");
    folder = std::filesystem::path(root != nullptr && *root != '\0' ? root : KITE_SCREENS_DIR) / album;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
  }

  // Saves the last presented frame and hands it back.
  const ddraw::Frame& Take(const std::string& stage) {
    last = ddraw::LastPresentedFrame();
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++count);
    const std::filesystem::path file = folder / (number + stage + ".png");
    EXPECT_GT(last.width, 0) << "no frame presented for " << stage;
    if (last.width > 0) {
      EXPECT_TRUE(ddraw::SavePng(last, file.string())) << file;
    }
    return last;
  }

  std::filesystem::path folder;
  ddraw::Frame last;
  int count = 0;
};

}  // namespace Kite::testsetup
