// The uses of the shared fonts: a font the resource manager let go of lives
// on while something still draws with it.
#include "graphics/Font.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace Kite {

namespace {

struct SharedFont {
  int32_t users = 0;
  bool retired = false;
};

// Fonts are compared as addresses only: a use of a font that was never
// entered is not counted, and nothing here reads a font that may be gone.
struct SharedFonts {
  std::mutex lock;
  std::unordered_map<const Font*, SharedFont> fonts;
};

SharedFonts& Shared() {
  static SharedFonts* shared = new SharedFonts;  // outlives every FontRef, static ones included
  return *shared;
}

}  // namespace

void ShareFont(Font* font) {
  if (font == nullptr) return;
  SharedFonts& s = Shared();
  std::lock_guard<std::mutex> lock(s.lock);
  s.fonts[font] = SharedFont{};
}

void RetireFont(Font* font) {
  if (font == nullptr) return;
  SharedFonts& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.fonts.find(font);
    if (it != s.fonts.end()) {
      if (it->second.users > 0) {
        it->second.retired = true;
        return;
      }
      s.fonts.erase(it);
    }
  }
  delete font;
}

void DeleteRetiredFonts() {
  std::vector<Font*> retired;
  {
    SharedFonts& s = Shared();
    std::lock_guard<std::mutex> lock(s.lock);
    for (auto it = s.fonts.begin(); it != s.fonts.end();) {
      if (it->second.retired) {
        retired.push_back(const_cast<Font*>(it->first));
        it = s.fonts.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Font* font : retired) delete font;
}

void FontRef::Take(Font* font) {
  mFont = font;
  mCounted = false;
  if (font == nullptr) return;
  SharedFonts& s = Shared();
  std::lock_guard<std::mutex> lock(s.lock);
  auto it = s.fonts.find(font);
  if (it == s.fonts.end() || it->second.retired) return;
  ++it->second.users;
  mCounted = true;
}

void FontRef::Let() {
  Font* font = mFont;
  const bool counted = mCounted;
  mFont = nullptr;
  mCounted = false;
  if (!counted) return;
  SharedFonts& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.fonts.find(font);
    if (it == s.fonts.end() || --it->second.users > 0 || !it->second.retired) return;
    s.fonts.erase(it);
  }
  delete font;
}

}  // namespace Kite
