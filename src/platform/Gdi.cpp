// GDI stand-in: fonts over fontconfig and FreeType, device contexts over
// pixel memory.
#include "platform/Gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The font object. logFont keeps the caller's description, face is null when no file could be
// opened, and ascent and descent are in pixels.
struct HFONT__ {
  LOGFONTA logFont{};
  std::string file;
  FT_Face face = nullptr;
  bool synthBold = false;
  bool synthItalic = false;
  LONG ascent = 0;
  LONG descent = 0;
};

// A DIB section's pixels at 32 bits each, row after row, owned by the bitmap.
struct HBITMAP__ {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// A DC draws into bits, which are either a selected bitmap's pixels or memory the caller passes to
// CreateMemoryDC. pitch counts bytes per row; at 16 bits per pixel, greenMask 0x7E0 selects 5-6-5
// and any other value 5-5-5.
struct HDC__ {
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;  // a memory DC's selected DIB section
  void* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  DWORD greenMask = 0xFF00;
  RECT clip{0, 0, 0, 0};
  COLORREF color = 0;
  int bkMode = OPAQUE;
};

namespace {

// One lock for FreeType and every GDI object of the stand-in.
std::recursive_mutex& Lock() {
  // One recursive mutex guards the FreeType library, the faces and the three object sets.
  static std::recursive_mutex lock;
  return lock;
}

// The sets serve as the registry of live handles; any handle not in them is treated as invalid and
// rejected.
struct Objects {
  FT_Library library = nullptr;
  std::set<HFONT> fonts;
  std::set<HBITMAP> bitmaps;
  std::set<HDC> dcs;
};

Objects& O() {
  static Objects objects;
  return objects;
}

FT_Library Library() {
  // Initialises FreeType on first use. A failure leaves the library null, so the next call tries
  // again.
  if (O().library == nullptr && FT_Init_FreeType(&O().library) != 0) O().library = nullptr;
  return O().library;
}

bool IsFont(HGDIOBJ object) { return O().fonts.count(static_cast<HFONT>(object)) != 0; }
bool IsBitmap(HGDIOBJ object) { return O().bitmaps.count(static_cast<HBITMAP>(object)) != 0; }
// Returns the DC only while it is registered, so deleted or foreign handles come back null.
HDC__* Dc(HDC dc) { return O().dcs.count(dc) != 0 ? dc : nullptr; }

// The font file fontconfig gives for a family, weight and slant. The face
// name is only ever a family to match: fontconfig never opens it as a path.
std::string MatchFontFile(const char* family, bool bold, bool italic, bool* isBold, bool* isItalic) {
  std::string file;
  // fontconfig is initialised once for the process; if that fails, every match returns an empty
  // path.
  static const bool ready = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // fontconfig's own tables go with the process
    return true;
  }();
  if (!ready) return file;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return file;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // With no match the path stays empty and isBold and isItalic are left as the caller set them.
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
      file = reinterpret_cast<const char*>(path);
    // These defaults stand when the match lacks weight or slant. Demibold or heavier counts as
    // bold, and any non-roman slant counts as italic.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    *isBold = weight >= FC_WEIGHT_DEMIBOLD;
    *isItalic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// fontFile, when given, is opened in place of the face fontconfig matches.
HFONT MakeFont(const LOGFONTA& logFont, const char* fontFile = nullptr) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto* font = new HFONT__();
  font->logFont = logFont;
  // Forces termination in case the caller's face name fills the whole array.
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  // A weight of 600 or more asks for bold.
  const bool bold = logFont.lfWeight >= 600, italic = logFont.lfItalic != 0;
  bool isBold = false, isItalic = false;
  font->file = fontFile != nullptr ? std::string(fontFile)
                                   : MatchFontFile(font->logFont.lfFaceName, bold, italic, &isBold, &isItalic);
  // Emboldening or slanting is synthesised only when the request asks for it and the matched face
  // lacks it.
  font->synthBold = bold && !isBold;
  font->synthItalic = italic && !isItalic;
  // The face is opened only when a file is known and FreeType is available; otherwise the font
  // carries no face and zero metrics.
  if (!font->file.empty() && Library() != nullptr &&
      FT_New_Face(Library(), font->file.c_str(), 0, &font->face) == 0) {
    // A negative height is the character (em) height in pixels; a positive
    // one the cell height (ascent plus descent).
    LONG height = logFont.lfHeight == 0 ? -16 : logFont.lfHeight;
    // Clamps the height to ±2048 pixels; a height of 0 has already become -16.
    height = std::clamp<LONG>(height, -2048, 2048);
    FT_Face face = font->face;
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // The face's ascender and descender stand in when the OS/2 table is missing or its Windows
    // ascent and descent add up to zero.
    double winAscent = face->ascender, winDescent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
      }
    }
    // A negative height gives the em size directly. A positive cell height is scaled to an em: 20
    // px with a win sum of 2400 and 2048 units per em gives 17.07, rounded to 17.
    double ppem = height < 0 ? -height : height * unitsPerEm / std::max(1.0, winAscent + winDescent);
    ppem = std::max(1.0, std::round(ppem));
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
    // Rounds up to whole pixels: winAscent 1900 at 17 ppem and 2048 units gives ceil(15.77) = 16,
    // and winDescent 500 gives ceil(4.15) = 5.
    font->ascent = static_cast<LONG>(std::ceil(winAscent * ppem / unitsPerEm));
    font->descent = static_cast<LONG>(std::ceil(winDescent * ppem / unitsPerEm));
  }
  // Registered even without a face, so the handle stays valid and the text calls simply measure
  // and draw nothing.
  O().fonts.insert(font);
  return font;
}

