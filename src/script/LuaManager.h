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

#include <cstdarg>
#include <cstdint>
#include <string>

#include "util/Singleton.h"

struct lua_State;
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

    lua_State* mState = nullptr;
    std::string mLastError;
};

} // namespace Kite
