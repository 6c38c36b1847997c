// The OpenGL context of the Direct3D stand-in and the adapter identity it
// reports. With a display it is an OpenGL context of SDL, made on a hidden
// window of its own and moved onto the game's window to show a frame; headless
// (or when SDL offers no OpenGL) an offscreen EGL context: Mesa's surfaceless
// platform, else the default display with a 1 x 1 pbuffer.
#include <EGL/egl.h>
#include <SDL.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/D3D.h"
#include "platform/D3DContext.h"
#include "platform/DDrawState.h"
#include "platform/Present.h"

namespace d3d {
namespace {

struct Context {
  bool tried = false;
  bool ok = false;
  std::string why;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  SDL_Window* window = nullptr;  // with a display: the context's own hidden window
  SDL_GLContext windowContext = nullptr;
  std::thread::id owner;
  std::string renderer, vendor, version;
  std::vector<unsigned> deadTextures, deadFramebuffers;
  GLuint presentTexture = 0, presentFramebuffer = 0;
  int presentWidth = 0, presentHeight = 0;
  uint64_t windowFrames = 0;
  SDL_Window* pacedWindow = nullptr;  // the last window whose swap interval was set
  bool keepShown = false;  // tests: keep a copy of each picture shown on a window
  std::vector<uint32_t> shown;
  int shownWidth = 0, shownHeight = 0;
};

std::mutex gMutex;  // guards the context record

Context& Ctx() {
  static Context* c = new Context();  // lives to the end of the process
  return *c;
}

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// The renderer's names; false (with the reason) below OpenGL 3.0, which
// brought the framebuffer objects the device draws into.
bool ReadRenderer(Context& c) {
  auto str = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  c.renderer = str(GL_RENDERER);
  c.vendor = str(GL_VENDOR);
  c.version = str(GL_VERSION);
  int glMajor = 0, glMinor = 0;
  std::sscanf(c.version.c_str(), "%d.%d", &glMajor, &glMinor);
  if (glMajor >= 3) return true;
  c.why = "OpenGL 3.0 or later is needed, the renderer offers " + c.version;
  return false;
}

// With a display: a context of SDL on a hidden window of its own, which can
// be made current on every OpenGL window of the program.
bool StartOnWindow(Context& c) {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  c.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (c.window == nullptr) return false;
  c.windowContext = SDL_GL_CreateContext(c.window);
  if (c.windowContext != nullptr && SDL_GL_MakeCurrent(c.window, c.windowContext) == 0 && ReadRenderer(c))
    return true;
  if (c.windowContext != nullptr) SDL_GL_DeleteContext(c.windowContext);
  SDL_DestroyWindow(c.window);
  c.window = nullptr;
  c.windowContext = nullptr;
  return false;
}

bool StartOffscreen(Context& c) {
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  bool surfaceless = false;
  if (HasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      c.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      surfaceless = c.display != EGL_NO_DISPLAY;
    }
  }
  if (c.display == EGL_NO_DISPLAY) c.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (c.display == EGL_NO_DISPLAY) {
    c.why = "no EGL display";
    return false;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(c.display, &major, &minor)) {
    c.why = "eglInitialize failed";
    c.display = EGL_NO_DISPLAY;
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    c.why = "EGL offers no desktop OpenGL";
    eglTerminate(c.display);
    return false;
  }
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(c.display, configAttribs, &config, 1, &count);
  const char* displayExts = eglQueryString(c.display, EGL_EXTENSIONS);
  const bool noConfig = HasExtension(displayExts, "EGL_KHR_no_config_context");
  if (count < 1 && !noConfig) {
    c.why = "no EGL configuration for OpenGL";
    eglTerminate(c.display);
    return false;
  }
  c.context = eglCreateContext(c.display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
  if (c.context == EGL_NO_CONTEXT) {
    c.why = "eglCreateContext failed";
    eglTerminate(c.display);
    return false;
  }
  const bool needSurface = !surfaceless && !HasExtension(displayExts, "EGL_KHR_surfaceless_context");
  if (needSurface && count > 0) {
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    c.surface = eglCreatePbufferSurface(c.display, config, pbufferAttribs);
  }
  if (!eglMakeCurrent(c.display, c.surface, c.surface, c.context)) {
    c.why = "eglMakeCurrent failed";
    eglDestroyContext(c.display, c.context);
    if (c.surface != EGL_NO_SURFACE) eglDestroySurface(c.display, c.surface);
    eglTerminate(c.display);
    return false;
  }
  if (!ReadRenderer(c)) {
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(c.display, c.context);
    eglTerminate(c.display);
    return false;
  }
  return true;
}

bool Start(Context& c) {
  if (!(!platform::IsHeadless() && StartOnWindow(c)) && !StartOffscreen(c)) return false;
  // The context lives to the end of the process: ending it would leave the
  // driver's worker-thread records unreachable.
  c.owner = std::this_thread::get_id();
  return true;
}

bool MakeCurrent(Context& c) {
  if (c.window != nullptr)
    return SDL_GL_GetCurrentContext() == c.windowContext || SDL_GL_MakeCurrent(c.window, c.windowContext) == 0;
  return eglGetCurrentContext() == c.context || eglMakeCurrent(c.display, c.surface, c.surface, c.context);
}

void DeleteDead(Context& c) {
  if (!c.deadTextures.empty()) {
    glDeleteTextures(static_cast<GLsizei>(c.deadTextures.size()), c.deadTextures.data());
    c.deadTextures.clear();
  }
  if (!c.deadFramebuffers.empty()) {
    glDeleteFramebuffers(static_cast<GLsizei>(c.deadFramebuffers.size()), c.deadFramebuffers.data());
    c.deadFramebuffers.clear();
  }
}

// The file of the loaded OpenGL driver (the Mesa DRI module), from the
// process's own memory map.
std::string DriverFile() {
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return std::string();
  char line[4096];
  std::string found, fallback;
  while (std::fgets(line, sizeof(line), f)) {
    const char* path = std::strchr(line, '/');
    if (!path) continue;
    std::string p(path);
    while (!p.empty() && (p.back() == '\n' || p.back() == ' ')) p.pop_back();
    if (p.find("_dri.so") != std::string::npos) {
      found = p;
      break;
    }
    if (fallback.empty() && p.find("libEGL_") != std::string::npos) fallback = p;
  }
  std::fclose(f);
  return found.empty() ? fallback : found;
}

uint64_t Fnv(const std::string& text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 0x100000001B3ull;
  }
  return h;
}

}  // namespace