FT_GlyphSlot LoadGlyph(HFONT font, wchar_t c, bool render) {
  // A font without a face yields no glyph, which Advance treats as width 0 and TextOutW skips.
  if (font->face == nullptr) return nullptr;
  FT_UInt index = FT_Get_Char_Index(font->face, static_cast<FT_ULong>(c));
  if (FT_Load_Glyph(font->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return nullptr;
  FT_GlyphSlot slot = font->face->glyph;
  // The oblique slant is applied before emboldening, to the loaded outline.
  if (font->synthItalic) FT_GlyphSlot_Oblique(slot);
  if (font->synthBold) FT_GlyphSlot_Embolden(slot);
  // With render false only the advance and metrics are loaded; no bitmap is made.
  if (render && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
  return slot;
}

LONG Advance(HFONT font, wchar_t c) {
  if (c == L'\n' || c == L'\r') return 0;
  FT_GlyphSlot slot = LoadGlyph(font, c, false);
  // The advance is in 26.6 fixed point and rounds to the nearest pixel: 600 (9.375 px) becomes
  // (600 + 32) >> 6 = 9. Line breaks take no width.
  return slot != nullptr ? static_cast<LONG>((slot->advance.x + 32) >> 6) : 0;
}

// Blends the colour over one pixel by coverage (0..255).
void Blend(HDC__* dc, int x, int y, int coverage) {
  if (coverage <= 0) return;
  const int r = GetRValue(dc->color), g = GetGValue(dc->color), b = GetBValue(dc->color);
  // Moves each channel toward the text colour by coverage/255: from 0 to 255 at coverage 128 gives
  // 128.
  auto mix = [coverage](int from, int to) { return from + (to - from) * coverage / 255; };
  uint8_t* row = static_cast<uint8_t*>(dc->bits) + static_cast<ptrdiff_t>(y) * dc->pitch;
  // At 32 bits the top byte is kept and only the three colour bytes are blended.
  if (dc->bitsPerPixel == 32) {
    uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
    const uint32_t v = *p;
    *p = (v & 0xFF000000u) | (uint32_t(mix((v >> 16) & 0xFF, r)) << 16) | (uint32_t(mix((v >> 8) & 0xFF, g)) << 8) |
         uint32_t(mix(v & 0xFF, b));
  } else {
    uint16_t* p = reinterpret_cast<uint16_t*>(row) + x;
    const uint16_t v = *p;
    // For 5-6-5, each field is widened to 0..255, blended and narrowed back: a red of 31 widens to
    // 255.
    if (dc->greenMask == 0x7E0) {
      int pr = (v >> 11) & 31, pg = (v >> 5) & 63, pb = v & 31;
      pr = mix(pr * 255 / 31, r) * 31 / 255;
      pg = mix(pg * 255 / 63, g) * 63 / 255;
      pb = mix(pb * 255 / 31, b) * 31 / 255;
      *p = static_cast<uint16_t>((pr << 11) | (pg << 5) | pb);
    } else {
      // For 5-5-5 all three fields use 5 bits, and the top bit of the pixel is cleared on write.
      int pr = (v >> 10) & 31, pg = (v >> 5) & 31, pb = v & 31;
      pr = mix(pr * 255 / 31, r) * 31 / 255;
      pg = mix(pg * 255 / 31, g) * 31 / 255;
      pb = mix(pb * 255 / 31, b) * 31 / 255;
      *p = static_cast<uint16_t>((pr << 10) | (pg << 5) | pb);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- fonts

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA logFont{};
  logFont.lfHeight = height;
  logFont.lfWidth = width;
  logFont.lfEscapement = escapement;
  logFont.lfOrientation = orientation;
  logFont.lfWeight = weight;
  logFont.lfItalic = static_cast<BYTE>(italic != 0);
  logFont.lfUnderline = static_cast<BYTE>(underline != 0);
  logFont.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  logFont.lfCharSet = static_cast<BYTE>(charSet);
  logFont.lfOutPrecision = static_cast<BYTE>(outPrecision);
  logFont.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  logFont.lfQuality = static_cast<BYTE>(quality);
  logFont.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // The copy stops one byte short and logFont starts zeroed, so the name always ends in a zero
  // byte.
  if (face != nullptr) std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
  return MakeFont(logFont);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) { return font != nullptr ? MakeFont(*font) : nullptr; }

int GetObjectA(HGDIOBJ object, int size, void* out) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // Only fonts can be read back, and only into a buffer that holds a whole LOGFONTA.
  if (!IsFont(object) || out == nullptr || size < static_cast<int>(sizeof(LOGFONTA))) return 0;
  std::memcpy(out, &static_cast<HFONT>(object)->logFont, sizeof(LOGFONTA));
  return sizeof(LOGFONTA);
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (IsFont(object)) {
    auto* font = static_cast<HFONT>(object);
    // DCs that still have the font selected drop it first, so they never reach the deleted face.
    for (HDC dc : O().dcs)
      if (dc->font == font) dc->font = nullptr;
    if (font->face != nullptr) FT_Done_Face(font->face);
    O().fonts.erase(font);
    delete font;
    return TRUE;
  }
  if (IsBitmap(object)) {
    auto* bitmap = static_cast<HBITMAP>(object);
    // A DC using the bitmap loses its surface as well, so later TextOutW calls draw nothing
    // instead of writing freed pixels.
    for (HDC dc : O().dcs)
      if (dc->bitmap == bitmap) {
        dc->bitmap = nullptr;
        dc->bits = nullptr;
        dc->width = dc->height = 0;
      }
    O().bitmaps.erase(bitmap);
    delete bitmap;
    return TRUE;
  }
  // Unknown, already deleted and other handles are refused.
  return FALSE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  if (dc == nullptr || object == nullptr) return nullptr;
  if (IsFont(object)) {
    HGDIOBJ old = dc->font;
    dc->font = static_cast<HFONT>(object);
    // When the DC had no font before, the object itself is returned, so success is never null.
    return old != nullptr ? old : object;
  }
  if (IsBitmap(object)) {
    auto* bitmap = static_cast<HBITMAP>(object);
    HGDIOBJ old = dc->bitmap;
    dc->bitmap = bitmap;
    // Selecting a bitmap makes it the surface: 32 bits per pixel, a pitch of width*4 and a clip
    // reset to the whole bitmap.
    dc->bits = bitmap->pixels.data();
    dc->pitch = bitmap->width * 4;
    dc->width = bitmap->width;
    dc->height = bitmap->height;
    dc->bitsPerPixel = 32;
    dc->clip = RECT{0, 0, bitmap->width, bitmap->height};
    return old != nullptr ? old : object;
  }
  return nullptr;
}

// ---------------------------------------------------------------- device contexts

HDC GetDC(HWND /*hwnd*/) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // Each call makes a new registered DC with no surface; the window is ignored.
  auto* dc = new HDC__();
  O().dcs.insert(dc);
  return dc;
}

// A released DC is deleted outright, because every GetDC made a fresh one.
int ReleaseDC(HWND /*hwnd*/, HDC dc) { return DeleteDC(dc); }

HDC CreateCompatibleDC(HDC /*dc*/) { return GetDC(nullptr); }

BOOL DeleteDC(HDC handle) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (Dc(handle) == nullptr) return FALSE;
  O().dcs.erase(handle);
  // Only the DC itself is freed; caller memory from CreateMemoryDC and a selected bitmap stay
  // alive.
  delete handle;
  return TRUE;
}

int GetDeviceCaps(HDC /*dc*/, int index) {
  // Fixed answers: 96 dpi, 32 bits per pixel and an 800x600 screen; every other index gives 0.
  switch (index) {
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return 32;
    case HORZRES:
      return 800;
    case VERTRES:
      return 600;
    default:
      return 0;
  }
}

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT /*usage*/, void** bits, HANDLE /*section*/,
                         DWORD /*offset*/) {
  if (bits != nullptr) *bits = nullptr;
  // Only 32-bit sections with a positive width and a non-zero height are made, and *bits stays
  // null on failure.
  if (info == nullptr || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biWidth <= 0 ||
      info->bmiHeader.biHeight == 0)
    return nullptr;
  const int64_t width = info->bmiHeader.biWidth;
  // The height's sign, which chooses top-down or bottom-up on Windows, is dropped; rows are always
  // stored top first.
  const int64_t height = std::llabs(static_cast<long long>(info->bmiHeader.biHeight));
  // Caps the section at 2^26 pixels, which is 256 MiB at 4 bytes each.
  if (width * height > (int64_t(1) << 26)) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto* bitmap = new HBITMAP__();
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->pixels.assign(static_cast<size_t>(width * height), 0);
  O().bitmaps.insert(bitmap);
  if (bits != nullptr) *bits = bitmap->pixels.data();
  return bitmap;
}

// ---------------------------------------------------------------- text

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* metrics) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  // Needs a selected font; without a face, only the height and weight fields are filled.
  if (dc == nullptr || dc->font == nullptr || metrics == nullptr) return FALSE;
  *metrics = TEXTMETRICA{};
  metrics->tmAscent = dc->font->ascent;
  metrics->tmDescent = dc->font->descent;
  metrics->tmHeight = dc->font->ascent + dc->font->descent;
  metrics->tmWeight = dc->font->logFont.lfWeight;
  if (dc->font->face != nullptr) {
    // The average width is the advance of 'x'; the maximum is the face's max_advance in 26.6 fixed
    // point, rounded up.
    metrics->tmAveCharWidth = Advance(dc->font, L'x');
    metrics->tmMaxCharWidth = static_cast<LONG>((dc->font->face->size->metrics.max_advance + 63) >> 6);
  }
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC handle, const wchar_t* text, int count, SIZE* size) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  // A null text is accepted only when count is 0 or less, which gives width 0.
  if (dc == nullptr || dc->font == nullptr || size == nullptr || (text == nullptr && count > 0)) return FALSE;
  int64_t width = 0;
  for (int i = 0; i < count; ++i) width += Advance(dc->font, text[i]);
  // The width is summed in 64 bits and clamped to INT32_MAX; the height is always one line.
  size->cx = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
  size->cy = dc->font->ascent + dc->font->descent;
  return TRUE;
}

