// ResourceManager: the images, sounds and fonts of the game by id. The
// resource manifest ("properties/resources.xml") declares them in named
// groups; a group loads and unloads as a whole, in one call or step by step
// (the loading thread), and lookups hand the loaded objects out by id.
#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>

#include "app/KiteAppBase.h"
#include "resources/ResourceServices.h"

namespace Kite {

class XMLParser;
class XMLItem;

enum ResourceKind : int32_t { RESOURCE_IMAGE = 0, RESOURCE_SOUND = 1, RESOURCE_FONT = 2 };

// Thrown by the throwing lookups; carries the manager's error text.
class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(const std::string& message) : mMessage(message) {}
    const char* what() const noexcept override { return mMessage.c_str(); }

    std::string mMessage;
};

class ResourceManager {
public:
    class BaseRes {
    public:
        ResourceKind mKind = RESOURCE_IMAGE;
        std::string mId;
        std::string mGroup;
        std::string mPath;
        bool mFromProgram = false;  // path "!program": never loaded by a group
        ResourceManager* mManager = nullptr;

        virtual ~BaseRes() = default;
        virtual void Release() {}
        virtual bool IsLoaded() const = 0;
    };

    class ImageRes : public BaseRes {
    public:
        SharedImageRef mImage;
        std::string mAlphaImagePath;
        std::string mAlphaGridPath;
        std::string mVariant;
        ResourceImageSettings mSettings;
        uint32_t mAlphaColor = 0xFFFFFF;

        ImageRes() { mKind = RESOURCE_IMAGE; }
        void Release() override;
        bool IsLoaded() const override { return mImage.GetImage() != nullptr; }
    };

    class SoundRes : public BaseRes {
    public:
        int32_t mSoundId = -1;
        double mVolume = -1.0;
        int32_t mPan = 0;

        SoundRes() { mKind = RESOURCE_SOUND; }
        void Release() override;
        bool IsLoaded() const override { return mSoundId != -1; }
    };

    class FontRes : public BaseRes {
    public:
        Font* mFont = nullptr;          // owned
        DDImage* mFontImage = nullptr;  // strip of a width-table font (held by the font)
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int32_t mPointSize = 0;

        FontRes() { mKind = RESOURCE_FONT; }
        void Release() override;
        bool IsLoaded() const override { return mFont != nullptr; }
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;

    explicit ResourceManager(KiteAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();

    // Where images, fonts and sounds come from (not owned). Without them the
    // records of that kind never load.
    void SetServices(ResourceImageServices* images, ResourceFontServices* fonts, ResourceSoundServices* sounds);

    // ---- the manifest
    bool ParseResourcesFile(const std::string& fileName);
    // The same over a manifest text in memory (tests, fuzzing).
    bool ParseResourcesData(const void* data, size_t size, const std::string& fileName);
    bool ParseManifestBody();
    virtual bool ParseGroupBody();
    virtual bool ParseCommonAttributes(const XMLItem& item, BaseRes* record, ResMap& map);
    virtual bool ParseImage(const XMLItem& item);
    virtual bool ParseSound(const XMLItem& item);
    virtual bool ParseFont(const XMLItem& item);
    virtual bool ParseSetDefaults(const XMLItem& item);

    // ---- errors: the first one recorded wins until a group load clears it
    bool SetError(const std::string& text);
    std::string GetErrorText() const { return mErrorText; }
    bool HadError() const { return mHasError; }

    // ---- groups
    virtual bool LoadGroup(const std::string& group);
    virtual void BeginGroupLoad(const std::string& group);
    virtual bool LoadNextInGroup();
    virtual void UnloadGroup(const std::string& group);
    virtual void ReleaseGroupInMap(ResMap& map, const std::string& group);
    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }
    int32_t GetGroupResourceCount(const std::string& group) const;
    int32_t CountGroupResources(const ResMap& map, const std::string& group) const;

    // ---- loaders (each runs at most once per step)
    virtual bool LoadImageResource(ImageRes* record);
    virtual bool LoadFontResource(FontRes* record);
    virtual bool LoadSoundResource(SoundRes* record);
    virtual void OnResourceLoaded(BaseRes* record) { (void)record; }
    bool ApplyAlphaImage(ImageRes* record, DDImage* image);
    bool ApplyAlphaGrid(ImageRes* record, DDImage* image);

    // ---- lookups
    SharedImageRef GetImage(const std::string& id) const;
    int32_t GetSoundId(const std::string& id) const;
    Font* GetFont(const std::string& id) const;
    virtual SharedImageRef GetImageOrThrow(const std::string& id);
    virtual int32_t GetSoundOrThrow(const std::string& id);
    virtual Font* GetFontOrThrow(const std::string& id);

    // The records of each kind (tests and tools read them).
    const ResMap& GetImageMap() const { return mImageMap; }
    const ResMap& GetSoundMap() const { return mSoundMap; }
    const ResMap& GetFontMap() const { return mFontMap; }
    KiteAppBase* GetApp() const { return mApp; }
    ResourceImageServices* GetImageServices() const { return mImages; }
    ResourceFontServices* GetFontServices() const { return mFonts; }
    ResourceSoundServices* GetSoundServices() const { return mSounds; }

protected:
    void DeleteResourceMap(ResMap& map);
    bool ReadManifest();

    std::set<std::string> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    XMLParser* mParser = nullptr;
    std::string mErrorText;
    bool mHasError = false;
    KiteAppBase* mApp = nullptr;
    std::string mCurrentGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    std::map<std::string, ResList> mGroups;
    ResList* mCurrentList = nullptr;
    ResList::iterator mLoadPosition;
    ResourceImageServices* mImages = nullptr;
    ResourceFontServices* mFonts = nullptr;
    ResourceSoundServices* mSounds = nullptr;
};

} // namespace Kite
