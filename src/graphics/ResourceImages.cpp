// The image side of resource loading.
#include "graphics/ResourceImages.h"

#include <algorithm>
#include <memory>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/ImageLib.h"

namespace Kite {

// The instance is a function-local static, built on the first call and shared by every caller
// after it.
ResourceImages* ResourceImages::Get() {
    static ResourceImages instance;
    return &instance;
}

void ResourceImages::GetSharedImage(KiteAppBase* app, SharedImageRef& out, const std::string& path,
                                    const std::string& variant, uint32_t alphaColor, bool* created) {
    // Without an application there is nothing to fetch from, so the reference is released and
    // *created, when asked for, is set to false.
    if (app == nullptr) {
        out.Release();
        if (created != nullptr) *created = false;
        return;
    }
    // The manifest's alpha colour reaches the image loader only through this global, and only for
    // this one fetch; it is set back to 0xFFFFFF right after.
    ImageLib::gAlphaComposeColor = static_cast<int>(alphaColor);
    app->GetSharedImage(out, path, variant, created);
    ImageLib::gAlphaComposeColor = 0xFFFFFF;
}

bool ResourceImages::LoadAlphaPicture(const std::string& path, int32_t& width, int32_t& height,
                                      std::vector<uint8_t>& alpha) {
    // The unique_ptr frees the loaded picture on every return path.
    std::unique_ptr<ImageLib::Image> picture(ImageLib::LoadImageFile(path, true));
    if (!picture) return false;
    width = picture->GetWidth();
    height = picture->GetHeight();
    // The pixel count is multiplied in size_t, so a large picture's width times height does not
    // overflow int32.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    alpha.resize(count);
    // Each pixel's low byte becomes its alpha value; for example, pixel 0xFF3C2A80 gives 0x80.
    for (size_t i = 0; i < count; ++i) alpha[i] = static_cast<uint8_t>(picture->GetBits()[i] & 0xFF);
    return true;
}

void ResourceImages::GetImageSize(DDImage* image, int32_t& width, int32_t& height) {
    width = image->GetWidth();
    height = image->GetHeight();
}

void ResourceImages::ApplyAlphaMask(DDImage* image, const std::vector<uint8_t>& mask, int32_t maskWidth,
                                    int32_t maskHeight, int32_t cols, int32_t rows) {
    uint32_t* bits = image->GetBits();
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    if (bits == nullptr || maskWidth <= 0 || maskHeight <= 0) return;
    // The mask is read as maskHeight rows of maskWidth bytes and tiled over a grid of cols by rows
    // cells. The cell at (col, row) starts at x = col * maskWidth and y = row * maskHeight; with a
    // 32-wide mask, col 2 starts at x 64. Parts of the grid past the image's edges are skipped by
    // the breaks.
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t col = 0; col < cols; ++col)
            for (int32_t y = 0; y < maskHeight; ++y) {
                const int32_t destY = row * maskHeight + y;
                if (destY >= height) break;
                uint32_t* line = bits + static_cast<size_t>(destY) * width;
                const uint8_t* source = mask.data() + static_cast<size_t>(y) * maskWidth;
                for (int32_t x = 0; x < maskWidth; ++x) {
                    const int32_t destX = col * maskWidth + x;
                    if (destX >= width) break;
                    // The colour bits are kept and only the top byte is replaced with the mask
                    // value.
                    line[destX] = (line[destX] & 0x00FFFFFFu) | (static_cast<uint32_t>(source[x]) << 24);
                }
            }
    image->BitsChanged();
}

void ResourceImages::ApplyImageSettings(DDImage* image, const ResourceImageSettings& settings) {
    image->RecomputeAlphaFlags();
    image->mPurgeBits = settings.nobits;
    if (settings.ddsurface) {
        image->RecomputeAlphaFlags();
        if (!image->mHasAlpha) {
            image->mWantsSurface = true;
            image->mPurgeBits = true;
        }
    }
    if (settings.palettize) {
        // Only a surface the image already has: asking for one here would make
        // it for every opaque picture, wanted or not.
        if (image->mSurface != nullptr)
            image->mWantPal = true;
        else
            image->Palletize();
    }
    if (settings.a4r4g4b4) image->mD3DFlags |= 4;
    if (settings.a8r8g8b8) image->mD3DFlags |= 8;
    if (settings.minsubdivide) image->mD3DFlags |= 1;
    // The animation's frame count is the larger of rows and cols, so a strip of 1 row by 8 columns
    // gives 8. Any earlier animation info is deleted and replaced.
    if (settings.animType != AnimType_None) {
        auto* info = new AnimInfo();
        info->mAnimType = settings.animType;
        info->mFrameDelay = settings.frameDelay;
        info->mPerFrameDelay = settings.perFrameDelay;
        info->mFrameMap = settings.frameMap;
        info->Compute(std::max(settings.rows, settings.cols), settings.beginDelay, settings.endDelay);
        delete image->mAnimInfo;
        image->mAnimInfo = info;
    }
    image->mNumRows = settings.rows;
    image->mNumCols = settings.cols;
    // Purging comes last, after the steps above that work on the image.
    if (image->mPurgeBits) image->PurgeBits();
}

DDImage* ResourceImages::LoadImageFile(KiteAppBase* app, const std::string& path) {
    // A null application gives a null image.
    return app != nullptr ? app->LoadImageFile(path, true) : nullptr;
}

void ResourceImages::DeleteImage(DDImage* image) { delete image; }

} // namespace Kite
