// Bitmap fonts: the descriptor commands and their errors, width tables,
// layer selection and scaling, measuring, the order buckets of drawing, and
// golden pictures of the sample fonts with a few glyph pixels checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ImageFiles.h"
#include "TestImages.h"
#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DrawHelpers.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "resources/ResourceManager.h"
#include "swtri/SwRasterizer.h"
#include "ui/StaticWidget.h"

using namespace Kite;

namespace {

// A glyph sheet: each 4 x 8 cell i holds a solid block of i + 1 pixels
// wide, the rest transparent.
std::vector<uint32_t> Sheet(int cells) {
    std::vector<uint32_t> px(static_cast<size_t>(cells) * 4 * 8, 0);
    for (int c = 0; c < cells; ++c)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x <= c && x < 4; ++x) px[static_cast<size_t>(y) * cells * 4 + c * 4 + x] = 0xFFFFFFFFu;
    return px;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InterceptMessageBoxes(true);
        platform::TakeMessageBoxRecords();
        dir = KiteTest::TempDir() + "/fonts";
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(KiteTest::WriteFile(dir + "/sheet.png", KiteTest::EncodePng(16, 8, Sheet(4))));
        app = std::make_unique<KiteAppBase>();
    }
    void TearDown() override {
        app.reset();
        platform::InterceptMessageBoxes(false);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    }

    std::unique_ptr<ImageFont> Load(const std::string& descriptor) {
        return std::make_unique<ImageFont>(app.get(), Write("font.txt", descriptor));
    }

    // A white 9 x 8 strip with its width table ('a' 4 wide, 'b' 5), declared
    // as the width-table font `id`: the manifest's element.
    std::string WidthTableFont(const std::string& id) {
        std::vector<uint32_t> px(9 * 8, 0xFFFFFFFF);
        EXPECT_TRUE(KiteTest::WriteFile(dir + "/strip.png", KiteTest::EncodePng(9, 8, px)));
        Write("table.txt", "3 7\na 4\nb 5\n");
        return "<Font id=\"" + id + "\" path=\"" + dir + "/table.txt\" image=\"" + dir + "/strip.png\"/>";
    }
    // The strip a width-table font of the resource manager draws from.
    static MemoryImage* StripOf(Font* font) {
        auto* imageFont = dynamic_cast<ImageFont*>(font);
        return imageFont != nullptr ? dynamic_cast<MemoryImage*>(imageFont->mFontData->mHeldStrip) : nullptr;
    }
    // The pixels of a 20 x 10 picture drawn in red.
    static int RedPixels(MemoryImage& image) {
        int red = 0;
        for (int i = 0; i < 200; ++i) red += (image.GetBits()[i] >> 16 & 0xFF) > 200;
        return red;
    }

    // The texts of the boxes shown since the last call.
    std::vector<std::string> Popups() {
        std::vector<std::string> texts;
        for (const auto& record : platform::TakeMessageBoxRecords()) texts.push_back(record.text);
        return texts;
    }

    std::string dir;
    std::unique_ptr<KiteAppBase> app;
};

const char* kTwoLayers =
    "Define Chars ('a' 'b' 'c' 'd');\n"
    "CreateLayer main;\n"
    "LayerSetImage main \"sheet.png\";\n"
    "LayerSetAscent main 8;\n"
    "LayerSetCharWidths main Chars (5 6 7 8);\n"
    "CreateHorzSpanRectList Cells (0 0 99 8) (4 4 4 4);\n"
    "LayerSetImageMap main Chars Cells;\n"
    "LayerSetKerningPairs main (\"ab\") (-2);\n"
    "LayerSetSpacing main 1;\n"
    "LayerSetBaseOrder main 10;\n"
    "CreateLayerFrom Shadow MAIN;\n"
    "LayerSetOffset shadow (1 2);\n"
    "LayerSetColorMult shadow (0 0 0 0.5);\n"
    "LayerSetBaseOrder shadow 0;\n";

}  // namespace