int DrawTextExW(HDC handle, wchar_t* text, int count, RECT* rect, UINT format, void* /*params*/) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  // Only DT_CALCRECT measuring is done; without it nothing is measured or drawn and 0 is returned.
  if (dc == nullptr || dc->font == nullptr || rect == nullptr || (format & DT_CALCRECT) == 0) return 0;
  // A negative count means the text is zero-terminated.
  if (count < 0) count = text != nullptr ? static_cast<int>(std::wcslen(text)) : 0;
  int64_t widest = 0, line = 0;
  int lines = 1;
  for (int i = 0; i < count; ++i) {
    if (text[i] == L'\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    line += Advance(dc->font, text[i]);
  }
  widest = std::max(widest, line);
  // Each '\n' adds one line height: "ab\ncd" gives two lines, the wider line as width and two
  // heights as the return value.
  const LONG height = dc->font->ascent + dc->font->descent;
  rect->right = static_cast<LONG>(std::min<int64_t>(rect->left + widest, INT32_MAX));
  rect->bottom = rect->top + height * lines;
  return height * lines;
}

int SetBkMode(HDC handle, int mode) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  if (dc == nullptr) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  // 0xFFFFFFFF is the Win32 CLR_INVALID result for an unknown DC.
  if (dc == nullptr) return 0xFFFFFFFF;
  COLORREF old = dc->color;
  dc->color = color;
  return old;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  if (dc == nullptr) return 0;
  dc->clip.left = std::max<LONG>(dc->clip.left, left);
  dc->clip.top = std::max<LONG>(dc->clip.top, top);
  dc->clip.right = std::min<LONG>(dc->clip.right, right);
  dc->clip.bottom = std::min<LONG>(dc->clip.bottom, bottom);
  // The clip only ever shrinks. The result is 2 (SIMPLEREGION) when the rectangle is non-empty and
  // 1 (NULLREGION) when it is empty.
  return dc->clip.left < dc->clip.right && dc->clip.top < dc->clip.bottom ? 2 : 1;
}

