// A record of the calls a library stand-in receives, kept while a test asks
// for it: one line per call, "Name(arg,arg,...)".
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

struct CallLog {
  bool record = false;
  std::vector<std::string> calls;

  void Note(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!record) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.emplace_back(text);
  }
  void Record(bool on) {
    record = on;
    calls.clear();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }
};

}  // namespace platform
