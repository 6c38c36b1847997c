// Building and listing pak archives (the kitepak tool and tests use it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/PakInterface.h"

namespace Kite {

struct PakSourceFile {
    std::string name; // stored name: relative, backslash separators
    std::string data;
    FILETIME time{};
};

// The scrambled bytes of an archive holding the files in the given order.
// Names longer than 255 bytes are refused (false, with the reason in error).
bool BuildPakImage(const std::vector<PakSourceFile>& files, std::string& image, std::string* error = nullptr);

// Writes an archive of every regular file under folder, stored under its
// path relative to folder with backslashes, in name order.
bool BuildPakFromFolder(const std::string& folder, const std::string& archive, std::string* error = nullptr);

// Reads the directory of an archive file (without mounting it).
struct PakListing {
    std::string name;
    int32_t size = 0;
    int64_t start = 0;
    FILETIME time{};
};
bool ListPak(const std::string& archive, std::vector<PakListing>& entries, std::string* error = nullptr);

} // namespace Kite
