// Reading the resource manifest: records, defaults, id prefixes, image and
// font attributes, and every error with its line and file.
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "resources/ResourceManager.h"

using namespace Kite;

namespace {

// The unique_ptr lets Parsed be returned by value while the manager stays at one address, so
// record pointers taken from it remain valid.
struct Parsed {
    std::unique_ptr<ResourceManager> manager = std::make_unique<ResourceManager>(nullptr);
    bool ok = false;
};

// Parses text as if it were read from a file named name; that name appears at the end of error
// messages.
Parsed Parse(const std::string& text, const std::string& name = "res.xml") {
    Parsed p;
    p.ok = p.manager->ParseResourcesData(text.data(), text.size(), name);
    return p;
}

std::string Manifest(const std::string& body) {
    return "<ResourceManifest>\n<Resources id=\"G\">\n" + body + "\n</Resources>\n</ResourceManifest>\n";
}

// Returns null for an unknown id; otherwise it downcasts the map's value to ImageRes. The three
// helpers differ only in their map and type.
ResourceManager::ImageRes* ImageRecord(const Parsed& p, const std::string& id) {
    auto it = p.manager->GetImageMap().find(id);
    return it == p.manager->GetImageMap().end() ? nullptr : static_cast<ResourceManager::ImageRes*>(it->second);
}

ResourceManager::FontRes* FontRecord(const Parsed& p, const std::string& id) {
    auto it = p.manager->GetFontMap().find(id);
    return it == p.manager->GetFontMap().end() ? nullptr : static_cast<ResourceManager::FontRes*>(it->second);
}

ResourceManager::SoundRes* Sound(const Parsed& p, const std::string& id) {
    auto it = p.manager->GetSoundMap().find(id);
    return it == p.manager->GetSoundMap().end() ? nullptr : static_cast<ResourceManager::SoundRes*>(it->second);
}

}  // namespace

