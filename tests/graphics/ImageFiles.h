// Writers of small image files for the decoder tests: PNG and JPEG through
// libpng and libjpeg, JPEG 2000 through OpenJPEG, GIF and TGA by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KiteTest {

using Bytes = std::vector<uint8_t>;

// PNG of the ARGB pixels; colorType 6 RGBA, 2 RGB, 0 grey, 3 palette (first
// 256 colours of the picture), bitDepth 8 or 16; interlaced on request.
Bytes EncodePng(int w, int h, const std::vector<uint32_t>& argb, int colorType = 6, int bitDepth = 8,
                bool interlaced = false);
Bytes EncodeJpeg(int w, int h, const std::vector<uint32_t>& argb, bool grey = false, int quality = 95);
// Four channels per pixel (C, M, Y, K bytes as given), stored as CMYK or,
// with ycck, as YCCK; libjpeg adds the Adobe marker.
Bytes EncodeJpegCmyk(int w, int h, const std::vector<uint8_t>& cmyk, bool ycck);
// JPEG 2000 (jp2 file or raw j2k codestream), lossless, components 1, 3 or 4.
Bytes EncodeJ2K(int w, int h, const std::vector<uint32_t>& argb, int components, bool jp2);
// GIF of palette indices with the given colour table (2..256 entries).
Bytes EncodeGif(int w, int h, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette,
                int transparentIndex = -1, bool interlaced = false, bool localTable = false);
Bytes EncodeTga(int w, int h, const std::vector<uint32_t>& argb, bool rle = false, int depth = 32,
                int descriptor = 0x28);

bool WriteFile(const std::string& path, const Bytes& data);
std::string TempDir();

}  // namespace KiteTest
