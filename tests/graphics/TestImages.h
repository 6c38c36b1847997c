// Helpers shared by the graphics tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "graphics/MemoryImage.h"

namespace KiteTest {

// An Image that records every drawing call as text and draws nothing.
class RecordingImage : public Kite::Image {
 public:
  RecordingImage(int w, int h) {
    mWidth = w;
    mHeight = h;
  }
  std::vector<std::string> calls;

  bool PolyFill(const Kite::Point*, int count, const Kite::Rect*, const Kite::Color&, int, int, int) override;
  void FillRect(const Kite::Rect& r, const Kite::Color& c, int mode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Kite::Color& c, int mode) override;
  void DrawLineAA(double x1, double y1, double x2, double y2, const Kite::Color& c, int mode) override;
  void Blt(Kite::Image*, int x, int y, const Kite::Rect& s, const Kite::Color& c, int mode) override;
  void BltMirror(Kite::Image*, int x, int y, const Kite::Rect& s, const Kite::Color& c, int mode) override;
  void BltRotated(Kite::Image*, float x, float y, const Kite::Rect& s, const Kite::Rect& clip, const Kite::Color& c,
                  int mode, double angle, float cx, float cy) override;
  void StretchBlt(Kite::Image*, const Kite::Rect& d, const Kite::Rect& s, const Kite::Rect& clip,
                  const Kite::Color& c, int mode, bool fast) override;
  void StretchBltMirror(Kite::Image*, const Kite::Rect& d, const Kite::Rect& s, const Kite::Rect& clip,
                        const Kite::Color& c, int mode, bool fast) override;
  void BltMatrix(Kite::Image*, float x, float y, const Kite::Matrix3&, const Kite::Rect& clip, const Kite::Color& c,
                 int mode, const Kite::Rect& s, bool blend) override;
  void BltTrianglesTex(Kite::Image*, const Kite::TriVertex (*v)[3], int n, const Kite::Rect& clip,
                       const Kite::Color& c, int mode, float tx, float ty, bool blend) override;
};

std::string RectText(const Kite::Rect& r);
std::string ColorText(const Kite::Color& c);

// A memory image of w x h filled with one ARGB value, alpha flags computed.
std::unique_ptr<Kite::MemoryImage> MakeImage(int w, int h, uint32_t fill);
uint32_t Px(Kite::MemoryImage& img, int x, int y);
void SetPx(Kite::MemoryImage& img, int x, int y, uint32_t v);

// PNG helpers for golden images (libpng directly, so the test does not depend
// on the reader under test).
bool WritePng(const std::string& path, int w, int h, const uint32_t* argb);
bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint32_t>* argb);

// Compares the picture with data/<name>.png; a mismatch writes
// <name>.actual.png beside it. KITE_UPDATE_GOLDEN=1 rewrites the golden image.
void CheckGolden(const std::string& name, Kite::MemoryImage& img);

}  // namespace KiteTest
