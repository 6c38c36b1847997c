// Names of DirectX results.
#include <gtest/gtest.h>

#include <set>

#include "graphics/DXError.h"
#include "platform/DDraw.h"

namespace {

using Kite::DXErrorToString;

// Each entry pairs a result code with the one name expected for it, so a code shared by several
// SDK names must map to exactly the name listed here.
TEST(DXErrorTest, NamesTheCodesOfEachFamily) {
  struct Case {
    uint32_t code;
    const char* name;
  } cases[] = {
      {0x88760219u, "DDERR_VERTICALBLANKINPROGRESS"},
      {0x887601C2u, "DDERR_SURFACELOST"},
      {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
      {0x88760082u, "DDERR_INVALIDOBJECT"},
      {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
      {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
      {0x88760096u, "DDERR_INVALIDRECT"},
      {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
      {0x887602BCu, "D3DERR_BADMAJORVERSION"},
      {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
      {0x88780096u, "DSERR_BUFFERLOST"},
      {0x8878000Au, "DSERR_ALLOCATED"},
      {0x887800AAu, "DSERR_UNINITIALIZED"},
      // Codes with several SDK names give one of them.
      {0x80004001u, "DDERR_UNSUPPORTED"},
      {0x80004002u, "DSERR_NOINTERFACE"},
      {0x80004005u, "DSERR_GENERIC"},
      {0x80040110u, "DSERR_NOAGGREGATION"},
      {0x800401F0u, "DDERR_NOTINITIALIZED"},
      {0x8007000Eu, "E_OUTOFMEMORY"},
      {0x80070057u, "DDERR_INVALIDPARAMS"},
  };
  // The cast lets the unsigned literals above 0x7FFFFFFF pass as HRESULT values, and the hex code
  // streamed after the check labels any failing case.
  for (const Case& c : cases) EXPECT_EQ(DXErrorToString(static_cast<HRESULT>(c.code)), c.name) << std::hex << c.code;
}

// Unnamed codes come back as bare hex with no prefix or leading zeros, so 0 gives "0" and
// 0x8876FFFF gives "8876ffff".
TEST(DXErrorTest, OtherCodesPrintAsPlainLowerCaseHex) {
  EXPECT_EQ(DXErrorToString(0), "0");
  EXPECT_EQ(DXErrorToString(1), "1");
  EXPECT_EQ(DXErrorToString(static_cast<HRESULT>(0x88760001u)), "88760001");
  EXPECT_EQ(DXErrorToString(static_cast<HRESULT>(0x8876FFFFu)), "8876ffff");
  EXPECT_EQ(DXErrorToString(static_cast<HRESULT>(0x887602F5u)), "887602f5");  // D3D's EXECUTE codes have no name
  EXPECT_EQ(DXErrorToString(static_cast<HRESULT>(0x88760845u)), "88760845");  // nor TOOMANYVERTICES
}

TEST(DXErrorTest, TheTableHas193DistinctNames) {
  EXPECT_EQ(Kite::DXErrorNameCount(), 193);
  // Every DirectDraw and Direct3D code 0..2200 and DirectSound 0..200: each name at most once.
  std::set<std::string> names;
  int named = 0;
  // Both bases are scanned over offsets 0 through 2200 inclusive, 2201 codes each.
  for (uint32_t base : {0x88760000u, 0x88780000u})
    for (uint32_t i = 0; i <= 2200; ++i) {
      std::string n = DXErrorToString(static_cast<HRESULT>(base + i));
      // Hex output never contains "ERR_", so only codes that got a name are counted here.
      if (n.find("ERR_") != std::string::npos) {
        ++named;
        // A false second from insert means another code already produced this name, and the name
        // is printed with the failure.
        EXPECT_TRUE(names.insert(n).second) << n;
      }
    }
  EXPECT_EQ(named, 193 - 7);  // the seven shared codes lie outside these ranges
}

// Checks that the result constants from the platform header map to the same names as the literal
// codes in the table.
TEST(DXErrorTest, TheStandInsResultsHaveTheirNames) {
  EXPECT_EQ(DXErrorToString(DDERR_SURFACELOST), "DDERR_SURFACELOST");
  EXPECT_EQ(DXErrorToString(DDERR_INVALIDRECT), "DDERR_INVALIDRECT");
  EXPECT_EQ(DXErrorToString(DDERR_NOEXCLUSIVEMODE), "DDERR_NOEXCLUSIVEMODE");
  EXPECT_EQ(DXErrorToString(DDERR_WRONGMODE), "DDERR_WRONGMODE");
  EXPECT_EQ(DXErrorToString(DDERR_PRIMARYSURFACEALREADYEXISTS), "DDERR_PRIMARYSURFACEALREADYEXISTS");
}

}  // namespace
