// Opening documents and links with the desktop's default program.
//
// ShellExecuteA/W with the verb "open" (or none) runs `xdg-open <target>`
// directly (no shell; the target is one argument) and returns 33 when the program
// could be started. Headless, or when launching is turned off, the request is
// only recorded and 33 returned.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ShellRequest {
  std::string verb;
  std::string target;
  std::string parameters;
};

void SetShellLaunching(bool launch);
std::vector<ShellRequest> TakeShellRequests();

}  // namespace platform
