// LuaManager: the one host of the Lua 5.1 interpreter. Runs script files
// (through the file layer) and texts, calls script functions with arguments
// and results described by a signature string, reads and writes globals and
// table fields, and registers the program's C functions.
//
// Signature letters (arguments before '>', results after it):
//   b  int (0 or not) -> boolean        | bool*    <- truth of the value (always stored)
//   d  double -> number                 | double*  <- when a number or numeric string
//   f  float (passed as double)         | float*   <- the same
//   i  int32 -> integer                 | int32_t* <- the same
//   p  void* -> light userdata          | void**   <- when a userdata
//   s  const char* -> string            | std::string* <- when a string or number
//   t  (no value) -> a new empty table  | -
// Any other letter is skipped and takes nothing from the list.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "util/Singleton.h"

struct lua_State;
struct lua_Debug;
typedef int (*lua_CFunction)(lua_State* L);

namespace Kite {

class LuaManager : public tusm::singleton<LuaManager> {
public:
    LuaManager();
    ~LuaManager() override;

    // Opens the base, table, os, string and math libraries and registers
    // Trace, IsNull, DoFile and FileExists.
    virtual void RegisterBuiltins();

    bool DoFile(const std::string& path);
    bool DoString(const std::string& code);
    // Runs the text with at most `instructions` Lua instructions (counted in
    // steps of kWatchPeriod); past them it is stopped with `stopMessage`.
    bool DoStringWithin(const std::string& code, int64_t instructions, const std::string& stopMessage);

    // Every call into the scripts from the program runs under a watch: a
    // call still running after the time limit (a script that never
    // returns) is stopped with an error naming its file and line, and the
    // game goes on. The limit is a safety net, far beyond any script's work.
    // The interpreter looks at the watch every kWatchPeriod instructions,
    // and at every function call looks whether a thread of the watch's own
    // has marked the call as past its limit, so a loop whose every pass
    // waits in a slow function is stopped as soon as the function it waits
    // in returns, not thousands of passes later. That thread keeps to the
    // real clock: while the program runs on the manual clock (a run that
    // repeats itself exactly) only the interpreter's own looks stop a call.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{5000};
    static constexpr int kWatchPeriod = 10000;  // instructions between two looks at the watch
    void SetTimeLimit(std::chrono::milliseconds limit) { mTimeLimit = limit; }
    // Whether the call running now has passed its time limit and the watch
    // is stopping it (at the call's next instruction).
    bool IsOverTime() const;

    bool CallFunction(const char* name, const char* signature, ...);
    // Calls table.function with the table itself as first argument.
    bool CallTableMethod(const char* table, const char* function, const char* signature, ...);

    // The letter is passed as an int: the last named parameter before "..."
    // must not be one that the call promotes.
    bool SetGlobal(const char* name, int letter, ...);
    bool GetGlobal(const char* name, char letter, void* target);
    bool SetTableField(const char* table, const char* field, int letter, ...);
    bool GetTableField(const char* table, const char* field, char letter, void* target);
    // A global, or a field of a global table, as text: false when it is
    // missing or neither a text nor a number (a number gives its text).
    bool GetGlobalText(const char* name, std::string* out);
    bool GetTableFieldText(const char* table, const char* field, std::string* out);

    void RegisterFunction(const char* name, lua_CFunction function);
    // Stores the function in an existing global table; false when the global
    // is not a table.
    bool RegisterTableFunction(const char* table, const char* name, lua_CFunction function);

    // Per-letter workers; args is advanced past what the letter takes.
    bool PushArgument(char letter, va_list* args);
    bool FetchResult(char letter, va_list* args, int index);
    bool FetchInto(char letter, void* target, int index);
    bool CallPrepared(const char* table, const char* signature, va_list* args);

    // Also written to standard error (with the script's file and line, which
    // the messages carry), so that a content maker sees every script error.
    void SetLastError(const std::string& text);
    const std::string& GetLastError() const { return mLastError; }
    lua_State* GetState() const { return mState; }

private:
    bool RunChunk(const char* data, size_t length, const std::string& chunkName, const char* format,
                  const std::string& subject);
    // lua_pcall under the watch; the outermost call starts it and ends it.
    int WatchedCall(int arguments, int results);
    static void WatchHook(lua_State* L, lua_Debug* ar);
    class Watchdog;

    lua_State* mState = nullptr;
    std::string mLastError;
    std::chrono::milliseconds mTimeLimit = kDefaultTimeLimit;
    int mWatchDepth = 0;
    std::chrono::steady_clock::time_point mWatchStart;
    int64_t mNextBudget = -1;  // instructions for the next outermost call; -1: no count
    std::string mNextBudgetMessage;
    int64_t mInstructionsLeft = -1;
    std::string mBudgetMessage;
    std::unique_ptr<Watchdog> mWatchdog;
};

} // namespace Kite