bool UseContext() {
  std::lock_guard<std::mutex> lock(gMutex);
  Context& c = Ctx();
  if (!c.tried) {
    c.tried = true;
    c.ok = Start(c);
  }
  if (!c.ok) return false;
  if (std::this_thread::get_id() != c.owner) return false;
  if (!MakeCurrent(c)) return false;
  DeleteDead(c);
  return true;
}

void DeleteTextureLater(unsigned texture) {
  if (!texture) return;
  std::lock_guard<std::mutex> lock(gMutex);
  Context& c = Ctx();
  if (!c.ok) return;  // went with the context
  c.deadTextures.push_back(texture);
}

void DeleteFramebufferLater(unsigned framebuffer) {
  if (!framebuffer) return;
  std::lock_guard<std::mutex> lock(gMutex);
  Context& c = Ctx();
  if (!c.ok) return;
  c.deadFramebuffers.push_back(framebuffer);
}

bool Available(std::string* why) {
  const bool ok = UseContext();
  if (why) {
    std::lock_guard<std::mutex> lock(gMutex);
    *why = Ctx().ok ? (ok ? std::string() : std::string("the OpenGL context belongs to another thread")) : Ctx().why;
  }
  return ok;
}

bool OnWindow() {
  UseContext();
  std::lock_guard<std::mutex> lock(gMutex);
  return Ctx().window != nullptr;
}

uint64_t WindowFrameCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return Ctx().windowFrames;
}

