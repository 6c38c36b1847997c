// Interface of the JPEG 2000 codec module "j2k-codec.dll", bound at run time
// by export name. Our built-in module implements it over OpenJPEG.
#pragma once

#include <cstdint>

namespace ImageLib {

// The custom stream: read (buffer, byte count) -> bytes read; seek (position
// from the start) -> 0 on success.
struct J2KCallbacks {
  int (*read)(void* buffer, int count);
  int (*seek)(int position);
};

using J2K_OpenCustom_t = void* (*)(const J2KCallbacks* callbacks, void* reserved);
using J2K_OpenFile_t = void* (*)(const char* fileName);
using J2K_GetInfo_t = int (*)(void* image, int* width, int* height, int* components);
using J2K_GetResolutionDimensions_t = int (*)(void* image, int level, int* width, int* height);
// Decodes into *buffer (allocated by the caller, *size bytes, rows of *pitch
// bytes) as 32-bit 0xAARRGGBB; 0 on success, else an error code.
using J2K_Decode_t = int (*)(void* image, unsigned char** buffer, int* size, const char* options, int* pitch);
using J2K_Close_t = void (*)(void* image);
using J2K_getLastError_t = int (*)();
using J2K_getErrorStr_t = const char* (*)(int code);

constexpr const char* kJ2KModuleName = "j2k-codec.dll";

}  // namespace ImageLib