TEST(ResourceManifestTest, DefaultsPrefixesAndIds) {
    Parsed p = Parse(
        "<?xml version=\"1.0\"?>\n"
        "<ResourceManifest>\n"
        "  <Resources id=\"Menu\">\n"
        "    <SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
        "    <Image path=\"ui/button.png\"/>\n"
        "    <Image path=\"ui/back.jpg\" id=\"BACK\"></Image>\n"
        "    <Image path=\"!program\" id=\"SCREEN\"/>\n"
        "    <Image path=\"!blank\" id=\"BLANK\"/>\n"
        "  </Resources>\n"
        "  <Resources id=\"Later\">\n"
        "    <Sound path=\"click\"/>\n"
        "    <SetDefaults path=\"\" idprefix=\"\"/>\n"
        "    <Sound path=\"snd/over\" volume=\"0.5\" pan=\"-200\"/>\n"
        "  </Resources>\n"
        "  <Resources id=\"Menu\">\n"
        "    <Sound path=\"x\" id=\"BACK\"/>\n"
        "  </Resources>\n"
        "</ResourceManifest>\n");
    ASSERT_TRUE(p.ok) << p.manager->GetErrorText();
    // Without an id, the file name without its directory or extension is used, behind the prefix:
    // ui/button.png gives IMAGE_button.
    auto* button = ImageRecord(p, "IMAGE_button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->mPath, "images/ui/button.png");
    EXPECT_EQ(button->mGroup, "Menu");
    EXPECT_FALSE(button->mFromProgram);
    // An explicit id also gets the prefix.
    ASSERT_NE(ImageRecord(p, "IMAGE_BACK"), nullptr);
    EXPECT_EQ(ImageRecord(p, "IMAGE_BACK")->mPath, "images/ui/back.jpg");
    // '!' paths stay as written; only "!program" is the program's own.
    EXPECT_TRUE(ImageRecord(p, "IMAGE_SCREEN")->mFromProgram);
    EXPECT_EQ(ImageRecord(p, "IMAGE_SCREEN")->mPath, "!program");
    EXPECT_FALSE(ImageRecord(p, "IMAGE_BLANK")->mFromProgram);
    // Defaults carry over into later groups until changed; an empty path gives "/".
    ASSERT_NE(Sound(p, "IMAGE_click"), nullptr);
    // click in group Later still uses the defaults set in Menu.
    EXPECT_EQ(Sound(p, "IMAGE_click")->mPath, "images/click");
    // -1 volume and 0 pan are what a sound gets without those attributes.
    EXPECT_DOUBLE_EQ(Sound(p, "IMAGE_click")->mVolume, -1.0);
    EXPECT_EQ(Sound(p, "IMAGE_click")->mPan, 0);
    auto* over = Sound(p, "over");
    ASSERT_NE(over, nullptr);
    // The empty default path becomes "/", joined to snd/over.
    EXPECT_EQ(over->mPath, "/snd/over");
    EXPECT_DOUBLE_EQ(over->mVolume, 0.5);
    EXPECT_EQ(over->mPan, -200);
    // A sound may share an image's id; a repeated group collects both declarations.
    ASSERT_NE(Sound(p, "BACK"), nullptr);
    EXPECT_EQ(Sound(p, "BACK")->mGroup, "Menu");
    // Menu counts button, BACK, BLANK and the sound x from its repeated declaration.
    EXPECT_EQ(p.manager->GetGroupResourceCount("Menu"), 4);  // "!program" not counted
    EXPECT_EQ(p.manager->GetGroupResourceCount("Later"), 2);
    // The empty name counts every record, the program's own included: the six counted above plus
    // SCREEN.
    EXPECT_EQ(p.manager->GetGroupResourceCount(""), 7);
    EXPECT_EQ(p.manager->GetGroupResourceCount("Nothing"), 0);
}

TEST(ResourceManifestTest, ImageAttributes) {
    Parsed p = Parse(Manifest(
        "<Image id=\"A\" path=\"a.png\" nopal=\"false\" a4r4g4b4=\"\" ddsurface=\"0\" minsubdivide=\"1\" nobits=\"x\""
        " rows=\" 3xyz\" cols=\"-2\" alphaimage=\"a_alpha.png\" alphagrid=\"g.png\" alphacolor=\"0xFF8000\""
        " variant=\"v1\"/>\n"
        "<Image id=\"B\" path=\"b.png\" anim=\"LOOP\" rows=\"2\" cols=\"4\" framedelay=\"50\" begindelay=\"200\""
        " perframedelay=\"10,20,,30\" framemap=\"\"/>\n"
        "<Image id=\"C\" path=\"c.png\" anim=\"none\" framedelay=\"50\" perframedelay=\"1,2\" alphacolor=\"zz\"/>\n"
        "<Image id=\"D\" path=\"d.png\" nobits2d=\"\" nobits3d=\"\"/>\n"
        "<Image id=\"E\" path=\"e.png\" rows=\"99999999999999999999\" alphacolor=\"123456789\"/>"));
    ASSERT_TRUE(p.ok) << p.manager->GetErrorText();
    auto* a = ImageRecord(p, "A");
    EXPECT_FALSE(a->mSettings.palettize);  // presence counts, not the value
    EXPECT_TRUE(a->mSettings.a4r4g4b4);
    EXPECT_TRUE(a->mSettings.ddsurface);
    EXPECT_TRUE(a->mSettings.minsubdivide);
    EXPECT_FALSE(a->mSettings.a8r8g8b8);
    EXPECT_TRUE(a->mSettings.nobits);
    // " 3xyz" reads as 3: the leading space is skipped and the trailing letters are ignored.
    EXPECT_EQ(a->mSettings.rows, 3);
    EXPECT_EQ(a->mSettings.cols, -2);
    EXPECT_EQ(a->mAlphaImagePath, "a_alpha.png");
    EXPECT_EQ(a->mAlphaGridPath, "g.png");
    EXPECT_EQ(a->mAlphaColor, 0xFF8000u);
    EXPECT_EQ(a->mVariant, "v1");
    // Without anim the type is 0.
    EXPECT_EQ(a->mSettings.animType, 0);

    auto* b = ImageRecord(p, "B");
    EXPECT_TRUE(b->mSettings.palettize);
    // The upper-case "LOOP" is accepted and gives type 3.
    EXPECT_EQ(b->mSettings.animType, 3);
    EXPECT_EQ(b->mSettings.frameDelay, 50);
    EXPECT_EQ(b->mSettings.beginDelay, 200);
    EXPECT_EQ(b->mSettings.endDelay, 0);
    // The empty item between the commas becomes 0.
    EXPECT_EQ(b->mSettings.perFrameDelay, (std::vector<int32_t>{10, 20, 0, 30}));
    EXPECT_EQ(b->mSettings.frameMap, (std::vector<int32_t>{0}));  // an empty list gives one 0

    // Without an animation the delays and maps are not read; an unreadable
    // colour keeps the default.
    auto* c = ImageRecord(p, "C");
    // 1 is the frame delay when none is read.
    EXPECT_EQ(c->mSettings.frameDelay, 1);
    EXPECT_TRUE(c->mSettings.perFrameDelay.empty());
    EXPECT_EQ(c->mAlphaColor, 0xFFFFFFu);

    // Without a display nothing draws through Direct3D: the 2-D flag decides.
    EXPECT_TRUE(ImageRecord(p, "D")->mSettings.nobits);
    // Numbers out of range stop at the ends of their range; hex wraps.
    EXPECT_EQ(ImageRecord(p, "E")->mSettings.rows, INT32_MAX);
    // 123456789 read as hex is 0x123456789; keeping the low 32 bits gives 0x23456789.
    EXPECT_EQ(ImageRecord(p, "E")->mAlphaColor, 0x23456789u);
}

TEST(ResourceManifestTest, FontForms) {
    Parsed p = Parse(Manifest(
        "<SetDefaults path=\"data/fonts\" idprefix=\"FONT_\"/>\n"
        "<Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"12\" bold=\"\" shadow=\"\" underline=\"\"/>\n"
        "<Font id=\"MAIN\" path=\"main16.txt\" tags=\"bold, shadow\"/>\n"
        "<Font id=\"SMALL\" path=\"small12.txt\" image=\"data/fonts/small12.png\"/>\n"
        "<Font id=\"COPY\" path=\"!ref:FONT_MAIN\"/>"));
    ASSERT_TRUE(p.ok) << p.manager->GetErrorText();
    auto* sys = FontRecord(p, "FONT_SYS");
    // The "!sys:" prefix marks a system font and is removed from the path.
    EXPECT_TRUE(sys->mSysFont);
    EXPECT_EQ(sys->mPath, "DejaVu Sans");
    EXPECT_EQ(sys->mPointSize, 12);
    EXPECT_TRUE(sys->mBold && sys->mShadow && sys->mUnderline);
    EXPECT_FALSE(sys->mItalic);
    EXPECT_EQ(FontRecord(p, "FONT_MAIN")->mPath, "data/fonts/main16.txt");
    // Tags are kept as written here; the split into separate tags happens at load.
    EXPECT_EQ(FontRecord(p, "FONT_MAIN")->mTags, "bold, shadow");
    EXPECT_FALSE(FontRecord(p, "FONT_MAIN")->mSysFont);
    EXPECT_EQ(FontRecord(p, "FONT_SMALL")->mImagePath, "data/fonts/small12.png");  // no default path
    // A "!ref:" path gets no default path.
    EXPECT_EQ(FontRecord(p, "FONT_COPY")->mPath, "!ref:FONT_MAIN");
}

// Each message is the error text, " on Line N", then " in File '<name>'".
TEST(ResourceManifestTest, ErrorsWithLineAndFile) {
    struct Case {
        const char* body;
        const char* error;
    };
    // The group body starts on line 3.
    const Case cases[] = {
        {"<Image path=\"a.png\"/>\n<Image path=\"b/a.png\"/>", "Resource already defined. on Line 4"},
        {"<Sound path=\"a\"/>\n<Sound id=\"a\" path=\"b\"/>", "Resource already defined. on Line 4"},
        {"<Image id=\"x\"/>", "No path specified. on Line 3"},
        {"<Image id=\"x\" path=\"\"/>", "No path specified. on Line 3"},
        {"<image path=\"a.png\"/>", "Invalid Section 'image' on Line 3"},
        {"<Group path=\"a.png\"/>", "Invalid Section 'Group' on Line 3"},
        {"<Image path=\"a.png\" anim=\"spin\"/>", "Invalid animation type. on Line 3"},
        {"<Font path=\"!sys:Arial\"/>", "SysFont needs point size on Line 3"},
        {"<Font path=\"!sys:Arial\" size=\"0\"/>", "SysFont needs point size on Line 3"},
        {"<Image path=\"a.png\">text</Image>", "Unexpected element found. on Line 3"},
        {"<Image path=\"a.png\"><Image path=\"b.png\"/></Image>", "Unexpected element found. on Line 3"},
        {"stray words", "Element Not Expected 'stray words' on Line 4"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(Manifest(c.body), "props/res.xml");
        EXPECT_FALSE(p.ok) << c.body;
        EXPECT_TRUE(p.manager->HadError());
        EXPECT_EQ(p.manager->GetErrorText(), std::string(c.error) + " in File 'props/res.xml'") << c.body;
    }
}

// Root-level failures: a missing root tag, a group without an id, an element outside a group and
// stray text. Only the start of each message is compared.
TEST(ResourceManifestTest, ManifestLevelErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"<Resources id=\"G\"></Resources>", "Expecting ResourceManifest tag"},
        {"", "Expecting ResourceManifest tag"},
        {"<?xml version=\"1.0\"?>\n", "Expecting ResourceManifest tag"},
        {"<ResourceManifest>\n<Resources>\n</Resources>\n</ResourceManifest>", "No id specified. on Line 2"},
        {"<ResourceManifest>\n<Resources id=\"\"/>\n</ResourceManifest>", "No id specified. on Line 2"},
        {"<ResourceManifest>\n<Image path=\"a\"/>\n</ResourceManifest>", "Invalid Section 'Image' on Line 2"},
        {"<ResourceManifest>\nhello\n<Resources id=\"G\"/>\n</ResourceManifest>",
         "Element Not Expected 'hello' on Line 3"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.text, "m.xml");
        EXPECT_FALSE(p.ok) << c.text;
        std::string text = p.manager->GetErrorText();
        EXPECT_EQ(text.substr(0, std::string(c.error).size()), c.error) << c.text << " -> " << text;
    }
}

