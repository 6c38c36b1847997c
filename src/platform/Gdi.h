// GDI stand-in for system fonts: fonts are faces that fontconfig matches by
// family name (never opened by the name itself) and FreeType renders with
// grey antialiasing; device contexts are pixel memory (DIB sections, display
// surfaces) or a window's, which serves metrics only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Win32.h"

struct HFONT__;
typedef HFONT__* HFONT;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
typedef DWORD COLORREF;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define TRANSPARENT 1
#define OPAQUE 2
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSY 90
#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define LF_FACESIZE 32

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirectA(const LOGFONTA* font);
int GetObjectA(HGDIOBJ object, int size, void* out);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetTextExtentPoint32W(HDC dc, const wchar_t* text, int count, SIZE* size);
// Only DT_CALCRECT is honoured: the rectangle grows to the widest line.
int DrawTextExW(HDC dc, wchar_t* text, int count, RECT* rect, UINT format, void* params);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// y is the top of the text cell.
BOOL TextOutW(HDC dc, int x, int y, const wchar_t* text, int count);

struct FT_Bitmap_;

namespace platform {

// The coverage (0 transparent to 255 solid) of each pixel of a FreeType glyph
// bitmap, top row first, width x height bytes, whatever the bitmap's pixel
// mode (1-bit, 2-, 4- and 8-bit grey, horizontal and vertical LCD, BGRA);
// false for a mode it does not know or an empty bitmap.
bool GlyphCoverage(const FT_Bitmap_& bitmap, std::vector<uint8_t>& coverage, int& width, int& height);
// A font on the face in a file (tests: faces fontconfig does not list);
// height as for CreateFontA.
HFONT CreateFontFromFile(const char* file, int height);

// A device context over 32-bit (0x00RRGGBB words) or 16-bit (5-6-5 or
// 5-5-5 by the green mask) pixels, clipped to width x height. DeleteDC ends it.
HDC CreateMemoryDC(void* bits, int pitch, int width, int height, int bitsPerPixel, DWORD greenMask);
// The file fontconfig matched for a font (empty when none): tests look.
const char* GetFontFile(HFONT font);
// Number of live device contexts and fonts (tests).
int CountGdiObjects();

}  // namespace platform
