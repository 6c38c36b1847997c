// The 3-D capability test: identifies the adapter, checks its video memory,
// the card lists "vhwb.dat" / "vhw.dat" and the driver's age, the texture
// formats, then renders five small scenes through the Direct3D device and
// reads the pixels back. The outcome is a failure reason and a warning (both
// empty when the card passed), cached in the registry under "Test3D" per
// adapter and memory requirement.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/D3D.h"

namespace Kite {

class KiteAppBase;

// A plain ARGB picture.
class D3DTestImage {
 public:
  uint32_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  D3DTestImage() = default;
  D3DTestImage(const D3DTestImage&) = delete;
  D3DTestImage& operator=(const D3DTestImage&) = delete;
  virtual ~D3DTestImage() { Free(); }
  void Resize(int w, int h);
  void Free();
  // Pixels of the top-left w x h whose RGB distance from expected exceeds 768;
  // uniform is false when the pixels are not all equal.
  int CheckUniform(uint32_t expected, int w, int h, bool* uniform) const;
  // Mismatches of the top-left w x h against black even and white odd columns.
  int CountStripeMismatches(int w, int h) const;
};

// Sum of the squared differences of red, green and blue.
int ColorDistanceSq(uint32_t a, uint32_t b);

extern bool gTestUsesA8R8G8B8;

class D3DTester {
 public:
  class TestException : public std::exception {
   public:
    explicit TestException(std::string message) : mMessage(std::move(message)) {}
    const char* what() const noexcept override { return mMessage.c_str(); }
    std::string mMessage;
  };

  IDirectDraw7* directDraw7Ref = nullptr;
  IDirectDrawSurface7* renderSurface = nullptr;
  IDirectDrawSurface7* textureSurface1 = nullptr;
  IDirectDrawSurface7* textureSurface2 = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirect3DDevice7* device = nullptr;
  HKEY registryKey = nullptr;
  GUID deviceGuid{};
  std::string driverName;
  std::string description;
  D3DTestImage capture;
  std::string failureReason;
  std::string warning;
  uint32_t minVidMemory = 0;
  uint32_t recVidMemory = 0;
  bool useRegistry = true;
  bool cacheWritePending = false;
  bool freshResult = false;
  int32_t driverYear = 0;
  // The application's registry key; without one nothing is cached.
  std::string regKey;

  // The application gives the registry key and the demo state (may be null).
  explicit D3DTester(KiteAppBase* app = nullptr);
  virtual ~D3DTester();
  D3DTester(const D3DTester&) = delete;
  D3DTester& operator=(const D3DTester&) = delete;

  void SetVideoMemory(uint32_t min, uint32_t rec);
  void Run(HWND window, IDirectDraw7* directDraw7);
  bool Init(HWND window, IDirectDraw7* directDraw7);
  bool RunTests();
  bool ReadCache();
  void WriteCache();
  void Release();
  bool SetFailureReason(const std::string& text);
  bool SetWarning(const std::string& text);
  static void CheckDX(const char* step, HRESULT hr);

  bool TestAlphaBlend();
  bool TestAdditiveBlend();
  bool TestAlphaAddBlend();
  bool TestAlphaModulatedBlend();
  bool TestClipping();

  bool IsVideoCardSupported(const std::string& description);

 private:
  KiteAppBase* mApp = nullptr;
  // One colour test: the states of the table, two images, the check.
  bool BlendTest(DWORD srcBlend, const char* srcStep, DWORD destBlend, const char* destStep, bool modulate,
                 uint32_t first, uint32_t firstColor, uint32_t second, uint32_t secondColor, uint32_t expected,
                 const char* failure, const char* nonUniform);
  void BeginTest();
  void DrawImage(const D3DTestImage& image, int x, int y, uint32_t vertexColor);
  void DrawTile(const D3DTestImage& image, int tileX, int tileY, int screenX, int screenY, uint32_t vertexColor);
  void CaptureRenderSurface();
  std::string RegistryPath() const;
};

bool FileHasMatchingLine(FILE* file, const std::string& description);
// The Direct3D 8 identity probe; false when its module or export is missing.
bool ProbeAdapter(std::string& description, std::string& driver, GUID& guid);

}  // namespace Kite
