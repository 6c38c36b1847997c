// Mounts arbitrary bytes as a pak archive and reads every entry it yields.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "FuzzScratch.h"
#include "resources/PakBuilder.h"
#include "resources/PakInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The archive lives beside an empty working folder, so that the disk
    // half of the pattern search finds nothing to list. It is mounted by a
    // relative name that the input can spell ("..\input.pak"), so records
    // naming the archive itself are reachable too.
    static const std::string path = [] {
        const std::string& dir = fuzzscratch::Folder();
        mkdir((dir + "/work").c_str(), 0700);
        if (chdir((dir + "/work").c_str()) != 0) return std::string("kite_fuzz.pak");
        return std::string("../input.pak");
    }();
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    std::vector<Kite::PakListing> listing;
    Kite::ListPak(path, listing);

    Kite::PakInterface pak;
    pak.MountPak(path);
    char buffer[64];
    for (const auto& [key, entry] : pak.GetEntries()) {
        Kite::PakFileHandle* h = pak.Open(key, "rb");
        if (h == nullptr) continue;
        while (pak.Read(buffer, 3, 7, h) > 0) {
        }
        pak.Seek(h, -2, SEEK_END);
        pak.GetChar(h);
        pak.UngetChar('x', h);
        pak.Seek(h, 0, SEEK_SET);
        while (pak.ReadLine(buffer, sizeof(buffer), h) != nullptr) {
        }
        pak.Close(h);
    }
    WIN32_FIND_DATAA fd{};
    HANDLE find = pak.FindFirst("*.*", &fd);
    if (find != INVALID_HANDLE_VALUE) {
        while (pak.FindNext(find, &fd)) {
        }
        pak.FindClose(find);
    }
    return 0;
}
