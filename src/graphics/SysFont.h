// SysFont: text in a system font through GDI (our stand-in over fontconfig
// and FreeType). Onto a display image it draws on the surface's pixels;
// into other images it renders the text on white and on black, recovers
// colour and alpha from the pair and draws the result like an image.
#pragma once

#include <string>

#include "graphics/Font.h"
#include "platform/Gdi.h"

namespace Kite {

class KiteAppBase;
class MemoryImage;

class SysFont : public Font {
public:
    HFONT mHFont = nullptr;
    KiteAppBase* mApp = nullptr;
    bool mShadow = false;
    bool mSimulatedBold = false;

    SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline);
    // The 8-point overlay font at the window's vertical resolution.
    explicit SysFont(const std::string& face);
    SysFont(const SysFont&) = delete;
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int StringWidth(const std::wstring& text) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect& clipRect) override;
    Font* Duplicate() override;

    // The text rendered into a new memory image of StringWidth x height,
    // coloured, with alpha from its coverage (the memory-image path).
    MemoryImage* RenderText(const std::wstring& text, const Color& color);

private:
    SysFont() = default;
    void Init(HFONT font);
    // The shadow and text passes onto a device context, the top row at top.
    void DrawPasses(HDC dc, int left, int top, const std::wstring& text, COLORREF color);
};

} // namespace Kite
