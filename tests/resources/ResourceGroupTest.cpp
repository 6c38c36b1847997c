// Resource groups: whole and step-by-step loading, unloading, the loaders of
// the three kinds against recording stand-ins, and the lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ResourceFakes.h"
#include "resources/ResourceManager.h"

using namespace Kite;

namespace {

// Each test gets fresh fakes and a manager wired to them. The global ImageHost is set before any
// load and cleared afterwards, so no test sees another test's host.
class ResourceGroupTest : public ::testing::Test {
protected:
    // SetServices must run before any group load; the WithoutServicesNothingLoads test shows a
    // manager without services loading nothing.
    void SetUp() override {
        ImageHost::SetGlobal(&host);
        manager.SetServices(&images, &fonts, &sounds);
    }
    void TearDown() override { ImageHost::SetGlobal(nullptr); }

    // Wraps the given group elements in the manifest root, so tests write only Resources elements.
    // A parse failure stops the test and prints the manager's error text.
    void Parse(const std::string& groups) {
        const std::string text = "<ResourceManifest>\n" + groups + "\n</ResourceManifest>\n";
        ASSERT_TRUE(manager.ParseResourcesData(text.data(), text.size(), "res.xml")) << manager.GetErrorText();
    }

    // Counts log lines that begin with prefix. compare(0, prefix.size(), prefix) checks only the
    // first prefix.size() characters, so "alpha " does not match "shared ..." lines.
    int Count(const std::vector<std::string>& log, const std::string& prefix) {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    ImageHost host;
    FakeImages images;
    FakeFonts fonts;
    FakeSounds sounds;
    // The manager is built with a null application; the fakes ignore their application argument.
    ResourceManager manager{nullptr};
};

}  // namespace

// Loads a group mixing every kind, checks each lookup and what reached the fakes, then unloads and
// loads again.
TEST_F(ResourceGroupTest, LoadsLooksUpAndUnloads) {
    // SetDefaults path "img" makes the record paths "img/a.png" and "img/b.png", so the fake files
    // are keyed with that prefix.
    images.files["img/a.png"] = {10, 10};
    images.files["img/b.png"] = {4, 4};
    Parse(
        "<Resources id=\"G\">\n"
        "<SetDefaults path=\"img\"/>\n"
        "<Image path=\"a.png\" rows=\"2\" anim=\"once\"/>\n"
        "<Image path=\"b.png\" variant=\"x\" alphacolor=\"FF0000\"/>\n"
        "<Image path=\"!program\" id=\"PROG\"/>\n"
        "<Sound path=\"s1\"/>\n"
        "<Sound path=\"s2\" volume=\"0.25\" pan=\"300\"/>\n"
        "<Font path=\"f.txt\"/>\n"
        "</Resources>");
    EXPECT_FALSE(manager.IsGroupLoaded("G"));
    // Before the load the record exists but holds no image.
    EXPECT_EQ(manager.GetImage("a").GetImage(), nullptr);
    EXPECT_TRUE(manager.LoadGroup("G"));
    EXPECT_TRUE(manager.IsGroupLoaded("G"));

    DDImage* a = manager.GetImage("a").GetImage();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager.GetImageOrThrow("a").GetImage(), a);
    // The rows attribute reaches the fake through ApplyImageSettings, and anim="once" arrives as
    // animType 1.
    EXPECT_EQ(images.applied[a].rows, 2);
    EXPECT_EQ(images.applied[a].animType, 1);
    EXPECT_EQ(images.lastAlphaColor, 0xFF0000u);  // b's colour, passed while b loads
    // Ids follow declaration order because the fake hands out nextId: s1 gets 0, then s2 gets 1.
    EXPECT_EQ(manager.GetSoundId("s1"), 0);
    EXPECT_EQ(manager.GetSoundOrThrow("s2"), 1);
    // Without volume and pan nothing is sent for s1.
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"load 0 img/s1", "load 1 img/s2", "volume 1 0.250000",
                                                    "pan 1 300"}));
    // f.txt takes the default path and loads as a descriptor font.
    ASSERT_NE(manager.GetFont("f"), nullptr);
    EXPECT_EQ(manager.GetFontOrThrow("f"), manager.GetFont("f"));
    // The program's own record is never loaded.
    EXPECT_EQ(manager.GetImage("PROG").GetImage(), nullptr);
    // The program's record makes no shared-image request at all.
    EXPECT_EQ(Count(images.log, "shared !program"), 0);

    // A second load of a loaded group makes no call.
    const size_t calls = images.log.size() + sounds.log.size() + fonts.log.size();
    EXPECT_TRUE(manager.LoadGroup("G"));
    EXPECT_EQ(images.log.size() + sounds.log.size() + fonts.log.size(), calls);

    // Unloading releases both sounds and deletes the one font; image handles are not checked here.
    manager.UnloadGroup("G");
    EXPECT_FALSE(manager.IsGroupLoaded("G"));
    EXPECT_EQ(manager.GetImage("a").GetImage(), nullptr);
    EXPECT_EQ(manager.GetSoundId("s1"), -1);
    EXPECT_EQ(manager.GetFont("f"), nullptr);
    EXPECT_EQ(Count(sounds.log, "release"), 2);
    EXPECT_EQ(fonts.deleted, 1);
    // The records stay: loading again loads them again.
    EXPECT_TRUE(manager.LoadGroup("G"));
    // The reload yields a usable image again after the unload.
    EXPECT_NE(manager.GetImage("a").GetImage(), nullptr);
}

