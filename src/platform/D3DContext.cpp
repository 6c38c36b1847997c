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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/D3D.h"
#include "platform/D3DContext.h"
#include "platform/DDrawState.h"
#include "platform/Present.h"

namespace {

// The files mapped into the process, each once, in the order the memory map
// first names them.
std::vector<std::string> MappedFiles() {
  std::vector<std::string> files;
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return files;
  char line[4096];
  while (std::fgets(line, sizeof(line), f)) {
    const char* path = std::strchr(line, '/');
    if (!path) continue;
    std::string p(path);
    while (!p.empty() && (p.back() == '\n' || p.back() == ' ')) p.pop_back();
    if (std::find(files.begin(), files.end(), p) == files.end()) files.push_back(p);
  }
  std::fclose(f);
  return files;
}

// A mapped file's name without its folder.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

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
  bool ownDisplay = false;  // the EGL display is Mesa's surfaceless one, nobody else's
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
      c.ownDisplay = surfaceless;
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

// Whether the context should be SDL's, which can show the 3-D mode's frames
// on the game window: asked for once a device draws the game (or a caller
// wants to show frames through it). Until then an offscreen context answers
// the capability test, which, unlike SDL's, ends with the threads its driver
// runs when the game then draws in software.
bool gWindowWanted = false;

// Keeps the loaded OpenGL driver in memory after its display ends. The
// driver keeps records of the threads it started in its own memory, and the
// end of the display would unload it with them: what they point to would be
// lost (and a leak checker says so). A context started again finds it there.
void KeepDriverLoaded() {
  for (const std::string& p : MappedFiles()) {
    const std::string name = BaseName(p);
    if (name.find("_dri.so") == std::string::npos && name.find("libgallium") == std::string::npos) continue;
    // Already loaded: this only marks it never to be unloaded.
    dlopen(p.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

bool Start(Context& c) {
  const bool window = !platform::IsHeadless();
  if (!(window && gWindowWanted && StartOnWindow(c)) && !StartOffscreen(c) &&
      !(window && !gWindowWanted && StartOnWindow(c)))
    return false;
  KeepDriverLoaded();
  c.owner = std::this_thread::get_id();
  return true;
}

// Ends the context and what the driver started for it (its rendering threads
// and, with the EGL display, the shader cache's thread); the next use starts
// a new one.
void Stop(Context& c) {
  if (c.window != nullptr) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(c.windowContext);
    SDL_DestroyWindow(c.window);
  } else if (c.display != EGL_NO_DISPLAY) {
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(c.display, c.context);
    if (c.surface != EGL_NO_SURFACE) eglDestroySurface(c.display, c.surface);
    // The default display may be SDL's as well; the surfaceless one is ours.
    if (c.ownDisplay) eglTerminate(c.display);
    eglReleaseThread();
  }
  Context fresh;
  fresh.keepShown = c.keepShown;
  c = std::move(fresh);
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
  std::string fallback;
  for (const std::string& p : MappedFiles()) {
    if (p.find("_dri.so") != std::string::npos) return p;
    if (fallback.empty() && p.find("libEGL_") != std::string::npos) fallback = p;
  }
  return fallback;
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

bool ReleaseContext() {
  std::lock_guard<std::mutex> lock(gMutex);
  Context& c = Ctx();
  if (!c.ok || std::this_thread::get_id() != c.owner || LiveDeviceObjects() != 0) return false;
  Stop(c);
  gWindowWanted = false;  // drawn in software: windows shown from now on are plain
  return true;
}

bool ContextStarted() {
  std::lock_guard<std::mutex> lock(gMutex);
  return Ctx().ok;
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

void UseWindowContext() {
  std::lock_guard<std::mutex> lock(gMutex);
  gWindowWanted = true;
  Context& c = Ctx();
  if (c.ok && c.window == nullptr && !platform::IsHeadless() && std::this_thread::get_id() == c.owner &&
      LiveDeviceObjects() == 0)
    Stop(c);  // the next use starts on a window
}

bool WindowContextWanted() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gWindowWanted;
}

bool OnWindow() {
  UseWindowContext();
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
namespace {

// The adapter's identity is kept in the settings with what decided it, so that
// a start whose 3-D test outcome is cached needs no OpenGL context (loading
// the driver and starting it costs about a second with llvmpipe). It stands
// while the same driver files, devices, driver choices and kind of context are
// there; anything else starts the context and asks the renderer again.
constexpr char kIdentityKey[] = "SOFTWARE\\Kite\\Adapter";

// The files of the OpenGL stack the started context loaded, from the
// process's memory map: the driver, its compiler and the dispatch libraries.
std::string GlLibraries() {
  static const char* const kParts[] = {"_dri.so", "libEGL", "libGL", "libglapi", "libgallium", "libLLVM",
                                       "libnvidia", "libdrm"};
  std::vector<std::string> found;
  for (const std::string& p : MappedFiles()) {
    const std::string name = BaseName(p);
    bool gl = false;
    for (const char* part : kParts) gl = gl || name.find(part) != std::string::npos;
    if (gl) found.push_back(p);
  }
  std::sort(found.begin(), found.end());
  std::string out;
  for (const std::string& p : found) out += p + "\n";
  return out;
}

void AddFileStamp(std::string& out, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    out += path + " missing\n";
    return;
  }
  out += path + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino) + "\n";
}

void AddFolder(std::string& out, const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) AddFileStamp(out, folder + "/" + n);
}

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[256];
    const size_t n = std::fread(buf, 1, sizeof(buf), f);
    text.assign(buf, n);
    std::fclose(f);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Everything short of a context that decides which renderer a context gets:
// the kind of context, the variables Mesa and the OpenGL dispatch read, the
// vendor lists of the dispatch, the graphics devices, and the stamps of the
// given library files.
std::string Fingerprint(const std::string& libraries) {
  std::string out;
  const char* video = platform::IsHeadless() ? nullptr : SDL_GetCurrentVideoDriver();
  out += std::string("context ") + (platform::IsHeadless() ? "offscreen" : "window ") + (video ? video : "") + "\n";
  static const char* const kVariables[] = {
      "LIBGL_ALWAYS_SOFTWARE", "LIBGL_DRIVERS_PATH", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE",
      "MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE", "DRI_PRIME", "EGL_PLATFORM",
      "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES", "__EGL_VENDOR_LIBRARY_DIRS",
      "LD_LIBRARY_PATH", "LD_PRELOAD", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_X11_FORCE_EGL",
      "SDL_OPENGL_LIBRARY"};
  for (const char* name : kVariables) {
    const char* value = std::getenv(name);
    if (value) out += std::string(name) + "=" + value + "\n";
  }
  AddFolder(out, "/usr/share/glvnd/egl_vendor.d");
  AddFolder(out, "/etc/glvnd/egl_vendor.d");
  std::vector<std::string> devices;
  if (DIR* dir = opendir("/dev/dri")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') devices.push_back(e->d_name);
    closedir(dir);
  }
  std::sort(devices.begin(), devices.end());
  for (const std::string& d : devices) {
    const std::string sys = "/sys/class/drm/" + d + "/device/";
    out += "device " + d + " " + ReadSmallFile(sys + "vendor") + " " + ReadSmallFile(sys + "device") + "\n";
  }
  size_t at = 0;
  while (at < libraries.size()) {
    const size_t end = libraries.find('\n', at);
    AddFileStamp(out, libraries.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

std::string ReadText(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  std::string text(size, '\0');
  if (size == 0 || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
                       ERROR_SUCCESS)
    return {};
  text.resize(std::min<size_t>(size, text.size()));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void WriteText(HKEY key, const char* name, const std::string& text) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
}

struct Names {
  std::string renderer, vendor, driver;
};

bool CachedNames(Names& names) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kIdentityKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const std::string fingerprint = ReadText(key, "Fingerprint");
  const std::string libraries = ReadText(key, "Libraries");
  names.renderer = ReadText(key, "Renderer");
  names.vendor = ReadText(key, "Vendor");
  names.driver = ReadText(key, "Driver");
  RegCloseKey(key);
  return !names.renderer.empty() && !libraries.empty() && fingerprint == Fingerprint(libraries);
}

void KeepNames(const Names& names) {
  const std::string libraries = GlLibraries();
  if (libraries.empty()) return;
  char keyClass[] = "";
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kIdentityKey, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS)
    return;
  WriteText(key, "Renderer", names.renderer);
  WriteText(key, "Vendor", names.vendor);
  WriteText(key, "Driver", names.driver);
  WriteText(key, "Libraries", libraries);
  WriteText(key, "Fingerprint", Fingerprint(libraries));
  RegCloseKey(key);
}

}  // namespace

AdapterIdentity GetAdapterIdentity() {
  AdapterIdentity id;
  Names names;
  if (!CachedNames(names)) {
    d3d::UseContext();
    {
      std::lock_guard<std::mutex> lock(d3d::gMutex);
      d3d::Context& c = d3d::Ctx();
      if (!c.tried || c.renderer.empty()) return id;
      names.renderer = c.renderer;
      names.vendor = c.vendor;
    }
    names.driver = d3d::DriverFile();
    KeepNames(names);
  }
  id.description = names.renderer;
  id.driver = names.driver;
  const std::string key = names.vendor + "\n" + names.renderer;
  const uint64_t a = d3d::Fnv(key, 0xCBF29CE484222325ull), b = d3d::Fnv(key, 0x84222325CBF29CE4ull);
  id.guid.Data1 = static_cast<uint32_t>(a >> 32);
  id.guid.Data2 = static_cast<uint16_t>(a >> 16);
  id.guid.Data3 = static_cast<uint16_t>(a);
  for (int i = 0; i < 8; ++i) id.guid.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  return id;
}

}  // namespace ddraw