TEST_F(FontTest, MeasuresWithKerningAndSpacing) {
    auto font = Load(kTwoLayers);
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(font->GetAscent(), 8);
    EXPECT_EQ(font->GetHeight(), 8);  // the default height: the tallest glyph
    // One character: its width alone; each further one adds spacing and kerning.
    EXPECT_EQ(font->StringWidth(L"a"), 5);
    EXPECT_EQ(font->StringWidth(L"ab"), 5 + 6 + 1 - 2);
    EXPECT_EQ(font->StringWidth(L"ba"), 6 + 5 + 1);
    EXPECT_EQ(font->CharWidthKern(L'b', L'a'), 6 - 2 + 1);
    EXPECT_EQ(font->CharWidth(L'b'), 6);
    // A character not in the map measures as character 0: nothing.
    EXPECT_EQ(font->StringWidth(L"z"), 0);
    // Loading drops the defines.
    EXPECT_EQ(font->GetDefine(L"Chars"), L"");
}

TEST_F(FontTest, DrawsLayersInOrderBuckets) {
    auto font = Load(kTwoLayers);
    KiteTest::RecordingImage dest(100, 50);
    Graphics g(&dest);
    g.SetColor(Color(200, 100, 50, 255));
    std::vector<Rect> rects;
    int width = 0;
    font->DrawStringEx(&g, 10, 20, L"ab", Color(200, 100, 50, 255), Rect(0, 0, 100, 50), &rects, &width);
    EXPECT_EQ(width, 5 + 6 + 1 - 2);
    ASSERT_EQ(dest.calls.size(), 4u);
    // The shadow layer (bucket 128) under the main layer (bucket 138) across the string.
    EXPECT_NE(dest.calls[0].find("11,14"), std::string::npos) << dest.calls[0];  // a: 10+1, 20+2-8
    EXPECT_NE(dest.calls[0].find("0,0,0,127"), std::string::npos) << dest.calls[0];
    EXPECT_NE(dest.calls[1].find("15,14"), std::string::npos) << dest.calls[1];  // b: pen 14
    EXPECT_NE(dest.calls[2].find("10,12"), std::string::npos) << dest.calls[2];
    EXPECT_NE(dest.calls[2].find("200,100,50,255"), std::string::npos) << dest.calls[2];
    EXPECT_NE(dest.calls[3].find("14,12"), std::string::npos) << dest.calls[3];
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].x, 10);
    EXPECT_EQ(rects[1].x, 11);  // the order of the glyphs, not of the buckets
    // The drawing context's colour and colorize flag are left as they were.
    EXPECT_EQ(g.GetColor(), Color(200, 100, 50, 255));
    EXPECT_FALSE(g.GetColorizeImages());
}

TEST_F(FontTest, CommandPoolLimitsOneDraw) {
    auto font = Load(kTwoLayers);
    KiteTest::RecordingImage dest(100, 50);
    Graphics g(&dest);
    int width = 0;
    std::vector<Rect> rects;
    font->DrawStringEx(&g, 0, 10, std::wstring(3000, L'c'), Color::White, Rect(), &rects, &width);
    // Two layers per character: 2048 characters fit, each advancing its
    // width 7 and the spacing 1 (a character follows each of them).
    EXPECT_EQ(rects.size(), 4096u);
    EXPECT_EQ(width, 2048 * 8);
    EXPECT_EQ(rects.back().x, 2047 * 8 + 1);  // the shadow layer of the last one
}

TEST_F(FontTest, OrderBucketsClampAndDrawModes) {
    auto font = Load(std::string(kTwoLayers) +
                     "LayerSetCharOrders main ('a' 'b') (-500 500);\n"
                     "LayerSetDrawMode shadow 1;\n");
    KiteTest::RecordingImage dest(100, 50);
    Graphics g(&dest);
    font->DrawString(&g, 0, 10, L"ba", Color::White, Rect());
    ASSERT_EQ(dest.calls.size(), 4u);
    // 'a' of main falls into the first bucket, before both shadows; 'b' into the last.
    EXPECT_NE(dest.calls[0].find("255,255,255,255"), std::string::npos) << dest.calls[0];
    EXPECT_NE(dest.calls[1].find(",1"), std::string::npos) << dest.calls[1];  // additive shadow
    EXPECT_EQ(g.GetDrawMode(), 0);
}

