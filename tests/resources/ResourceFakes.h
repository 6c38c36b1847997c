// Stand-ins for the layers above the resource manager: images, fonts and
// sounds that only record what the manager asked of them. Image and font
// handles are plain addresses the fakes never look into.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ImageHost.h"
#include "graphics/SharedImage.h"
#include "resources/ResourceServices.h"

namespace Kite {

// Records every image call in log and hands out handles that are addresses of heap ints owned by
// handles, so each handle is distinct and stays valid as long as the fake lives.
class FakeImages : public ResourceImageServices {
public:
    // Width and height of a file the fake treats as existing; both default to zero.
    struct Picture {
        int32_t width = 0, height = 0;
    };
    // Files that exist, with their sizes.
    std::map<std::string, Picture> files;
    // Shared records by (path, variant), as the application keeps them.
    std::map<std::pair<std::string, std::string>, SharedImage> shared;
    // One line per call: "shared <path>", "alpha <path>", "mask WxH CxR", "settings", "file
    // <path>" or "delete image". The tests count these lines by prefix.
    std::vector<std::string> log;
    // Last settings passed for each handle; a later ApplyImageSettings call for the same handle
    // replaces the entry.
    std::map<DDImage*, ResourceImageSettings> applied;
    // Size given to each handle when it was made. GetImageSize reads it, and an unknown handle
    // gets a zero entry through operator[].
    std::map<DDImage*, Picture> sizes;
    // Owns the ints whose addresses serve as handles; unique_ptr keeps each address fixed while
    // the vector grows.
    std::vector<std::unique_ptr<int>> handles;
    // Alpha colour from the most recent GetSharedImage call, so with several images only the last
    // one's colour can be checked.
    uint32_t lastAlphaColor = 0;

    // Makes a fresh handle and records its size; two calls with the same picture still give two
    // distinct handles.
    DDImage* NewHandle(const Picture& picture) {
        handles.push_back(std::make_unique<int>(0));
        auto* image = reinterpret_cast<DDImage*>(handles.back().get());
        sizes[image] = picture;
        return image;
    }

    // Emulates the application's shared-record table. try_emplace finds or creates the (path,
    // variant) entry, out points at it, and created reports whether it is new. Only a new entry
    // gets an image, and only if its path is in files; an existing entry keeps whatever image it
    // had.
    void GetSharedImage(KiteAppBase*, SharedImageRef& out, const std::string& path, const std::string& variant,
                        uint32_t alphaColor, bool* created) override {
        log.push_back("shared " + path);
        lastAlphaColor = alphaColor;
        auto [it, isNew] = shared.try_emplace({path, variant});
        // A pointer into a std::map stays valid across later insertions, so records handed out
        // earlier remain usable.
        out = &it->second;
        if (created != nullptr) *created = isNew;
        if (isNew && files.count(path) != 0) it->second.mImage = NewHandle(files[path]);
    }
    // Fails for a path not in files. Otherwise it reports the file's size and fills width*height
    // alpha bytes with one fixed value, e.g. 48 bytes for an 8x6 file.
    bool LoadAlphaPicture(const std::string& path, int32_t& width, int32_t& height,
                          std::vector<uint8_t>& alpha) override {
        log.push_back("alpha " + path);
        if (files.count(path) == 0) return false;
        width = files[path].width;
        height = files[path].height;
        // Widening to size_t before multiplying keeps the byte count from overflowing int32_t.
        alpha.assign(static_cast<size_t>(width) * height, 0x80);
        return true;
    }
    void GetImageSize(DDImage* image, int32_t& width, int32_t& height) override {
        width = sizes[image].width;
        height = sizes[image].height;
    }
    // Records only the mask size and the grid; the image and the mask bytes are ignored.
    void ApplyAlphaMask(DDImage*, const std::vector<uint8_t>&, int32_t maskWidth, int32_t maskHeight, int32_t cols,
                        int32_t rows) override {
        log.push_back("mask " + std::to_string(maskWidth) + "x" + std::to_string(maskHeight) + " " +
                      std::to_string(cols) + "x" + std::to_string(rows));
    }
    void ApplyImageSettings(DDImage* image, const ResourceImageSettings& settings) override {
        log.push_back("settings");
        applied[image] = settings;
    }
    // Returns null for a path not in files; otherwise a new handle, even for a path loaded before.
    DDImage* LoadImageFile(KiteAppBase*, const std::string& path) override {
        log.push_back("file " + path);
        if (files.count(path) == 0) return nullptr;
        return NewHandle(files[path]);
    }
    // Only logs; the handle's int stays owned by handles until the fake is destroyed.
    void DeleteImage(DDImage*) override { log.push_back("delete image"); }
};

// Fonts are FakeFont records owned by fonts. A Font* handed out is a record's address cast, and Of
// casts it back, so only pointers made by this fake may be passed in.
class FakeFonts : public ResourceFontServices {
public:
    struct FakeFont {
        std::string kind, path;
        bool loaded = true;
        // Set by AddFontTags; a duplicate starts with none.
        std::vector<std::wstring> tags;
        bool shadow = false, simulatedBold = false, bold = false;
        int32_t size = 0;
        DDImage* strip = nullptr;  // a width-table font's, held by the font
    };
    std::vector<std::unique_ptr<FakeFont>> fonts;
    std::vector<std::string> failing;  // descriptor paths whose data does not load
    std::vector<std::string> log;
    // Counts DeleteFont calls only. The records stay in fonts, so Of still works on deleted
    // handles.
    int deleted = 0;

