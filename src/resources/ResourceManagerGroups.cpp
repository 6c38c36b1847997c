// ResourceManager: loading and unloading groups, the loaders of the three
// kinds, and the lookups by id.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Paths.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The tags text split at commas, spaces, CR, LF and TAB; empty pieces dropped.
std::vector<std::wstring> SplitTags(const std::string& text) {
    std::vector<std::wstring> tags;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(", \r\n\t", pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos) tags.push_back(StringToWString(text.substr(pos, end - pos)));
        pos = end + 1;
    }
    return tags;
}

template <typename T>
T* Find(const ResourceManager::ResMap& map, const std::string& id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : static_cast<T*>(it->second);
}

}  // namespace

// ---------------------------------------------------------------- groups

bool ResourceManager::LoadGroup(const std::string& group) {
    // A group is loaded against one view of each folder on the disk: the
    // alpha-file names every picture probes (usually absent) are answered
    // from the folder listings without looking at the folders again.
    platform::FolderScope folders;
    // The files of the group are read a block of the archive at a time.
    PakReadScope archiveReads;
    mErrorText.clear();
    mHasError = false;
    BeginGroupLoad(group);
    // Other threads get the processor between resources. A yield hands it to
    // any other process that waits as well, so on a busy machine a yield
    // after each small picture cost more than the picture: the group gives
    // way once per 10 ms of loading instead (the scheduler shares the
    // processor among the program's threads meanwhile by itself).
    constexpr auto kSlice = std::chrono::milliseconds(10);
    auto lastYield = std::chrono::steady_clock::now();
    while (LoadNextInGroup()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastYield < kSlice) continue;
        std::this_thread::yield();
        lastYield = std::chrono::steady_clock::now();
    }
    if (mHasError) return false;
    mLoadedGroups.insert(group);
    return true;
}

void ResourceManager::BeginGroupLoad(const std::string& group) {
    mErrorText.clear();
    mHasError = false;
    mCurrentGroup = group;
    mCurrentList = &mGroups[group];
    mLoadPosition = mCurrentList->begin();
}

bool ResourceManager::LoadNextInGroup() {
    if (mHasError || mCurrentList == nullptr) return false;
    while (mLoadPosition != mCurrentList->end()) {
        BaseRes* record = *mLoadPosition++;
        if (record->mFromProgram || record->IsLoaded()) continue;
        switch (record->mKind) {
            case RESOURCE_IMAGE:
                LoadImageResource(static_cast<ImageRes*>(record));
                break;
            case RESOURCE_SOUND:
                LoadSoundResource(static_cast<SoundRes*>(record));
                break;
            case RESOURCE_FONT:
                LoadFontResource(static_cast<FontRes*>(record));
                break;
        }
        return true;
    }
    return false;
}

void ResourceManager::UnloadGroup(const std::string& group) {
    ReleaseGroupInMap(mImageMap, group);
    ReleaseGroupInMap(mSoundMap, group);
    ReleaseGroupInMap(mFontMap, group);
    mLoadedGroups.erase(group);
}

void ResourceManager::ReleaseGroupInMap(ResMap& map, const std::string& group) {
    for (auto& entry : map)
        if (group.empty() || entry.second->mGroup == group) entry.second->Release();
}

int32_t ResourceManager::CountGroupResources(const ResMap& map, const std::string& group) const {
    if (group.empty()) return static_cast<int32_t>(map.size());
    int32_t count = 0;
    for (const auto& entry : map)
        if (entry.second->mGroup == group && !entry.second->mFromProgram) ++count;
    return count;
}

int32_t ResourceManager::GetGroupResourceCount(const std::string& group) const {
    return CountGroupResources(mImageMap, group) + CountGroupResources(mSoundMap, group) +
           CountGroupResources(mFontMap, group);
}

// ---------------------------------------------------------------- loaders

bool ResourceManager::LoadImageResource(ImageRes* record) {
    if (mImages == nullptr) return false;
    SharedImageRef ref;
    bool created = false;
    mImages->GetSharedImage(mApp, ref, record->mPath, record->mVariant, record->mAlphaColor, &created);
    DDImage* image = ref.GetImage();
    if (image == nullptr) {
        // The group goes on without it; a lookup later only knows its id.
        std::fprintf(stderr, "image '%s': cannot be loaded\n", EchoText(record->mPath).c_str());
        return false;
    }
    if (created) {
        if (!record->mAlphaImagePath.empty() && !ApplyAlphaImage(record, image)) return false;
        if (!record->mAlphaGridPath.empty() && !ApplyAlphaGrid(record, image)) return false;
    }
    record->mImage = ref;
    mImages->ApplyImageSettings(image, record->mSettings);
    OnResourceLoaded(record);
    return true;
}

namespace {

// An alpha picture and the size of the image it goes into; false (with the
// error recorded) when the picture cannot be read.
struct AlphaPicture {
    int32_t width = 0, height = 0, imageWidth = 0, imageHeight = 0;
    std::vector<uint8_t> alpha;
};

bool LoadAlpha(ResourceManager& manager, ResourceImageServices& images, const std::string& path,
                      DDImage* image, AlphaPicture& out) {
    if (!images.LoadAlphaPicture(path, out.width, out.height, out.alpha))
        return manager.SetError(StrFormat("Failed to load image: %s", path.c_str()));
    images.GetImageSize(image, out.imageWidth, out.imageHeight);
    return true;
}

}  // namespace