TEST(ResourceManifestTest, FirstErrorWinsAndEarlierRecordsStay) {
    Parsed p = Parse(Manifest(
        "<Image path=\"a.png\"/>\n<Image path=\"a.png\" anim=\"bad\"/>\n<Image path=\"b.png\"/>"));
    EXPECT_FALSE(p.ok);
    // The second image has both a duplicate id and a bad animation; the duplicate is what gets
    // reported.
    EXPECT_EQ(p.manager->GetErrorText(), "Resource already defined. on Line 4 in File 'res.xml'");
    EXPECT_NE(ImageRecord(p, "a"), nullptr);
    EXPECT_EQ(ImageRecord(p, "b"), nullptr);  // nothing after the failure is read
    // A record whose animation is bad stays registered.
    Parsed q = Parse(Manifest("<Image path=\"a.png\" anim=\"bad\"/>"));
    EXPECT_NE(ImageRecord(q, "a"), nullptr);
    // A later failure does not replace the first message.
    EXPECT_FALSE(q.manager->SetError("later"));
    EXPECT_EQ(q.manager->GetErrorText(), "Invalid animation type. on Line 3 in File 'res.xml'");
}

TEST(ResourceManifestTest, UnclosedEndAndSyntaxErrors) {
    // Ending at an item boundary without the closing tags is a manifest cut
    // short: said with its line and file, and everything read is kept.
    Parsed p = Parse("<ResourceManifest>\n<Resources id=\"G\">\n<Image path=\"a.png\"/>\n");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.manager->GetErrorText(), "Unexpected End of File: 'Resources' Not Closed on Line 4 in File 'res.xml'");
    EXPECT_NE(ImageRecord(p, "a"), nullptr);
    // A syntax error of the reader surfaces with its own text, line and file.
    Parsed q = Parse("<ResourceManifest>\n<Resources id=\"G\">\n<Image path=\"a.png\"\n", "bad.xml");
    EXPECT_FALSE(q.ok);
    // Only the file suffix is checked, because the reader's own text is not fixed here.
    EXPECT_NE(q.manager->GetErrorText().find(" in File 'bad.xml'"), std::string::npos) << q.manager->GetErrorText();
}