    // Takes ownership of the record and returns its address as an opaque Font*.
    Font* Add(FakeFont font) {
        fonts.push_back(std::make_unique<FakeFont>(std::move(font)));
        return reinterpret_cast<Font*>(fonts.back().get());
    }
    static FakeFont* Of(Font* font) { return reinterpret_cast<FakeFont*>(font); }

    // The two unnamed flags are dropped. Face, size, bold, shadow and simulated bold are recorded,
    // and the font stays marked as loaded.
    Font* CreateSysFont(const std::string& face, int32_t size, bool bold, bool, bool, bool shadow,
                        bool simulatedBold) override {
        log.push_back("sys " + face);
        FakeFont font;
        font.kind = "sys";
        font.path = face;
        font.size = size;
        font.bold = bold;
        font.shadow = shadow;
        font.simulatedBold = simulatedBold;
        return Add(font);
    }
    // A bitmap font whose data loaded unless its path is among the failing ones.
    Font* AddBitmapFont(const std::string& how, const std::string& path) {
        log.push_back(how + " " + path);
        FakeFont font;
        font.kind = "image";
        font.path = path;
        // loaded stays true only if no entry of failing equals path; once false, it stays false.
        for (const auto& f : failing) font.loaded = font.loaded && f != path;
        return Add(font);
    }
    // Logs "table <path>" and keeps the strip handle on the font.
    Font* CreateWidthTableFont(DDImage* strip, const std::string& path) override {
        Font* font = AddBitmapFont("table", path);
        Of(font)->strip = strip;
        return font;
    }
    Font* CreateDescriptorFont(KiteAppBase*, const std::string& path) override {
        return AddBitmapFont("descriptor", path);
    }
    // Copies every field but the tags, including kind, loaded and strip, so a copy of a table font
    // points at the same strip.
    Font* DuplicateFont(Font* font) override {
        log.push_back("duplicate " + Of(font)->path);
        FakeFont copy = *Of(font);
        copy.tags.clear();
        return Add(copy);
    }
    // Only the two bitmap forms count as image fonts; system fonts and their copies do not.
    bool IsImageFont(Font* font) override { return Of(font)->kind == "image"; }
    bool IsFontLoaded(Font* font) override { return Of(font)->loaded; }
    void AddFontTags(Font* font, const std::vector<std::wstring>& tags) override {
        log.push_back("tags");
        Of(font)->tags = tags;
    }
    // Only counts. With a fresh fake per case, deleted can be compared with fonts.size().
    void DeleteFont(Font*) override { ++deleted; }
};

// Hands out sound ids in order. FindFreeSoundId reports nextId without reserving it, and only a
// successful LoadSound advances it, so a failed load leaves that id for the next sound.
class FakeSounds : public ResourceSoundServices {
public:
    std::vector<std::string> log;
    // Paths for which LoadSound fails.
    std::vector<std::string> failing;
    // Setting it negative makes FindFreeSoundId report a negative id.
    int32_t nextId = 0;

    int32_t FindFreeSoundId() override { return nextId; }
    // Logs the attempt before checking failing, so failed loads also appear in the log.
    bool LoadSound(int32_t id, const std::string& path) override {
        log.push_back("load " + std::to_string(id) + " " + path);
        for (const auto& f : failing)
            if (f == path) return false;
        ++nextId;
        return true;
    }
    // Always succeeds. std::to_string prints six decimals, so 0.25 appears as "0.250000".
    bool SetBaseVolume(int32_t id, double volume) override {
        log.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
        return true;
    }
    // Always succeeds; the pan is logged as an integer.
    bool SetBasePan(int32_t id, int32_t pan) override {
        log.push_back("pan " + std::to_string(id) + " " + std::to_string(pan));
        return true;
    }
    // Only logs the id; the tests count the "release" lines.
    void ReleaseSound(int32_t id) override { log.push_back("release " + std::to_string(id)); }
};

} // namespace Kite
