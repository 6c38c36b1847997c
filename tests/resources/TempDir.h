// A scratch folder removed at the end of the test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/PakBuilder.h"

// Owns a new folder made from the pattern by mkdtemp and removes it with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array rather
        // than a pointer to a literal.
        char pattern[] = "/tmp/kite-data-XXXXXX";
        const char* made = mkdtemp(pattern);
        mPath = made ? made : "/tmp";
    }
    ~TempDir() {
        // The error_code overload keeps remove_all from throwing inside the destructor.
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    const std::string& path() const { return mPath; }
    // Joins with '/', so dir / "a.csv" names a file inside the folder.
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

    std::string Write(const std::string& name, const std::string& data) const {
        const std::string full = *this / name;
        // Parent folders are made first, so names such as "Data/x" work, and the binary mode keeps
        // bytes such as CR LF unchanged.
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << data;
        return full;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // An archive of (name, data) pairs, written under the given file name.
    std::string Pak(const std::string& file, const std::vector<Kite::PakSourceFile>& files) const {
        // Builds the archive bytes in memory, writes them like any other file and returns the full
        // path.
        std::string image;
        Kite::BuildPakImage(files, image);
        return Write(file, image);
    }

private:
    std::string mPath;
};
