// Message boxes: shown through SDL when a display exists, written to standard
// error when headless (an error box's text there too when it is shown). While
// a box is up, SIGTERM and SIGINT end the program (and the box). Every box is
// recorded so tests can read what was shown, and answers can be scripted.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32.h"

namespace platform {

struct MessageBoxRecord {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  UINT type = 0;        // MB_* flags as given
  bool hasOwner = false;
  int answer = 0;       // what MessageBox returned
};

// When intercepting, no box is shown (nor written to standard error): each box is
// answered from the scripted answers, else with its first button (IDOK, IDYES,
// IDRETRY or IDABORT).
void InterceptMessageBoxes(bool intercept);
// Answers for the next boxes, in order (also used headless and, through the
// environment variable KITE_MESSAGEBOX_ANSWERS="6,7", by subprocesses).
void ScriptMessageBoxAnswers(const std::vector<int>& answers);
// The boxes shown since the last call, oldest first; clears the list.
std::vector<MessageBoxRecord> TakeMessageBoxRecords();
// Whether a box is being shown right now (on any thread).
bool IsMessageBoxShowing();

}  // namespace platform