TEST_F(FontTest, PointSizesScaleLayers) {
    auto font = Load(std::string(kTwoLayers) +
                     "SetDefaultPointSize 16;\n"
                     "LayerSetPointSize main 16;\n"
                     "LayerSetPointSize shadow 16;\n"
                     "CreateLayer big;\nLayerPointRange big 20 -1;\n");
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetPointSize(), 16);
    EXPECT_EQ(font->StringWidth(L"d"), 8);
    font->SetPointSize(12);
    EXPECT_EQ(font->StringWidth(L"d"), 6);  // 8 * 0.75
    EXPECT_EQ(font->GetAscent(), 6);
    ASSERT_EQ(font->mActiveLayers.size(), 2u);
    // The glyph images were scaled by the same factor.
    const ActiveFontLayer& main = font->mActiveLayers.front();
    EXPECT_TRUE(main.mOwnsImage);
    EXPECT_EQ(main.mActiveRects.at(L'd').width, 3);
    EXPECT_EQ(main.mActiveRects.at(L'd').height, 6);
    // A duplicate copies the scaled images: either font can go first.
    std::unique_ptr<Font> copy(font->Duplicate());
    font.reset();
    KiteTest::RecordingImage dest(50, 50);
    Graphics g(&dest);
    copy->DrawString(&g, 0, 10, L"d", Color::White, Rect());
    EXPECT_EQ(dest.calls.size(), 2u);
    // From 20 points on the third layer applies too.
    auto big = Load(std::string(kTwoLayers) + "CreateLayer big;\nLayerPointRange big 20 -1;\n");
    big->SetPointSize(20);
    big->Prepare();
    EXPECT_EQ(big->mActiveLayers.size(), 3u);
}

TEST_F(FontTest, TagsChooseLayers) {
    auto font = Load(std::string(kTwoLayers) + "LayerRequireTags shadow ('glow');\nLayerExcludeTags main ('Plain');\n");
    font->Prepare();
    EXPECT_EQ(font->mActiveLayers.size(), 1u);
    EXPECT_TRUE(font->AddTag(L"GLOW"));
    EXPECT_FALSE(font->AddTag(L"glow"));  // present in any letter case
    EXPECT_TRUE(font->HasTag(L"Glow"));
    font->Prepare();
    EXPECT_EQ(font->mActiveLayers.size(), 2u);
    EXPECT_TRUE(font->AddTag(L"plain"));
    EXPECT_EQ(font->StringWidth(L"a"), 5);  // only the shadow layer: measuring rebuilds
    font->Prepare();
    EXPECT_EQ(font->mActiveLayers.size(), 1u);
    EXPECT_TRUE(font->RemoveTag(L"PLAIN"));
    EXPECT_FALSE(font->RemoveTag(L"plain"));
}

TEST_F(FontTest, DescriptorErrors) {
    struct Case {
        std::string extra;
        std::string message;
    };
    const Case cases[] = {
        {"LayerSetDrawMode main 2", "Invalid Paramater Type"},
        {"LayerSetCharWidths main ('a' 'b' 'c') (1 2)", "List Size Mismatch"},
        {"LayerSetKerningPairs main (\"abc\") (1)", "Invalid Paramater Type"},
        {"LayerSetImageMap main ('a') ((13 0 4 8))", "Image rectangle out of bounds"},
        {"LayerSetImageMap main ('a') ((-1 0 4 8))", "Image rectangle out of bounds"},
        {"LayerSetImageMap main ('a' 'b') ((0 0 4 8))", "List Size Mismatch"},
        {"LayerSetImageMap plain ('a') ((0 0 4 8))", "Undefined Layer"},
        {"CreateLayer plain; LayerSetImageMap plain ('a') ((0 0 4 8))", "Layer image not set"},
        {"CreateLayer MAIN", "Layer Already Exists"},
        {"LayerSetAscent main", "Invalid Number of Parameters"},
        {"LayerSetAscent main x1", "Invalid Paramater Type"},
        {"LayerSetOffset main (1 2 3)", "Invalid Paramater Type"},
        {"LayerSetCharWidths main ('ab') (1)", "Invalid Paramater Type"},
        {"LayerSetImage main \"nothing.png\"", "Failed to Load Image"},
        {"LayerSetColorMult main (1 1 1)", "Invalid Paramater Type"},
        {"Dance main", "Unknown Command"},
        {"LayerSetCharWidths main ('a) (1)", "Unterminated Single Quotes"},
        {"LayerSetCharWidths main (Undefined) (1)", "Unable to Dereference"},
    };
    const std::string base = "CreateLayer main;\nLayerSetImage main \"sheet.png\";\n";
    for (const Case& c : cases) {
        auto font = Load(base + c.extra + ";\nLayerSetAscent main 3;\n");
        EXPECT_FALSE(font->IsLoaded()) << c.extra;
        EXPECT_EQ(font->StringWidth(L"a"), 0);
        std::vector<std::string> popups = Popups();
        ASSERT_FALSE(popups.empty()) << c.extra;
        const std::string& text = popups.front();
        EXPECT_EQ(text.rfind("Font Descriptor Error in " + dir + "/font.txt\r\n" + c.message, 0), 0u)
            << c.extra << " -> " << text;
        EXPECT_NE(text.find(" on Line 3:\r\n\r\n"), std::string::npos) << text;
    }
}

