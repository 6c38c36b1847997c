// Developer services: formatted debugger output and the allocation tracker
// whose report "mem_leaks.txt" lists the allocations still outstanding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Kite {

// Formats with VFormatW and sends the narrow text to the debugger output.
// No newline is added.
void OutputDebugFormat(const wchar_t* format, ...);

// Records of outstanding allocations; nothing in the program records into it
// unless a developer does, and the report at exit is off by default.
namespace AllocTracker {
void Record(const void* address, int32_t size, const char* file, int32_t line);
void Forget(const void* address);
void SetEnabled(bool enabled);
bool IsEnabled();
// When on, the report is written at exit (off unless KITE_MEM_LEAKS=1).
void SetReportAtExit(bool on);
// Clears every record (for tests).
void Reset();
} // namespace AllocTracker

// Writes the report of the recorded allocations to "mem_leaks.txt" in the
// working folder when the tracker is enabled.
void DumpMemoryLeaks();
// The same report into an open stream (the debugger gets it too).
void WriteMemoryLeakReport(FILE* out);

} // namespace Kite
