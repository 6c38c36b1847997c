// SysFont: creation, measuring and the two drawing paths.
#include "graphics/SysFont.h"

#include <algorithm>
#include <memory>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"

namespace Kite {

namespace {

// Divides to the nearest integer with halves rounded away from zero, in 64 bits so the product
// cannot overflow, and gives -1 for a zero denominator. Example: (10, 96, 72) is (960 + 36) / 72 =
// 13.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * numerator;
    const int64_t half = (denominator > 0) == (product >= 0) ? denominator / 2 : -denominator / 2;
    return static_cast<int>((product + half) / denominator);
}

HWND AppWindow(KiteAppBase* app) { return app != nullptr ? app->mHWnd : nullptr; }

}  // namespace

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
    mApp = gApp;
    // Converts points to pixels at 96 per inch and negates the result, so that GDI matches the
    // character height rather than the cell height: 12 points gives -16.
    const int height = -MulDiv(pointSize, 96, 72);
    Init(CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE, ANSI_CHARSET,
                     OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     face.c_str()));
}

SysFont::SysFont(const std::string& face) {
    mApp = gApp;
    // The window's device context supplies the vertical resolution: at 120 dpi, 8 points is
    // MulDiv(8, 120, 72) = 13 pixels, passed as -13.
    HDC dc = GetDC(AppWindow(mApp));
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(AppWindow(mApp), dc);
    Init(CreateFontA(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

void SysFont::Init(HFONT font) {
    mHFont = font;
    HDC dc = GetDC(AppWindow(mApp));
    HGDIOBJ old = SelectObject(dc, mHFont);
    TEXTMETRICA metrics{};
    // Ascent and height change only when the metrics are read; otherwise they keep their earlier
    // values. The old object is selected back before the context is released.
    if (GetTextMetricsA(dc, &metrics)) {
        mAscent = metrics.tmAscent;
        mHeight = metrics.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(AppWindow(mApp), dc);
}

SysFont::~SysFont() { DeleteObject(mHFont); }

Font* SysFont::Duplicate() {
    LOGFONTA logFont{};
    // The copy gets its own font handle, built from this one's description, so each destructor
    // deletes a different handle.
    GetObjectA(mHFont, sizeof(logFont), &logFont);
    auto* copy = new SysFont();
    copy->mApp = mApp;
    copy->mHFont = CreateFontIndirectA(&logFont);
    copy->mAscent = mAscent;
    copy->mHeight = mHeight;
    return copy;
}

int SysFont::StringWidth(const std::wstring& text) {
    HDC dc = GetDC(AppWindow(mApp));
    HGDIOBJ old = SelectObject(dc, mHFont);
    int width = 0;
    // On Windows 9x the width comes from GetTextExtentPoint32W. Elsewhere DT_CALCRECT has
    // DrawTextExW measure into rect without drawing; that call takes a writable buffer, hence the
    // copy, and DT_NOPREFIX keeps '&' as a character.
    if (IsWindows9x()) {
        SIZE size{};
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) width = size.cx;
    } else {
        RECT rect{0, 0, 0, 0};
        std::wstring copy = text;
        DrawTextExW(dc, copy.data(), static_cast<int>(copy.size()), &rect, DT_CALCRECT | DT_NOPREFIX, nullptr);
        width = rect.right;
    }
    SelectObject(dc, old);
    ReleaseDC(AppWindow(mApp), dc);
    return width;
}

void SysFont::DrawPasses(HDC dc, int left, int top, const std::wstring& text, COLORREF color) {
    const int count = static_cast<int>(text.size());
    // The black shadow goes one pixel down and right, under the coloured pass; simulated bold
    // repeats each pass one pixel further right.
    if (mShadow) {
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, left + 1, top + 1, text.c_str(), count);
        if (mSimulatedBold) TextOutW(dc, left + 2, top + 1, text.c_str(), count);
    }
    SetTextColor(dc, color);
    TextOutW(dc, left, top, text.c_str(), count);
    if (mSimulatedBold) TextOutW(dc, left + 1, top, text.c_str(), count);
}

MemoryImage* SysFont::RenderText(const std::wstring& text, const Color& color) {
    const int width = StringWidth(text), height = mHeight;
    auto* image = new MemoryImage(mApp != nullptr ? static_cast<ImageHost*>(mApp) : ImageHost::Global());
    // Empty text or a zero height returns an image that was never created, which DrawString
    // recognises by its zero width.
    if (width <= 0 || height <= 0) return image;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, mHFont);
    BITMAPINFO info{};
    // A negative height makes the bitmaps top-down, so index y * width + x of the bits matches the
    // memory image's layout.
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    uint32_t* bits[2] = {nullptr, nullptr};
    HBITMAP bitmaps[2] = {};
    const COLORREF rgb = RGB(color.red, color.green, color.blue);
    // Bitmap 0 starts white and bitmap 1 starts black, and the same text is drawn on each; if
    // either fails to be created, the image is left uncreated.
    for (int i = 0; i < 2; ++i) {
        bitmaps[i] = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits[i]), nullptr, 0);
        if (bitmaps[i] == nullptr) continue;
        std::fill(bits[i], bits[i] + size_t(width) * height, i == 0 ? 0x00FFFFFFu : 0u);
        SelectObject(dc, bitmaps[i]);
        SetBkMode(dc, TRANSPARENT);
        DrawPasses(dc, 0, 0, text, rgb);
    }
    if (bits[0] != nullptr && bits[1] != nullptr) {
        image->Create(width, height);
        uint32_t* out = image->GetBits();
        for (size_t i = 0; out != nullptr && i < size_t(width) * height; ++i) {
            const uint32_t w = bits[0][i] & 0xFFFFFF, k = bits[1][i] & 0xFFFFFF;
            // Equal results mean the pixel is fully covered; white over white and black over black
            // mean the text missed it, so it stays transparent.
            if (w == k) {
                out[i] = 0xFF000000u | w;
            } else if (w == 0xFFFFFF && k == 0) {
                out[i] = 0;
            } else {
                uint32_t pixel = 0;
                int alpha = 255;
                // Per channel, over white w = a*c + 255 - a and over black k = a*c (in 0..255
                // units), so a = k - w + 255 and c = k * 255 / a. Example: w 200 and k 80 give a
                // 135 and c 151. The pixel takes the smallest alpha of the three channels.
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int wc = (w >> shift) & 0xFF, kc = (k >> shift) & 0xFF;
                    const int a = std::clamp(kc - wc + 255, 0, 255);
                    const int value = a == 0 ? 0 : std::min(255, kc * 255 / a);
                    pixel |= uint32_t(value) << shift;
                    alpha = std::min(alpha, a);
                }
                out[i] = (uint32_t(alpha) << 24) | pixel;
            }
        }
        image->BitsChanged();
    }
    SelectObject(dc, oldFont);
    for (HBITMAP bitmap : bitmaps)
        if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                         const Rect& clipRect) {
    Image* dest = g->mDestImage;
    auto* display = dynamic_cast<DDImage*>(dest);
    // The screen that Direct3D draws cannot be locked for GDI; a lock taken
    // behind the device's back (after ending its scene) would have the next
    // 3-D draw of the frame open a new scene, which clears the screen. The
    // text goes the memory way instead: as a picture drawn by the device, in
    // its place among the frame's other draws.
    if (display != nullptr && display->UsesD3D()) display = nullptr;
    if (display != nullptr) {
        if (display->GetSurface() == nullptr) return;
        // A surface that was already locked is left locked; only a lock taken here is undone.
        const bool wasLocked = display->mLockCount > 0;
        if (!wasLocked && !display->LockSurface()) return;
        const DDSURFACEDESC2& desc = display->mLockedSurfaceDesc;
        HDC dc = platform::CreateMemoryDC(desc.lpSurface, desc.lPitch, static_cast<int>(desc.dwWidth),
                                          static_cast<int>(desc.dwHeight),
                                          static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount),
                                          desc.ddpfPixelFormat.dwGBitMask);
        if (dc != nullptr) {
            HGDIOBJ old = SelectObject(dc, mHFont);
            SetBkMode(dc, TRANSPARENT);
            IntersectClipRect(dc, clipRect.x, clipRect.y, clipRect.x + clipRect.width, clipRect.y + clipRect.height);
            // y is the baseline, so the top row is y minus the ascent, plus one. GDI knows nothing
            // of the Graphics translation, so it is added here, while the clip rectangle is used
            // as given.
            const int top = y - mAscent + 1;
            DrawPasses(dc, static_cast<int>(x + g->mTransX), static_cast<int>(top + g->mTransY), text,
                       RGB(color.red, color.green, color.blue));
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (!wasLocked) display->UnlockSurface();
        display->DropMemoryData();
        return;
    }
    if (dest == nullptr || dest->GetWidth() <= 0 || dest->GetHeight() <= 0) return;
    std::unique_ptr<MemoryImage> image(RenderText(text, color));
    // DrawImage places the rendered text with its top at y minus the ascent, and the unique_ptr
    // deletes the image afterwards.
    if (image->GetWidth() > 0) g->DrawImage(image.get(), x, y - mAscent);
}

} // namespace Kite