TEST(ResourceManifestTest, MissingFileAndFileOnDisk) {
    ResourceManager manager(nullptr);
    EXPECT_FALSE(manager.ParseResourcesFile("no/such/resources.xml"));
    EXPECT_EQ(manager.GetErrorText(), "Resource file not found: no/such/resources.xml");

    // TempDir writes the file under a temporary directory and returns the path to it.
    TempDir dir;
    const std::string path = dir.Write("props/resources.xml", Manifest("<Image path=\"a.png\"/>"));
    ResourceManager onDisk(nullptr);
    EXPECT_TRUE(onDisk.ParseResourcesFile(path));
    EXPECT_EQ(onDisk.GetImageMap().count("a"), 1u);
}

TEST(ResourceManifestTest, HugeAttributeValues) {
    // A 2 MB id neither crashes nor leaves a half-registered record.
    std::string huge(2u << 20, 'A');
    // The first image also carries a 1 MB rows value. The second repeats the huge id, so exactly
    // one record stays and the error is the duplicate.
    Parsed p = Parse(Manifest("<Image path=\"a.png\" id=\"" + huge + "\" rows=\"" + std::string(1 << 20, '9') +
                              "\"/>\n<Image path=\"a.png\" id=\"" + huge + "\"/>"));
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.manager->GetImageMap().size(), 1u);
    EXPECT_EQ(p.manager->GetErrorText().substr(0, 25), "Resource already defined.");
}