BOOL TextOutW(HDC handle, int x, int y, const wchar_t* text, int count) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HDC__* dc = Dc(handle);
  if (dc == nullptr || dc->font == nullptr || (text == nullptr && count > 0)) return FALSE;
  // A DC without a surface, or a font without a face, reports success without drawing.
  if (dc->bits == nullptr || dc->font->face == nullptr) return TRUE;
  // The clip is intersected with the surface bounds, so Blend never writes outside the pixels.
  const RECT clip{std::max<LONG>(dc->clip.left, 0), std::max<LONG>(dc->clip.top, 0),
                  std::min<LONG>(dc->clip.right, dc->width), std::min<LONG>(dc->clip.bottom, dc->height)};
  HFONT font = dc->font;
  int64_t pen = x;
  // y is the top of the text cell, and the baseline sits one ascent below it.
  const int64_t baseline = int64_t(y) + font->ascent;
  std::vector<uint8_t> coverage;
  for (int i = 0; i < count; ++i) {
    FT_GlyphSlot slot = LoadGlyph(font, text[i], true);
    if (slot == nullptr) continue;
    // Outlines render to 8-bit grey; embedded bitmaps come as the face
    // stores them (1-bit at small sizes in many CJK faces, 2- or 4-bit grey,
    // colour): each is read as coverage in its own layout.
    int glyphWidth = 0, glyphHeight = 0;
    if (platform::GlyphCoverage(slot->bitmap, coverage, glyphWidth, glyphHeight)) {
      // bitmap_left and bitmap_top place the glyph relative to the pen on the baseline; rows grow
      // downward.
      const int64_t left = pen + slot->bitmap_left, top = baseline - slot->bitmap_top;
      for (int row = 0; row < glyphHeight; ++row) {
        const int64_t py = top + row;
        if (py < clip.top || py >= clip.bottom) continue;
        const uint8_t* source = coverage.data() + static_cast<size_t>(row) * glyphWidth;
        for (int col = 0; col < glyphWidth; ++col) {
          const int64_t px = left + col;
          if (px < clip.left || px >= clip.right) continue;
          Blend(dc, static_cast<int>(px), static_cast<int>(py), source[col]);
        }
      }
    }
    // The pen advances even for glyphs without a bitmap, such as spaces.
    pen += (slot->advance.x + 32) >> 6;
  }
  // The underline spans from x to the final pen position, at the face's underline position and
  // thickness scaled to pixels.
  if (font->logFont.lfUnderline) {
    const FT_Face face = font->face;
    const double scale = face->size->metrics.y_ppem / double(face->units_per_EM > 0 ? face->units_per_EM : 2048);
    // FreeType measures the underline position upward from the baseline, so negating it moves the
    // line down in pixel rows.
    const int64_t lineY = baseline + std::lround(-face->underline_position * scale);
    const int64_t thickness = std::max<int64_t>(1, std::lround(face->underline_thickness * scale));
    for (int64_t py = lineY; py < lineY + thickness; ++py) {
      if (py < clip.top || py >= clip.bottom) continue;
      for (int64_t px = std::max<int64_t>(x, clip.left); px < std::min<int64_t>(pen, clip.right); ++px)
        Blend(dc, static_cast<int>(px), static_cast<int>(py), 255);
    }
  }
  return TRUE;
}

