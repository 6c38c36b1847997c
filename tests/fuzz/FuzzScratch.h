// The scratch folder of a fuzz entry point's process, for the readers that
// open their input by name: made on first use in the temporary folder
// ($TMPDIR, else /tmp) and removed with everything in it when the process
// ends normally (libFuzzer ends a run of -runs or -max_total_time with exit).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzscratch {

inline const std::string& Folder() {
  // Never destroyed: the removal at exit runs after the static destructors.
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kite_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

// The path of `name` in the scratch folder.
inline std::string Path(std::string_view name) { return Folder() + "/" + std::string(name); }

// Writes the bytes to `name` in the scratch folder; its path. The file is
// made anew each time: ext4 writes a file truncated and written again to the
// disk when it is closed, which made each input wait for the disk.
inline std::string WriteFile(std::string_view name, std::string_view bytes) {
  std::string path = Path(name);
  unlink(path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
  return path;
}

}  // namespace fuzzscratch
