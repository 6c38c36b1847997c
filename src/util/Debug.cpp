/*
 * Sends formatted text to the debugger and keeps a process-wide table of outstanding allocations,
 * keyed by address, which Record and Forget edit and the leak report reads. The table lives in one
 * heap Tracker built during static initialisation. A recursive mutex guards it, so DumpMemoryLeaks
 * can hold the lock while it calls WriteMemoryLeakReport. At exit the registered routine writes
 * the report when asked, then disables and empties the table.
 */
#include "util/Debug.h"

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "util/Common.h"
#include "platform/Paths.h"
#include "platform/Win32.h"

namespace Kite {

void OutputDebugFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = VFormatW(format, args);
    va_end(args);
    OutputDebugStringA(WStringToString(text).c_str());
}

namespace {

struct AllocRecord {
    int32_t size;
    std::string file;
    int32_t line;
};

struct Tracker {
    std::map<const void*, AllocRecord> records;
    std::recursive_mutex lock;
    bool enabled = true;
    bool reportAtExit = false;
};

// Built on first use and never destroyed, so that records made by static
// destructors after the report still find it.
Tracker& GetTracker() {
    static Tracker* tracker = [] {
        auto* t = new Tracker;
        const char* env = std::getenv("KITE_MEM_LEAKS");
        // Only a value starting with '1' turns the report on: "1" and "10" do, while "0" or an
        // unset variable do not.
        t->reportAtExit = env != nullptr && env[0] == '1';
        std::atexit([] {
            // This runs at exit, after the static pointer has been set, so GetTracker returns the
            // same tracker instead of building another.
            Tracker& tr = GetTracker();
            if (tr.reportAtExit) DumpMemoryLeaks();
            std::lock_guard<std::recursive_mutex> guard(tr.lock);
            // Disabling makes any later Record return early, while Forget still erases.
            tr.enabled = false;
            tr.records.clear();
        });
        return t;
    }();
    return *tracker;
}

// Built by the static initialiser, so that the exit routine is registered
// (and KITE_MEM_LEAKS read) whether or not anything records.
[[maybe_unused]] const bool gTrackerBuilt = (GetTracker(), true);

void Emit(FILE* out, const std::string& text, bool toDebugger = true) {
    if (toDebugger) OutputDebugStringA(text.c_str());
    if (out != nullptr) fputs(text.c_str(), out);
}

} // namespace

namespace AllocTracker {
void Record(const void* address, int32_t size, const char* file, int32_t line) {
    Tracker& t = GetTracker();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (!t.enabled) return;
    // Recording an address again replaces its earlier record, and a null file is kept as an empty
    // name.
    t.records[address] = AllocRecord{size, file ? file : "", line};
}
void Forget(const void* address) {
    Tracker& t = GetTracker();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    t.records.erase(address);
}
void SetEnabled(bool enabled) {
    Tracker& t = GetTracker();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    t.enabled = enabled;
}
bool IsEnabled() { return GetTracker().enabled; }
void SetReportAtExit(bool on) { GetTracker().reportAtExit = on; }
void Reset() {
    Tracker& t = GetTracker();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    t.records.clear();
}
} // namespace AllocTracker

void WriteMemoryLeakReport(FILE* out) {
    Tracker& t = GetTracker();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[64] = {};
    // The asctime_r text ends in a newline, so the header ends with a blank line.
    asctime_r(&local, stamp);
    const std::string header = StrFormat("Memory Leak Report for %s\n", stamp);
    if (out != nullptr) fputs(header.c_str(), out);
    // This is written apart from Emit so that only the debugger gets a blank line before the
    // header.
    OutputDebugStringA("\n");
    OutputDebugStringA(header.c_str());
    int64_t total = 0;
    for (const auto& [address, record] : t.records) {
        Emit(out, StrFormat("%s(%d) : Leak %d byte%s\n", record.file.c_str(), record.line, record.size,
                            record.size > 1 ? "s" : ""));
        total += record.size;
    }
    Emit(out, "-----------------------------------------------------------\n");
    // Kilobytes round down, so a total of 3000 bytes prints as "3000 bytes (2KB)".
    Emit(out, StrFormat("Total Unfreed: %d bytes (%dKB)\n\n", static_cast<int32_t>(total),
                        static_cast<int32_t>(total / 1024)));
}

void DumpMemoryLeaks() {
    Tracker& t = GetTracker();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    if (!t.enabled) return;
    FILE* out = platform::OpenFile("mem_leaks.txt", "wt");
    // If the file cannot be opened, no report is written at all, not even to the debugger.
    if (out == nullptr) return;
    WriteMemoryLeakReport(out);
    fclose(out);
}

} // namespace Kite
