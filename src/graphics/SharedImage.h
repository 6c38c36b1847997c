// Images shared by file name: the application keeps one SharedImage record per
// (file name, variant); holders keep a SharedImageRef, a counted handle. The
// last release marks the shared images as changed so that the application
// purges records nobody uses.
#pragma once

#include <cstdint>

namespace Kite {

class DDImage;

struct SharedImage {
  DDImage* mImage = nullptr;
  int32_t mRefCount = 0;
};

class SharedImageRef {
 public:
  SharedImage* mSharedImage = nullptr;
  DDImage* mUnsharedImage = nullptr;  // not owned

  SharedImageRef() = default;
  SharedImageRef(const SharedImageRef& other);
  ~SharedImageRef();

  SharedImageRef& operator=(const SharedImageRef& other);
  SharedImageRef& operator=(SharedImage* sharedImage);
  SharedImageRef& operator=(DDImage* image);

  void Release();
  DDImage* GetImage() const;
  DDImage* GetSharedDDImage() const;
  operator DDImage*() const { return GetImage(); }
};

}  // namespace Kite
