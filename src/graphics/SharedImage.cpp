#include "graphics/SharedImage.h"

#include "graphics/ImageHost.h"

namespace Kite {

SharedImageRef::SharedImageRef(const SharedImageRef& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage) {
  if (mSharedImage) ++mSharedImage->mRefCount;
}

SharedImageRef::~SharedImageRef() { Release(); }

void SharedImageRef::Release() {
  mUnsharedImage = nullptr;
  if (mSharedImage) {
    if (--mSharedImage->mRefCount == 0) ImageHost::Global()->mSharedImagesChanged = true;
  }
  mSharedImage = nullptr;
}

SharedImageRef& SharedImageRef::operator=(const SharedImageRef& other) {
  // Read first: other may be this. The unshared image comes along as it does
  // in a copy, so that handles moved about in containers (font layers) keep it.
  SharedImage* record = other.mSharedImage;
  DDImage* unshared = other.mUnsharedImage;
  Release();
  mSharedImage = record;
  mUnsharedImage = unshared;
  if (mSharedImage) ++mSharedImage->mRefCount;
  return *this;
}

SharedImageRef& SharedImageRef::operator=(SharedImage* sharedImage) {
  Release();
  mSharedImage = sharedImage;
  if (mSharedImage) ++mSharedImage->mRefCount;
  return *this;
}

SharedImageRef& SharedImageRef::operator=(DDImage* image) {
  Release();
  mUnsharedImage = image;
  return *this;
}

DDImage* SharedImageRef::GetImage() const {
  if (mUnsharedImage) return mUnsharedImage;
  if (mSharedImage) return mSharedImage->mImage;
  return nullptr;
}

DDImage* SharedImageRef::GetSharedDDImage() const { return mSharedImage ? mSharedImage->mImage : nullptr; }

}  // namespace Kite
