// Names of DirectX results for error texts: "DDERR_SURFACELOST" rather than
// a number.
#pragma once

#include <string>

#include "platform/Win32.h"

namespace Kite {

// The SDK constant name of a DirectDraw, Direct3D 7 or DirectSound result
// (and E_OUTOFMEMORY); any other code, success codes included, as lower-case
// hexadecimal without prefix or leading zeros ("%x").
std::string DXErrorToString(HRESULT code);

// The number of codes that have a name.
int DXErrorNameCount();

}  // namespace Kite