// A descriptor that makes no layer (an empty file above all) would draw every
// text in the font as nothing: it is an error like any other, and the font is
// not loaded.
TEST_F(FontTest, ADescriptorWithoutALayerIsAnError) {
    for (const char* descriptor : {"", "\n  \n", "# made by hand\n", "Define Chars ('a' 'b');\nSetDefaultPointSize 12;\n"}) {
        SCOPED_TRACE(descriptor);
        auto font = Load(descriptor);
        EXPECT_FALSE(font->IsLoaded());
        EXPECT_EQ(font->StringWidth(L"a"), 0);
        const std::vector<std::string> popups = Popups();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups.front(), "Font Descriptor Error in " + dir + "/font.txt\r\nNo Layers Defined");
    }
    // One layer is enough.
    auto font = Load("CreateLayer main;\n");
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_TRUE(Popups().empty());
}

// A descriptor whose last statement has no ';' runs that statement with all
// its characters: the font loads and draws as it does with the ';' (the
// sample's main16.txt without its last one draws every glyph alike). Since a
// file cut short between two statements reads the same, standard error says
// it as a warning with the file and the statement's line, once a run for each
// file (a second font of the file says nothing more), and shows no box. A
// statement cut in its middle still fails as it is, and blanks and comments
// after the last ';' are no statement.
TEST_F(FontTest, ALastStatementWithoutItsSemicolonRunsAndIsSaid) {
    const std::string fonts = std::string(KITE_SOURCE_DIR) + "/gamedata/data/fonts/";
    std::filesystem::copy_file(fonts + "main16.png", dir + "/main16.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::ifstream in(fonts + "main16.txt", std::ios::binary);
    const std::string main16((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(main16.substr(main16.size() - 27), "LayerSetBaseOrder main 10;\n");
    std::string unended = main16;
    unended.erase(unended.size() - 2, 1);
    // The text drawn in a font, pixel by pixel.
    auto drawn = [](ImageFont& font, const std::wstring& text) {
        MemoryImage image;
        image.Create(font.StringWidth(text) + 8, font.GetHeight() + 8);
        Graphics g(&image);
        g.FillRect(Rect(0, 0, image.GetWidth(), image.GetHeight()));
        font.DrawString(&g, 4, 4 + font.GetAscent(), text, Color(236, 210, 150), Rect());
        return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.GetWidth() * image.GetHeight());
    };
    const std::wstring text = L"Welcome back, Anna! Play 0-9 (AVAT) fj.";
    ImageFont intact(app.get(), Write("main16.txt", main16));
    ASSERT_TRUE(intact.IsLoaded());
    const std::vector<uint32_t> intactText = drawn(intact, text);
    ASSERT_GT(std::count_if(intactText.begin(), intactText.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }), 500);
    testing::internal::CaptureStderr();
    const std::string path = Write("main16-unended.txt", unended);
    ImageFont font(app.get(), path);
    ImageFont again(app.get(), path);  // a tagged copy of the font reads it again
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(drawn(font, text), intactText);
    EXPECT_EQ(drawn(again, text), intactText);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(err, "font descriptor '" + path + "': warning: the last statement has no ';' on line 17\n");

    // A last statement spread over lines is said with the line it begins on;
    // one cut in its middle fails with what it lacks, and says no warning.
    const std::string base = "CreateLayer shadow;\nLayerSetImage shadow \"sheet.png\";\n";
    const struct {
        const char* name;
        std::string last;
        int line;  // 0: loaded with nothing to say
        std::string shown;  // the box's text after the file's name, "": none
    } cases[] = {
        {"created", "CreateLayerFrom main shadow", 3, ""},
        {"spread", "LayerSetCharWidths shadow\n  ('a') (4)\n", 3, ""},
        {"after a whole one", "LayerSetAscent shadow 3;\nLayerSetBaseOrder shadow 2", 4, ""},
        {"cut in its parameters", "LayerSetBaseOrder shadow", 0,
         "\r\nInvalid Number of Parameters on Line 3:\r\n\r\nLayerSetBaseOrder shadow"},
        {"cut in its list", "LayerSetCharWidths shadow ('a') (4", 0,
         "\r\nUnterminated List on Line 3:\r\n\r\nLayerSetCharWidths shadow ('a') (4"},
        {"ended", "LayerSetAscent shadow 3;", 0, ""},
        {"ended, blank lines after", "LayerSetAscent shadow 3;\n\n  \n", 0, ""},
        {"ended, a comment line after", "LayerSetAscent shadow 3;\n# the end\n", 0, ""},
        {"ended, a comment after", "LayerSetAscent shadow 3;   # the end", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(std::string(c.name) + ".txt", base + c.last);
        testing::internal::CaptureStderr();
        ImageFont made(app.get(), file);
        err = testing::internal::GetCapturedStderr();
        const std::vector<std::string> popups = Popups();
        if (!c.shown.empty()) {
            EXPECT_FALSE(made.IsLoaded());
            ASSERT_EQ(popups.size(), 1u);
            EXPECT_EQ(popups.front(), "Font Descriptor Error in " + file + c.shown);
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_TRUE(made.IsLoaded());
        EXPECT_TRUE(popups.empty());
        EXPECT_EQ(err, c.line == 0 ? std::string()
                                   : "font descriptor '" + file + "': warning: the last statement has no ';' on line " +
                                         std::to_string(c.line) + "\n");
    }
}

TEST_F(FontTest, HorzSpanRectListsAndDefines) {
    auto* data = new FontData();
    data->AddRef();
    EXPECT_TRUE(data->LoadText(L"CreateHorzSpanRectList Digits (10 20 99 30) (5 7 6);\nDefine Two Digits;"));
    DataElement* digits = data->FindDefine(L"DIGITS");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(data->ElementToText(*digits), L"((10, 20, 5, 30), (15, 20, 7, 30), (22, 20, 6, 30))");
    ASSERT_NE(data->FindDefine(L"two"), nullptr);
    EXPECT_EQ(data->ElementToText(*data->FindDefine(L"two")), data->ElementToText(*digits));
    data->Release();
}

TEST_F(FontTest, WidthTables) {
    const std::string table = Write("table.txt", "3 7\na 4\nb 5 C\n6\n");
    std::vector<uint32_t> px(15 * 8, 0xFFFFFFFF);
    auto strip = std::make_unique<DDImage>(nullptr);
    strip->SetBits(px.data(), 15, 8);
    ImageFont font(strip.get(), table);
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetAscent(), 7);
    EXPECT_EQ(font.GetHeight(), 8);
    EXPECT_EQ(font.StringWidth(L" "), 3);
    EXPECT_EQ(font.StringWidth(L"ab"), 9);
    // Missing capitals use the small letter, and the other way round.
    EXPECT_EQ(font.StringWidth(L"A"), 4);
    EXPECT_EQ(font.StringWidth(L"c"), 6);
    EXPECT_EQ(font.mFontData->mLayers.front().mChars[L'C'].mImageRect.x, 9);

    ImageFont missing(strip.get(), dir + "/none.txt");
    EXPECT_FALSE(missing.IsLoaded());
}

// Width tables are UTF-8: a character takes as many bytes as it needs, and
// the glyphs after it keep their places in the strip. A table that cannot be
// read to its end is not loaded.
TEST_F(FontTest, WidthTablesReadUtf8AndRefuseDamagedTables) {
    std::vector<uint32_t> px(40 * 8, 0xFFFFFFFF);
    auto strip = std::make_unique<DDImage>(nullptr);
    strip->SetBits(px.data(), 40, 8);
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"accents", "3 7\na 4\n\xC3\xA9 5\nb 6\n\xE2\x82\xAC 7\n\xF0\x9F\x99\x82 2\nz 1\n", true},
        {"byte-order mark", "\xEF\xBB\xBF" "3 7\na 4\n", true},
        {"Latin-1 byte", "3 7\na 4\n\xE9 5\nb 6\n", false},
        {"character without a width", "3 7\na 4\n\xC3\xA9\n", false},
        {"width that is no number", "3 7\na 4\nb x\n", false},
        {"no header", "a 4\n", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFont font(strip.get(), Write("utf8.txt", c.text));
        EXPECT_EQ(font.IsLoaded(), c.loads);
        if (!c.loads) {
            EXPECT_EQ(font.StringWidth(L"a"), 0);
            continue;
        }
        EXPECT_EQ(font.StringWidth(L"a"), 4);
    }
    ImageFont font(strip.get(), Write("utf8.txt", cases[0].text));
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.StringWidth(L"\u00e9"), 5);
    EXPECT_EQ(font.StringWidth(L"caf\u00e9 \u20ac\U0001F642z"), 0 + 4 + 0 + 5 + 3 + 7 + 2 + 1);  // no c or f in the table
    const FontLayer& layer = font.mFontData->mLayers.front();
    EXPECT_EQ(layer.mChars.at(L'b').mImageRect, Rect(9, 0, 6, 8));
    EXPECT_EQ(layer.mChars.at(L'\u20ac').mImageRect, Rect(15, 0, 7, 8));
    EXPECT_EQ(layer.mChars.at(L'z').mImageRect, Rect(24, 0, 1, 8));
}

