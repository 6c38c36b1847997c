// Loads arbitrary UTF-8 text as a font descriptor (beside it lies
// "sheet.png", a 16 x 8 glyph sheet its layers may use), then measures and
// draws a few strings with whatever layers it built, scaled and tagged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzScratch.h"
#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "platform/MessageBox.h"

namespace {

// The PNG bytes that Folder writes as sheet.png beside the descriptor.
const unsigned char kSheet[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf0, 0x76, 0x7f, 0x97, 0x00,
    0x00, 0x00, 0x1d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x0f, 0x04, 0x0c, 0x48, 0xe0, 0x3f,
    0x14, 0xa0, 0xf3, 0x61, 0x62, 0xff, 0xd1, 0x00, 0xc3, 0xa8, 0x01, 0xc3, 0xc1, 0x00, 0x00, 0x57, 0x0c,
    0x3e, 0xd0, 0x02, 0x41, 0x95, 0xc2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
    0x82};

// The folder of the descriptor and its glyph sheet, made once.
const std::string& Folder() {
    // Runs once per process; if the sheet cannot be opened for writing, the folder is still
    // returned and fonts that name the sheet find no file.
    static const std::string folder = [] {
        const std::string& name = fuzzscratch::Folder();
        if (std::FILE* file = std::fopen((name + "/sheet.png").c_str(), "wb")) {
            std::fwrite(kSheet, 1, sizeof(kSheet), file);
            std::fclose(file);
        }
        return name;
    }();
    return folder;
}

// One application for the whole process, made with message boxes intercepted and never destroyed.
Kite::KiteAppBase* App() {
    static Kite::KiteAppBase* app = [] {
        platform::InterceptMessageBoxes(true);
        return new Kite::KiteAppBase();
    }();
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kite::KiteAppBase* app = App();
    const std::string path = Folder() + "/font.txt";
    // Each input replaces font.txt; if it cannot be opened, the font reads whatever file is there.
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    {
        // The inner scope destroys the font, image and graphics before the file is removed and the
        // shared images purged.
        Kite::ImageFont font(app, path);
        Kite::MemoryImage image;
        image.Create(64, 32);
        Kite::Graphics g(&image);
        const std::wstring texts[] = {L"Tamberlow", L"AV ab", std::wstring(40, L'a')};
        // Pass 0 draws at the loaded size, pass 1 at three points larger, pass 2 also tagged glow
        // and at half scale.
        for (int pass = 0; pass < 3; ++pass) {
            for (const std::wstring& text : texts) {
                (void)font.StringWidth(text);
                font.DrawString(&g, 2, 20, text, Kite::Color::White, Kite::Rect(0, 0, 64, 32));
            }
            if (pass == 0) font.SetPointSize(font.GetPointSize() + 3);
            if (pass == 1) {
                font.AddTag(L"glow");
                font.SetScale(0.5);
            }
        }
        // Taking the records each input keeps messages from piling up across runs.
        platform::TakeMessageBoxRecords();
    }
    std::remove(path.c_str());
    // Purging the images the application shares keeps them from building up across inputs.
    app->PurgeSharedImages();
    return 0;
}
