// System fonts over the GDI stand-in: the height rule, face matching that
// never opens a path, widths, the memory-image path with its recovered
// alpha, shadow and simulated bold, duplicates, and a golden picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestImages.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/Gdi.h"

using namespace Kite;

namespace {

int LogicalHeight(HFONT font) {
    LOGFONTA logFont{};
    EXPECT_EQ(GetObjectA(font, sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
    return logFont.lfHeight;
}

// Counts the pixels of an image by alpha: opaque, partial, transparent.
struct AlphaCounts {
    int opaque = 0, partial = 0, clear = 0;
};

AlphaCounts Count(MemoryImage& image) {
    AlphaCounts counts;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i) {
        const uint32_t alpha = image.GetBits()[i] >> 24;
        (alpha == 255 ? counts.opaque : alpha == 0 ? counts.clear : counts.partial)++;
    }
    return counts;
}

}  // namespace

TEST(SysFontTest, HeightRuleAndMetrics) {
    SysFont font("DejaVu Sans", 12, false, false, false);
    EXPECT_EQ(LogicalHeight(font.mHFont), -16);
    EXPECT_GT(font.GetAscent(), 10);
    EXPECT_GT(font.GetHeight(), font.GetAscent());
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);
    EXPECT_NE(std::string(platform::GetFontFile(font.mHFont)).find("DejaVuSans"), std::string::npos);

    SysFont overlay("Tahoma");  // absent here: fontconfig gives a stand-in face
    EXPECT_EQ(LogicalHeight(overlay.mHFont), -11);  // 8 points at 96 dots per inch
    EXPECT_GT(overlay.GetHeight(), 0);
}

TEST(SysFontTest, FaceNamesAreNeverPaths) {
    for (const char* face : {"/etc/passwd", "../../etc/hostname", "C:\\Windows\\Fonts\\evil.ttf", ""}) {
        SysFont font(face, 10, false, false, false);
        const std::string file = platform::GetFontFile(font.mHFont);
        EXPECT_NE(file, face);
        EXPECT_EQ(file.rfind("/usr/share/fonts/", 0), 0u) << face << " -> " << file;
    }
}

TEST(SysFontTest, WidthsAndStyles) {
    SysFont regular("DejaVu Sans", 12, false, false, false);
    SysFont bold("DejaVu Sans", 12, true, false, false);
    EXPECT_EQ(regular.StringWidth(L""), 0);
    EXPECT_GT(regular.StringWidth(L"Tamberlow"), regular.StringWidth(L"Tamber"));
    EXPECT_EQ(regular.CharWidth(L'W'), regular.StringWidth(L"W"));
    EXPECT_GT(bold.StringWidth(L"Tamberlow"), regular.StringWidth(L"Tamberlow"));
    EXPECT_NE(std::string(platform::GetFontFile(bold.mHFont)).find("Bold"), std::string::npos);
    // Measuring with line breaks gives the widest line.
    EXPECT_EQ(regular.StringWidth(L"Mill\nTamberlow"), regular.StringWidth(L"Tamberlow"));
}

TEST(SysFontTest, MemoryImagesGetColourAndAlpha) {
    SysFont font("DejaVu Sans", 16, true, false, false);
    std::unique_ptr<MemoryImage> text(font.RenderText(L"Hill", Color(40, 120, 200)));
    ASSERT_EQ(text->GetWidth(), font.StringWidth(L"Hill"));
    ASSERT_EQ(text->GetHeight(), font.GetHeight());
    AlphaCounts counts = Count(*text);
    EXPECT_GT(counts.opaque, 20);   // inside the stems
    EXPECT_GT(counts.partial, 5);   // antialiased edges
    EXPECT_GT(counts.clear, counts.opaque);
    // Solid pixels carry the text colour; clear ones nothing.
    for (int i = 0; i < text->GetWidth() * text->GetHeight(); ++i) {
        const uint32_t p = text->GetBits()[i];
        if ((p >> 24) == 255) {
            EXPECT_EQ(p & 0xFFFFFF, 0x2878C8u);
        }
        if ((p >> 24) == 0) {
            EXPECT_EQ(p, 0u);
        }
    }

    // Drawn through the drawing context at (x, y - ascent), clipped by it.
    MemoryImage dest;
    dest.Create(120, 40);
    Graphics g(&dest);
    g.SetColor(Color(40, 120, 200));
    g.SetFont(&font);
    g.DrawString(L"Hill", 10, 30);
    EXPECT_GT(Count(dest).opaque, 20);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(dest.GetBits()[y * 120 + x] >> 24, 0u);
}

TEST(SysFontTest, ShadowBoldAndDuplicates) {
    SysFont plain("DejaVu Sans", 14, false, false, false);
    SysFont shadowed("DejaVu Sans", 14, false, false, false);
    shadowed.mShadow = true;
    shadowed.mSimulatedBold = true;
    std::unique_ptr<MemoryImage> a(plain.RenderText(L"ab", Color::White));
    std::unique_ptr<MemoryImage> b(shadowed.RenderText(L"ab", Color::White));
    // The shadow passes draw black at +1/+1 and +2/+1, the bold pass one pixel
    // right: more of the picture is covered.
    EXPECT_GT(Count(*b).opaque + Count(*b).partial, Count(*a).opaque + Count(*a).partial);
    bool black = false;
    for (int i = 0; i < b->GetWidth() * b->GetHeight(); ++i) black |= b->GetBits()[i] == 0xFF000000u;
    EXPECT_TRUE(black);

    std::unique_ptr<Font> copy(shadowed.Duplicate());
    auto* sys = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sys, nullptr);
    EXPECT_FALSE(sys->mShadow);
    EXPECT_FALSE(sys->mSimulatedBold);
    EXPECT_EQ(sys->GetAscent(), shadowed.GetAscent());
    EXPECT_EQ(LogicalHeight(sys->mHFont), LogicalHeight(shadowed.mHFont));
    std::unique_ptr<MemoryImage> c(sys->RenderText(L"ab", Color::White));
    EXPECT_EQ(Count(*c).opaque, Count(*a).opaque);

    const int before = platform::CountGdiObjects();
    { SysFont extra("DejaVu Sans", 9, false, true, true); }
    EXPECT_EQ(platform::CountGdiObjects(), before);  // fonts and contexts all go
}

TEST(SysFontTest, GoldenSystemFont) {
    SysFont font("DejaVu Sans", 12, false, false, true);
    MemoryImage image;
    image.Create(font.StringWidth(L"Tamberlow 1.0") + 6, font.GetHeight() + 6);
    Graphics g(&image);
    g.FillRect(Rect(0, 0, image.GetWidth(), image.GetHeight()));
    g.SetColor(Color(255, 255, 255));
    g.SetFont(&font);
    g.DrawString(L"Tamberlow 1.0", 3, 3 + font.GetAscent());
    KiteTest::CheckGolden("golden_sysfont", image);
}