// A copy of a width-table font ("!ref:") made in another group keeps
// drawing after the original's group is unloaded: the strip lives as long as
// any font drawing from it.
TEST_F(FontTest, ReferencesToWidthTableFontsOutliveTheOriginal) {
    ResourceManager& resources = *app->mResourceManager;
    const std::string manifest = "<ResourceManifest><Resources id=\"ORIGINAL\">" + WidthTableFont("TABLE") +
                                 "</Resources><Resources id=\"COPIES\"><Font id=\"COPY\" "
                                 "path=\"!ref:TABLE\"/></Resources></ResourceManifest>";
    ASSERT_TRUE(resources.ParseResourcesData(manifest.data(), manifest.size(), "fonts.xml"));
    ASSERT_TRUE(resources.LoadGroup("ORIGINAL")) << resources.GetErrorText();
    ASSERT_TRUE(resources.LoadGroup("COPIES")) << resources.GetErrorText();
    MemoryImage* strip = StripOf(resources.GetFont("TABLE"));
    ASSERT_NE(strip, nullptr);
    resources.UnloadGroup("ORIGINAL");
    ASSERT_EQ(resources.GetFont("TABLE"), nullptr);
    // The strip itself is still there (not only memory that still looks like it).
    EXPECT_TRUE(app->HasMemoryImage(strip));
    Font* copy = resources.GetFont("COPY");
    ASSERT_NE(copy, nullptr);
    MemoryImage image;
    image.Create(20, 10);
    Graphics g(&image);
    copy->DrawString(&g, 1, 8, L"ab", Color(255, 0, 0), Rect());
    EXPECT_EQ(RedPixels(image), 9 * 8);
    resources.UnloadGroup("COPIES");
}