bool PresentOnWindow(SDL_Window* window, const uint32_t* pixels, int width, int height, int pitchBytes) {
  if (window == nullptr || pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < width * 4 ||
      (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0 || !UseContext())
    return false;
  std::lock_guard<std::mutex> lock(gMutex);
  Context& c = Ctx();
  if (c.window == nullptr) return false;
  if (SDL_GL_MakeCurrent(window, c.windowContext) != 0) {
    MakeCurrent(c);
    return false;
  }
  // Frame pacing is the main loop's: showing a frame does not wait for the screen.
  if (c.pacedWindow != window) {
    SDL_GL_SetSwapInterval(0);
    c.pacedWindow = window;
  }
  // The frame goes into a texture of its own, read through a framebuffer and
  // copied onto the window, scaled with its aspect kept (black bars).
  if (c.presentTexture == 0) {
    glGenTextures(1, &c.presentTexture);
    glGenFramebuffers(1, &c.presentFramebuffer);
  }
  glBindTexture(GL_TEXTURE_2D, c.presentTexture);
  if (c.presentWidth != width || c.presentHeight != height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    c.presentWidth = width;
    c.presentHeight = height;
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchBytes / 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, c.presentFramebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.presentTexture, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  // The device sets its own scissor, viewport and bindings before each draw.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, dw, dh);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  int64_t w = dw, h = static_cast<int64_t>(dw) * height / width;
  if (h > dh) {
    h = dh;
    w = static_cast<int64_t>(dh) * width / height;
  }
  const GLint x0 = static_cast<GLint>((dw - w) / 2), y0 = static_cast<GLint>((dh - h) / 2);
  // Rows are stored from the top; the window's rows count from the bottom.
  glBlitFramebuffer(0, 0, width, height, x0, static_cast<GLint>(y0 + h), static_cast<GLint>(x0 + w), y0,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  if (c.keepShown && dw > 0 && dh > 0) {
    std::vector<uint32_t> rows(static_cast<size_t>(dw) * dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    c.shown.resize(rows.size());
    for (int y = 0; y < dh; ++y)
      std::memcpy(&c.shown[static_cast<size_t>(y) * dw], &rows[static_cast<size_t>(dh - 1 - y) * dw], dw * 4u);
    c.shownWidth = dw;
    c.shownHeight = dh;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window);
  ++c.windowFrames;
  MakeCurrent(c);
  return true;
}

void KeepShownPictures(bool keep) {
  std::lock_guard<std::mutex> lock(gMutex);
  Ctx().keepShown = keep;
}

std::vector<uint32_t> LastShownPicture(int* width, int* height) {
  std::lock_guard<std::mutex> lock(gMutex);
  *width = Ctx().shownWidth;
  *height = Ctx().shownHeight;
  return Ctx().shown;
}

std::string RendererName() {
  UseContext();
  std::lock_guard<std::mutex> lock(gMutex);
  return Ctx().renderer;
}

}  // namespace d3d

namespace ddraw {

AdapterIdentity GetAdapterIdentity() {
  AdapterIdentity id;
  d3d::UseContext();
  std::string renderer, vendor;
  {
    std::lock_guard<std::mutex> lock(d3d::gMutex);
    d3d::Context& c = d3d::Ctx();
    if (!c.tried || c.renderer.empty()) return id;
    renderer = c.renderer;
    vendor = c.vendor;
  }
  id.description = renderer;
  id.driver = d3d::DriverFile();
  const std::string key = vendor + "\n" + renderer;
  const uint64_t a = d3d::Fnv(key, 0xCBF29CE484222325ull), b = d3d::Fnv(key, 0x84222325CBF29CE4ull);
  id.guid.Data1 = static_cast<uint32_t>(a >> 32);
  id.guid.Data2 = static_cast<uint16_t>(a >> 16);
  id.guid.Data3 = static_cast<uint16_t>(a);
  for (int i = 0; i < 8; ++i) id.guid.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  return id;
}

}  // namespace ddraw