namespace platform {

// Turns any supported FreeType bitmap into one coverage byte (0..255) per pixel, top row first. It
// returns false, with width and height 0, for an empty bitmap or an unknown pixel mode.
bool GlyphCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& coverage, int& width, int& height) {
  width = height = 0;
  coverage.clear();
  int across = static_cast<int>(bitmap.width), down = static_cast<int>(bitmap.rows);
  // The LCD modes pack three subpixels per pixel, so the pixel counts divide by three.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD) across /= 3;    // three subpixels a pixel
  if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD_V) down /= 3;   // three rows a pixel
  if (across <= 0 || down <= 0 || bitmap.buffer == nullptr) return false;
  // A row's first byte; an upward flow (negative pitch) stores the rows
  // bottom first, from the buffer's start.
  const ptrdiff_t pitch = bitmap.pitch;
  const unsigned char* top = bitmap.buffer;
  // Example: 3 rows at pitch -4 put the top row at buffer+8, and row(1) at buffer+4.
  if (pitch < 0) top -= pitch * static_cast<ptrdiff_t>(bitmap.rows - 1);
  auto row = [&](int r) { return top + r * pitch; };
  // Packed grey of 1, 2 or 4 bits a pixel, the first pixel in the high bits.
  auto packed = [&](int r, int c, int bits) {
    // Example: 2 bits at column 5 read byte 1 with a shift of 4, and the value 3 becomes 255.
    const int perByte = 8 / bits, shift = 8 - bits * (c % perByte + 1);
    const int value = row(r)[c / perByte] >> shift & ((1 << bits) - 1);
    return static_cast<uint8_t>(value * 255 / ((1 << bits) - 1));
  };
  // Grey is scaled by num_grays; a value of 0 or 1 is taken as 256 levels.
  const int grays = bitmap.num_grays > 1 ? bitmap.num_grays : 256;
  coverage.resize(static_cast<size_t>(across) * down);
  for (int r = 0; r < down; ++r) {
    uint8_t* out = coverage.data() + static_cast<size_t>(r) * across;
    for (int c = 0; c < across; ++c) {
      switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO: out[c] = packed(r, c, 1); break;
        case FT_PIXEL_MODE_GRAY2: out[c] = packed(r, c, 2); break;
        case FT_PIXEL_MODE_GRAY4: out[c] = packed(r, c, 4); break;
        case FT_PIXEL_MODE_GRAY:
          out[c] = static_cast<uint8_t>(std::min(255, row(r)[c] * 255 / (grays - 1)));
          break;
        case FT_PIXEL_MODE_LCD: {
          const unsigned char* p = row(r) + 3 * c;
          // Averages the three subpixels, rounding up from half.
          out[c] = static_cast<uint8_t>((p[0] + p[1] + p[2] + 1) / 3);
          break;
        }
        case FT_PIXEL_MODE_LCD_V:
          out[c] = static_cast<uint8_t>((row(3 * r)[c] + row(3 * r + 1)[c] + row(3 * r + 2)[c] + 1) / 3);
          break;
        case FT_PIXEL_MODE_BGRA: out[c] = row(r)[4 * c + 3]; break;  // premultiplied: alpha is the coverage
        default:
          // Any other pixel mode yields no coverage, and the glyph is skipped.
          coverage.clear();
          return false;
      }
    }
  }
  width = across;
  height = down;
  return true;
}

