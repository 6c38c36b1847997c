// kitepak: builds a pak archive from a folder, or lists one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/PakBuilder.h"

namespace {

// Prints the usage to stderr and returns 2, so a bad command line exits with 2 while a failed
// build or listing exits with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: kitepak build <folder> <archive.pak>   pack every file under folder\n"
                 "                                              (names relative to folder)\n"
                 "       kitepak list <archive.pak>             list the files of an archive\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::string error;
    // Each command matches only with its exact argument count; a command given extra or too few
    // arguments falls through to the usage at the end.
    if (command == "build" && argc == 4) {
        if (!Kite::BuildPakFromFolder(argv[2], argv[3], &error)) {
            std::fprintf(stderr, "kitepak: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "list" && argc == 3) {
        std::vector<Kite::PakListing> entries;
        if (!Kite::ListPak(argv[2], entries, &error)) {
            std::fprintf(stderr, "kitepak: %s\n", error.c_str());
            return 1;
        }
        // Sizes are right-aligned in ten columns so the names line up, then a count line follows.
        for (const Kite::PakListing& e : entries) std::printf("%10d  %s\n", e.size, e.name.c_str());
        std::printf("%zu file(s)\n", entries.size());
        return 0;
    }
    return Usage();
}