// The quiet lookups return -1, null or an empty image. The OrThrow forms throw
// ResourceManagerException with the message in both mMessage and what().
TEST_F(ResourceGroupTest, QuietAndThrowingLookups) {
    EXPECT_EQ(manager.GetSoundId("NONE"), -1);
    EXPECT_EQ(manager.GetFont("NONE"), nullptr);
    EXPECT_EQ(manager.GetImage("NONE").GetImage(), nullptr);
    EXPECT_FALSE(manager.HadError());  // the quiet lookups record nothing

    struct Case {
        std::function<void()> lookup;
        const char* message;
    };
    const Case cases[] = {
        {[&] { manager.GetImageOrThrow("IMG"); }, "Image resource not found: IMG"},
        {[&] { manager.GetSoundOrThrow("SND"); }, "Sound resource not found: SND"},
        {[&] { manager.GetFontOrThrow("FNT"); }, "Font resource not found: FNT"},
    };
    for (const Case& c : cases) {
        // An undeclared group loads without error and resets the stored error, so each case starts
        // clean and its message names only its own id.
        manager.LoadGroup("clears the error");
        try {
            c.lookup();
            // Reached only when the lookup did not throw.
            ADD_FAILURE() << c.message;
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(e.mMessage, c.message);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(ResourceGroupTest, UndeclaredGroupAndEmptyId) {
    // An undeclared group has nothing to load, and still counts as loaded afterwards.
    EXPECT_TRUE(manager.LoadGroup("Nowhere"));
    EXPECT_TRUE(manager.IsGroupLoaded("Nowhere"));

    images.files["a.png"] = {1, 1};
    images.files["b.png"] = {1, 1};
    Parse("<Resources id=\"A\"><Image path=\"a.png\"/></Resources>\n"
          "<Resources id=\"B\"><Image path=\"b.png\"/></Resources>");
    ASSERT_TRUE(manager.LoadGroup("A"));
    ASSERT_TRUE(manager.LoadGroup("B"));
    // The empty id releases everything and removes no loaded group.
    manager.UnloadGroup("");
    EXPECT_EQ(manager.GetImage("a").GetImage(), nullptr);
    EXPECT_EQ(manager.GetImage("b").GetImage(), nullptr);
    EXPECT_TRUE(manager.IsGroupLoaded("A"));
    EXPECT_TRUE(manager.IsGroupLoaded("B"));
}

// Two groups declaring the same path and variant share one record in the fake's table, and its
// reference count follows the group loads and unloads.
TEST_F(ResourceGroupTest, SharedImagesOutliveOneGroup) {
    images.files["same.png"] = {2, 2};
    Parse("<Resources id=\"A\"><Image path=\"same.png\" id=\"ONE\"/></Resources>\n"
          "<Resources id=\"B\"><Image path=\"same.png\" id=\"TWO\"/></Resources>");
    ASSERT_TRUE(manager.LoadGroup("A"));
    ASSERT_TRUE(manager.LoadGroup("B"));
    // The key's variant is empty because neither image sets one; the reference into the std::map
    // stays valid while the test runs.
    SharedImage& record = images.shared[{"same.png", ""}];
    // One reference per loaded group: 2 after A and B, then 1 after unloading A.
    EXPECT_EQ(record.mRefCount, 2);
    EXPECT_EQ(manager.GetImage("ONE").GetImage(), manager.GetImage("TWO").GetImage());
    manager.UnloadGroup("A");
    EXPECT_EQ(record.mRefCount, 1);
    EXPECT_NE(manager.GetImage("TWO").GetImage(), nullptr);
    // Settings are applied at every load, even of an image that existed.
    EXPECT_EQ(Count(images.log, "settings"), 2);
}

TEST_F(ResourceGroupTest, StepByStepLoadingAndCounts) {
    images.files["a.png"] = {1, 1};
    Parse("<Resources id=\"G\"><Image path=\"a.png\"/><Image path=\"missing.png\"/><Sound path=\"s\"/>"
          "<Image path=\"!program\" id=\"P\"/></Resources>");
    // a.png, missing.png and s are counted; the "!program" record is left out, giving 3.
    EXPECT_EQ(manager.GetGroupResourceCount("G"), 3);
    manager.BeginGroupLoad("G");
    int steps = 0;
    while (manager.LoadNextInGroup()) ++steps;
    EXPECT_EQ(steps, 3);  // the program's own record takes no step
    // missing.png gets no image, yet the step-by-step load records no error.
    EXPECT_FALSE(manager.HadError());
    // A step-by-step load does not mark the group loaded.
    EXPECT_FALSE(manager.IsGroupLoaded("G"));
    // An image whose file failed records nothing and stays unloaded.
    EXPECT_EQ(manager.GetImage("missing").GetImage(), nullptr);
    EXPECT_THROW(manager.GetImageOrThrow("missing"), ResourceManagerException);

    // A partly loaded group loads only what is missing.
    images.log.clear();
    sounds.log.clear();
    // Only missing.png, still without an image, is requested again; a.png and s are already
    // loaded.
    EXPECT_TRUE(manager.LoadGroup("G"));
    EXPECT_EQ(images.log, (std::vector<std::string>{"shared missing.png"}));
    EXPECT_TRUE(sounds.log.empty());
}

// p.png gets both a full alpha image and an alpha grid. AGAIN names the same path and variant, so
// its shared image already exists and its merges are skipped.
TEST_F(ResourceGroupTest, AlphaImagesAndGrids) {
    images.files["p.png"] = {8, 6};
    images.files["p_a.png"] = {8, 6};
    images.files["grid.png"] = {2, 3};
    images.files["small.png"] = {4, 6};
    Parse("<Resources id=\"G\">\n"
          "<Image path=\"p.png\" alphaimage=\"p_a.png\" alphagrid=\"grid.png\" rows=\"2\" cols=\"4\"/>\n"
          "<Image path=\"p.png\" id=\"AGAIN\" alphaimage=\"p_a.png\"/>\n"
          "</Resources>");
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.GetErrorText();
    // The merges run only for a newly created shared image.
    EXPECT_EQ(Count(images.log, "alpha "), 2);
    // The full alpha image covers the whole 8x6 picture as a single 1x1 cell.
    EXPECT_EQ(Count(images.log, "mask 8x6 1x1"), 1);
    // The grid is tiled over cols=4 and rows=2, giving 4x2 cells. The 8x6 picture divided by 4x2
    // gives 2x3 per cell, the grid's own size.
    EXPECT_EQ(Count(images.log, "mask 2x3 4x2"), 1);

    struct Case {
        const char* element;
        const char* error;
    };
    // small.png is 4x6. Each element fails its merge or its alpha load before p.png is reached.
    const Case cases[] = {
        {"<Image path=\"small.png\" alphaimage=\"p_a.png\"/>", "AlphaImage size mismatch between small.png and p_a.png"},
        {"<Image path=\"small.png\" alphaimage=\"none.png\"/>", "Failed to load image: none.png"},
        {"<Image path=\"small.png\" alphagrid=\"grid.png\" cols=\"3\"/>",
         "GridAlphaImage size mismatch between small.png and grid.png"},
        {"<Image path=\"small.png\" alphagrid=\"grid.png\" rows=\"0\"/>",
         "GridAlphaImage size mismatch between small.png and grid.png"},
        {"<Image path=\"small.png\" alphagrid=\"none.png\"/>", "Failed to load image: none.png"},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh manager and image fake, so no shared record or error carries
        // over. The font and sound fakes are shared, but these groups never use them.
        ResourceManager other(nullptr);
        FakeImages fresh;
        fresh.files = images.files;
        other.SetServices(&fresh, &fonts, &sounds);
        const std::string text = std::string("<ResourceManifest><Resources id=\"G\">") + c.element +
                                 "<Image path=\"p.png\"/></Resources></ResourceManifest>";
        ASSERT_TRUE(other.ParseResourcesData(text.data(), text.size(), "r.xml"));
        EXPECT_FALSE(other.LoadGroup("G")) << c.element;
        EXPECT_FALSE(other.IsGroupLoaded("G"));
        EXPECT_EQ(other.GetErrorText(), c.error);
        EXPECT_EQ(other.GetImage("small").GetImage(), nullptr);
        EXPECT_EQ(other.GetImage("p").GetImage(), nullptr);  // the load stopped at the error
        // The error stays until the next group load; a throwing lookup carries it.
        try {
            // A lookup of an undeclared font throws with the stored load error as its message.
            other.GetFontOrThrow("UNDECLARED");
            ADD_FAILURE();
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(e.mMessage, c.error);
        }
    }
}

TEST_F(ResourceGroupTest, SoundFailures) {
    // "ok" gets id 0. "bad" fails and leaves nextId at 1. "after" is never tried.
    sounds.failing = {"bad"};
    Parse("<Resources id=\"G\"><Sound path=\"ok\"/><Sound path=\"bad\"/><Sound path=\"after\"/></Resources>");
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load sound: bad");
    EXPECT_EQ(manager.GetSoundId("ok"), 0);  // loaded before the failure: stays
    EXPECT_EQ(manager.GetSoundId("bad"), -1);
    EXPECT_EQ(manager.GetSoundId("after"), -1);

    sounds.failing.clear();
    // With nextId at -1 the fake reports no free id, and the group load fails on the first sound
    // it still has to load.
    sounds.nextId = -1;
    EXPECT_FALSE(manager.LoadGroup("G"));
    EXPECT_EQ(manager.GetErrorText(), "Out of free sound ids");
}

TEST_F(ResourceGroupTest, FontForms) {
    // The strip's path is written in full in the manifest and reaches LoadImageFile unchanged.
    images.files["data/fonts/strip.png"] = {100, 10};
    Parse("<Resources id=\"G\">\n"
          "<Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"9\" bold=\"\" shadow=\"\"/>\n"
          "<Font id=\"MAIN\" path=\"main.txt\" tags=\"bold,&#xA; shadow&#xA;\"/>\n"
          "<Font id=\"TABLE\" path=\"table.txt\" image=\"data/fonts/strip.png\"/>\n"
          "<Font id=\"COPY\" path=\"!ref:MAIN\" tags=\"glow\"/>\n"
          "<Font id=\"SYSCOPY\" path=\"!ref:SYS\" tags=\"glow\"/>\n"
          "</Resources>");
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.GetErrorText();
    auto* sys = FakeFonts::Of(manager.GetFont("SYS"));
    EXPECT_EQ(sys->kind, "sys");
    EXPECT_EQ(sys->path, "DejaVu Sans");
    EXPECT_EQ(sys->size, 9);
    EXPECT_TRUE(sys->bold && sys->shadow);
    EXPECT_FALSE(sys->simulatedBold);
    // Tags split at commas, spaces and line breaks; empty pieces dropped.
    EXPECT_EQ(FakeFonts::Of(manager.GetFont("MAIN"))->tags, (std::vector<std::wstring>{L"bold", L"shadow"}));
    // DuplicateFont clears the tags copied from MAIN, and then COPY's own tags are added.
    EXPECT_EQ(FakeFonts::Of(manager.GetFont("COPY"))->tags, (std::vector<std::wstring>{L"glow"}));
    // A copy of a system font is no bitmap font: no tags.
    EXPECT_TRUE(FakeFonts::Of(manager.GetFont("SYSCOPY"))->tags.empty());
    EXPECT_EQ(FakeFonts::Of(manager.GetFont("TABLE"))->path, "table.txt");
    EXPECT_EQ(Count(images.log, "file data/fonts/strip.png"), 1);
    EXPECT_NE(FakeFonts::Of(manager.GetFont("TABLE"))->strip, nullptr);  // handed to the font
    manager.UnloadGroup("G");
    // One deletion per font: SYS, MAIN, TABLE, COPY and SYSCOPY.
    EXPECT_EQ(fonts.deleted, 5);
    // The strip goes with its font, not with the record: copies of the font
    // may still draw from it.
    EXPECT_EQ(Count(images.log, "delete image"), 0);
}

TEST_F(ResourceGroupTest, FontFailures) {
    struct Case {
        const char* elements;
        const char* error;
    };
    const Case cases[] = {
        // A reference must name a font loaded before it.
        {"<Font id=\"COPY\" path=\"!ref:MAIN\"/><Font id=\"MAIN\" path=\"main.txt\"/>", "Ref font not found: MAIN"},
        {"<Font id=\"SELF\" path=\"!ref:SELF\"/>", "Ref font not found: SELF"},
        {"<Font id=\"T\" path=\"t.txt\" image=\"nothing.png\"/>", "Failed to load image: nothing.png"},
        {"<Font id=\"B\" path=\"broken.txt\"/>", "Failed to load font: broken.txt"},
    };
    // A fresh font fake per case keeps fresh.deleted and fresh.fonts.size() comparable.
    for (const Case& c : cases) {
        ResourceManager other(nullptr);
        FakeFonts fresh;
        fresh.failing = {"broken.txt"};
        other.SetServices(&images, &fresh, &sounds);
        const std::string text =
            std::string("<ResourceManifest><Resources id=\"G\">") + c.elements + "</Resources></ResourceManifest>";
        ASSERT_TRUE(other.ParseResourcesData(text.data(), text.size(), "r.xml"));
        EXPECT_FALSE(other.LoadGroup("G"));
        EXPECT_EQ(other.GetErrorText(), c.error);
        // A font whose data did not load is deleted, not kept half-made.
        EXPECT_EQ(fresh.deleted, static_cast<int>(fresh.fonts.size()) - (other.GetFont("MAIN") ? 1 : 0));
    }
    // Declared earlier, the reference works.
    Parse("<Resources id=\"G\"><Font id=\"MAIN\" path=\"main.txt\"/><Font id=\"COPY\" path=\"!ref:MAIN\"/></Resources>");
    EXPECT_TRUE(manager.LoadGroup("G"));
    // The copy is a separate font object, not its source.
    EXPECT_NE(manager.GetFont("COPY"), manager.GetFont("MAIN"));
}

// A manager without services still reports success, but it produces no sounds or fonts.
TEST_F(ResourceGroupTest, WithoutServicesNothingLoads) {
    ResourceManager bare(nullptr);
    const std::string text =
        "<ResourceManifest><Resources id=\"G\"><Image path=\"a\"/><Sound path=\"s\"/><Font path=\"f\"/></Resources>"
        "</ResourceManifest>";
    ASSERT_TRUE(bare.ParseResourcesData(text.data(), text.size(), "r.xml"));
    EXPECT_TRUE(bare.LoadGroup("G"));
    EXPECT_EQ(bare.GetSoundId("s"), -1);
    EXPECT_EQ(bare.GetFont("f"), nullptr);
}