// Opens the given font file directly at a pixel height, bypassing fontconfig; height follows the
// lfHeight rules.
HFONT CreateFontFromFile(const char* file, int height) {
  LOGFONTA logFont{};
  logFont.lfHeight = height;
  logFont.lfWeight = FW_NORMAL;
  // A null file becomes an empty path, which gives a registered font with no face.
  return MakeFont(logFont, file != nullptr ? file : "");
}

HDC CreateMemoryDC(void* bits, int pitch, int width, int height, int bitsPerPixel, DWORD greenMask) {
  // Only 32- or 16-bit surfaces with a positive size and non-null memory are accepted.
  if (bits == nullptr || width <= 0 || height <= 0 || (bitsPerPixel != 32 && bitsPerPixel != 16)) return nullptr;
  HDC dc = GetDC(nullptr);
  dc->bits = bits;
  // pitch is in bytes and may differ from width times the pixel size; the caller keeps ownership
  // of bits.
  dc->pitch = pitch;
  dc->width = width;
  dc->height = height;
  dc->bitsPerPixel = bitsPerPixel;
  dc->greenMask = greenMask;
  dc->clip = RECT{0, 0, width, height};
  return dc;
}

const char* GetFontFile(HFONT font) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // The string lives inside the font and stays valid until DeleteObject; an unknown font gives "".
  return IsFont(font) ? font->file.c_str() : "";
}

int CountGdiObjects() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // Counts the live fonts, DCs and bitmaps together.
  return static_cast<int>(O().fonts.size() + O().dcs.size() + O().bitmaps.size());
}

}  // namespace platform