// The fonts of a group unloaded while a label still draws with them (a
// script's UploadResourceGroup of the group of the shown screen) live on with
// the label, and go with it.
TEST_F(FontTest, FontsOfAnUnloadedGroupLiveWhileALabelDrawsWithThem) {
    ResourceManager& resources = *app->mResourceManager;
    const std::string manifest =
        "<ResourceManifest><Resources id=\"Init\">" + WidthTableFont("LABEL") + "</Resources></ResourceManifest>";
    ASSERT_TRUE(resources.ParseResourcesData(manifest.data(), manifest.size(), "fonts.xml"));
    ASSERT_TRUE(resources.LoadGroup("Init")) << resources.GetErrorText();
    Font* font = resources.GetFont("LABEL");
    MemoryImage* strip = StripOf(font);
    ASSERT_NE(strip, nullptr);
    auto label = std::make_unique<StaticWidget>();
    label->SetAttribute("Font", "LABEL");
    ASSERT_EQ(label->font.get(), font);
    label->SetText(L"ab");
    label->SetColor(1, Color(255, 0, 0));
    label->Resize(0, 0, 20, 10);
    auto reds = [&] {
        MemoryImage image;
        image.Create(20, 10);
        Graphics g(&image);
        label->Draw(&g);
        return RedPixels(image);
    };
    const int drawn = reds();
    EXPECT_EQ(drawn, 9 * 8);
    resources.UnloadGroup("Init");
    EXPECT_EQ(resources.GetFont("LABEL"), nullptr);
    EXPECT_TRUE(app->HasMemoryImage(strip));
    EXPECT_EQ(reds(), drawn);
    // Loaded again, the group makes a font of its own; the label keeps its.
    ASSERT_TRUE(resources.LoadGroup("Init")) << resources.GetErrorText();
    EXPECT_NE(resources.GetFont("LABEL"), nullptr);
    EXPECT_EQ(reds(), drawn);
    label.reset();
    EXPECT_FALSE(app->HasMemoryImage(strip));  // gone with its last drawer
    resources.UnloadGroup("Init");
}

