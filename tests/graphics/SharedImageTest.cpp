#include <gtest/gtest.h>

#include "graphics/ImageHost.h"
#include "graphics/SharedImage.h"

#include <vector>

using namespace Kite;

namespace {
// Handles never look inside the image: any address stands for one.
int gA, gB;
DDImage* ImgA() { return reinterpret_cast<DDImage*>(&gA); }
DDImage* ImgB() { return reinterpret_cast<DDImage*>(&gB); }
}  // namespace

TEST(SharedImageTest, CountsUsesAndFlagsTheLastRelease) {
  ImageHost host;
  ImageHost::SetGlobal(&host);
  SharedImage rec;
  rec.mImage = ImgA();
  {
    SharedImageRef a;
    a = &rec;
    EXPECT_EQ(rec.mRefCount, 1);
    {
      SharedImageRef b(a);
      EXPECT_EQ(rec.mRefCount, 2);
      EXPECT_EQ(b.GetImage(), ImgA());
      EXPECT_EQ(static_cast<DDImage*>(b), ImgA());
    }
    EXPECT_EQ(rec.mRefCount, 1);
    EXPECT_FALSE(host.mSharedImagesChanged);
    SharedImageRef& self = a;
    a = self;  // self-assignment ends where it began
    EXPECT_EQ(rec.mRefCount, 1);
    host.mSharedImagesChanged = false;
  }
  EXPECT_EQ(rec.mRefCount, 0);
  EXPECT_TRUE(host.mSharedImagesChanged);

  host.mSharedImagesChanged = false;
  SharedImageRef empty;
  empty.Release();
  EXPECT_FALSE(host.mSharedImagesChanged);
  EXPECT_EQ(empty.GetImage(), nullptr);
  ImageHost::SetGlobal(nullptr);
}

TEST(SharedImageTest, UnsharedImages) {
  SharedImageRef u;
  u = ImgB();
  EXPECT_EQ(u.GetImage(), ImgB());
  EXPECT_EQ(u.GetSharedDDImage(), nullptr);
  SharedImageRef copy(u);
  EXPECT_EQ(copy.GetImage(), ImgB());
  SharedImageRef target;
  target = u;  // assignment takes the unshared image over, as a copy does
  EXPECT_EQ(target.GetImage(), ImgB());
  EXPECT_EQ(target.GetSharedDDImage(), nullptr);

  SharedImage rec;
  rec.mImage = ImgA();
  SharedImageRef both;
  both = &rec;
  EXPECT_EQ(both.GetSharedDDImage(), ImgA());
  both = ImgB();
  EXPECT_EQ(rec.mRefCount, 0);
  EXPECT_EQ(both.GetImage(), ImgB());
}

// Handles shifted by assignment inside a container (erasing the front of a
// vector assigns each later element to the one before) keep what they hold,
// shared record or unshared image, and the use counts stay exact.
TEST(SharedImageTest, AssignmentKeepsWhatEachHandleHolds) {
  ImageHost host;
  ImageHost::SetGlobal(&host);
  SharedImage rec;
  rec.mImage = ImgA();
  {
    std::vector<SharedImageRef> refs(3);
    refs[0] = &rec;
    refs[1] = ImgB();
    refs[2] = &rec;
    EXPECT_EQ(rec.mRefCount, 2);
    refs.erase(refs.begin());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].GetImage(), ImgB());
    EXPECT_EQ(refs[0].GetSharedDDImage(), nullptr);
    EXPECT_EQ(refs[1].GetSharedDDImage(), ImgA());
    EXPECT_EQ(rec.mRefCount, 1);

    SharedImageRef mixed;
    mixed = refs[0];
    mixed = refs[1];  // a record replaces the unshared image
    EXPECT_EQ(mixed.GetImage(), ImgA());
    EXPECT_EQ(rec.mRefCount, 2);
  }
  EXPECT_EQ(rec.mRefCount, 0);
  EXPECT_TRUE(host.mSharedImagesChanged);
  ImageHost::SetGlobal(nullptr);
}