bool ResourceManager::ApplyAlphaImage(ImageRes* record, DDImage* image) {
    AlphaPicture p;
    if (!LoadAlpha(*this, *mImages, record->mAlphaImagePath, image, p)) return false;
    if (p.width == p.imageWidth && p.height == p.imageHeight) {
        mImages->ApplyAlphaMask(image, p.alpha, p.width, p.height, 1, 1);
        return true;
    }
    return SetError(StrFormat("AlphaImage size mismatch between %s and %s", record->mPath.c_str(),
                              record->mAlphaImagePath.c_str()));
}

bool ResourceManager::ApplyAlphaGrid(ImageRes* record, DDImage* image) {
    AlphaPicture p;
    if (!LoadAlpha(*this, *mImages, record->mAlphaGridPath, image, p)) return false;
    const int32_t rows = record->mSettings.rows, cols = record->mSettings.cols;
    // A grid of no cells has no cell the picture could match.
    if (rows >= 1 && cols >= 1 && p.width == p.imageWidth / cols && p.height == p.imageHeight / rows) {
        mImages->ApplyAlphaMask(image, p.alpha, p.width, p.height, cols, rows);
        return true;
    }
    return SetError(StrFormat("GridAlphaImage size mismatch between %s and %s", record->mPath.c_str(),
                              record->mAlphaGridPath.c_str()));
}

bool ResourceManager::LoadSoundResource(SoundRes* record) {
    if (mSounds == nullptr) return false;
    int32_t id = mSounds->FindFreeSoundId();
    if (id < 0) return SetError("Out of free sound ids");
    if (!mSounds->LoadSound(id, record->mPath))
        return SetError(StrFormat("Failed to load sound: %s", record->mPath.c_str()));
    if (record->mVolume >= 0) mSounds->SetBaseVolume(id, record->mVolume);
    if (record->mPan != 0) mSounds->SetBasePan(id, record->mPan);
    record->mSoundId = id;
    OnResourceLoaded(record);
    return true;
}

bool ResourceManager::LoadFontResource(FontRes* record) {
    if (mFonts == nullptr) return false;
    Font* font = nullptr;
    if (record->mSysFont) {
        bool bold = record->mBold, simulatedBold = false;
        if (IsWindows9x()) {
            bold = false;
            simulatedBold = record->mBold;
        }
        font = mFonts->CreateSysFont(record->mPath, record->mPointSize, bold, record->mItalic, record->mUnderline,
                                        record->mShadow, simulatedBold);
    } else if (!record->mImagePath.empty()) {
        DDImage* image = mImages != nullptr ? mImages->LoadImageFile(mApp, record->mImagePath) : nullptr;
        if (image == nullptr) return SetError(StrFormat("Failed to load image: %s", record->mImagePath.c_str()));
        // The font holds its strip, so that copies of it ("!ref:") keep
        // drawing after this record's group is unloaded.
        font = mFonts->CreateWidthTableFont(image, record->mPath);
        if (font == nullptr) mImages->DeleteImage(image);
        record->mFontImage = font != nullptr ? image : nullptr;
    } else if (record->mPath.compare(0, 5, "!ref:") == 0) {
        const std::string otherId = record->mPath.substr(5);
        Font* other = GetFont(otherId);
        if (other == nullptr) return SetError("Ref font not found: " + otherId);
        font = mFonts->DuplicateFont(other);
    } else {
        font = mFonts->CreateDescriptorFont(mApp, record->mPath);
    }
    if (font == nullptr) return SetError(StrFormat("Failed to load font: %s", record->mPath.c_str()));
    if (mFonts->IsImageFont(font)) {
        if (!mFonts->IsFontLoaded(font)) {
            mFonts->DeleteFont(font);  // and with it a strip it held
            record->mFontImage = nullptr;
            return SetError(StrFormat("Failed to load font: %s", record->mPath.c_str()));
        }
        if (!record->mTags.empty()) mFonts->AddFontTags(font, SplitTags(record->mTags));
    }
    record->mFont = font;
    OnResourceLoaded(record);
    return true;
}

// ---------------------------------------------------------------- lookups

SharedImageRef ResourceManager::GetImage(const std::string& id) const {
    if (ImageRes* record = Find<ImageRes>(mImageMap, id)) return record->mImage;
    return SharedImageRef();
}

int32_t ResourceManager::GetSoundId(const std::string& id) const {
    SoundRes* record = Find<SoundRes>(mSoundMap, id);
    return record != nullptr ? record->mSoundId : -1;
}

Font* ResourceManager::GetFont(const std::string& id) const {
    FontRes* record = Find<FontRes>(mFontMap, id);
    return record != nullptr ? record->mFont : nullptr;
}

SharedImageRef ResourceManager::GetImageOrThrow(const std::string& id) {
    ImageRes* record = Find<ImageRes>(mImageMap, id);
    if (record != nullptr && record->IsLoaded()) return record->mImage;
    SetError(StrFormat("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

int32_t ResourceManager::GetSoundOrThrow(const std::string& id) {
    SoundRes* record = Find<SoundRes>(mSoundMap, id);
    if (record != nullptr && record->mSoundId != -1) return record->mSoundId;
    SetError(StrFormat("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontOrThrow(const std::string& id) {
    FontRes* record = Find<FontRes>(mFontMap, id);
    if (record != nullptr && record->mFont != nullptr) return record->mFont;
    SetError(StrFormat("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

} // namespace Kite