TEST_F(FontTest, GoldenSampleFonts) {
    const std::string data = std::string(KITE_SOURCE_DIR) + "/gamedata/";
    struct Case {
        const char* descriptor;
        const char* golden;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"data/fonts/main16.txt", "golden_font_main16", L"Tamberlow AV 42"},
        {"data/fonts/title32.txt", "golden_font_title32", L"River Mill"},
        {"data/fonts/text_big40.txt", "golden_font_text_big40", L"OLD MILL 7!"},
        {"data/fonts/small12.txt", "golden_font_small12", L"Width table: Tamberlow 2"},
    };
    for (const Case& c : cases) {
        const std::string path = data + c.descriptor;
        const bool table = path.find("small12") != std::string::npos;
        std::unique_ptr<DDImage> strip(table ? app->LoadImageFile(data + "data/fonts/small12.png", true) : nullptr);
        std::unique_ptr<ImageFont> made(table ? new ImageFont(strip.get(), path) : new ImageFont(app.get(), path));
        ImageFont& font = *made;
        ASSERT_TRUE(font.IsLoaded()) << c.descriptor;
        MemoryImage image;
        image.Create(font.StringWidth(c.text) + 8, font.GetHeight() + 8);
        Graphics g(&image);
        g.FillRect(Rect(0, 0, image.GetWidth(), image.GetHeight()));  // opaque black
        font.DrawString(&g, 4, 4 + font.GetAscent(), c.text, Color(255, 220, 120), Rect());
        KiteTest::CheckGolden(c.golden, image);
    }
    // By hand: in the bold 32-pixel face the stem of an 'I' is solid font
    // colour (its outline layer lies under it), and past the glyph's advance
    // the row stays background.
    ImageFont font(app.get(), data + "data/fonts/title32.txt");
    MemoryImage image;
    image.Create(40, 30);
    Graphics g(&image);
    g.FillRect(Rect(0, 0, 40, 30));
    font.DrawString(&g, 2, 28, L"I", Color(255, 220, 120), Rect());
    // Pixels of the stem's row in font colour (the blitter's integer blend
    // may lose a step of a channel).
    auto solidInStem = [&](MemoryImage& picture) {
        int solid = 0;
        for (int x = 2; x < 2 + font.CharWidth(L'I'); ++x) {
            const uint32_t p = picture.GetBits()[15 * 40 + x];
            solid += std::abs(int((p >> 16) & 0xFF) - 255) <= 3 && std::abs(int((p >> 8) & 0xFF) - 220) <= 3 &&
                     std::abs(int(p & 0xFF) - 120) <= 3;
        }
        return solid;
    };
    EXPECT_GE(solidInStem(image), 2);
    for (int x = 2 + font.CharWidth(L'I') + 2; x < 40; ++x)
        EXPECT_EQ(image.GetBits()[15 * 40 + x] & 0xFFFFFF, 0u) << x;
    // Above the cap height nothing is drawn.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(image.GetBits()[2 * 40 + x] & 0xFFFFFF, 0u) << x;
    // Text drawn through a matrix (scene texts) takes the layers in list
    // order: the sample font lists its outline before "main", so the stem is
    // font colour there too, not the black of the outline.
    SwRasterizerInit();
    MemoryImage turned;
    turned.Create(40, 30);
    Graphics tg(&turned);
    tg.FillRect(Rect(0, 0, 40, 30));
    tg.SetFont(&font);
    tg.SetColor(Color(255, 220, 120));
    DrawStringMatrix(&tg, L"I", Matrix3(), 2, 28);
    EXPECT_GE(solidInStem(turned), 2);
}
