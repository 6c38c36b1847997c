#include "script/LuaManager.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Clock.h"
#include "resources/PakInterface.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Restores the stack top when it goes out of scope.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : mL(L), mTop(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(mL, mTop); }

private:
    lua_State* mL;
    int mTop;
};

const char* ErrorMessage(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    return msg != nullptr ? msg : "(error object is not a string)";
}

// The key under which the registry keeps the state's manager, for the watch.
char gWatchKey;

int LuaTrace(lua_State*) { return 0; }

int LuaIsNull(lua_State* L) {
    bool isNull = true;
    if (lua_isuserdata(L, 1)) isNull = lua_touserdata(L, 1) == nullptr;
    lua_pushboolean(L, isNull ? 1 : 0);
    return 1;
}

bool PathArgument(lua_State* L, std::string& path) {
    if (lua_gettop(L) < 1) return false;
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
    size_t length = 0;
    const char* s = lua_tolstring(L, 1, &length);
    path.assign(s, length);
    return true;
}

int LuaDoFile(lua_State* L) {
    std::string path;
    bool ok = false;
    if (PathArgument(L, path) && LuaManager::instance() != nullptr) ok = LuaManager::instance()->DoFile(path);
    lua_pushboolean(L, ok ? 1 : 0);
    return 1;
}

int LuaFileExists(lua_State* L) {
    std::string path;
    bool ok = false;
    if (PathArgument(L, path)) ok = DoesFileExist(path);
    lua_pushboolean(L, ok ? 1 : 0);
    return 1;
}

} // namespace

namespace {
// How many watched calls are marked over their time, in all interpreters: a
// function call looks no further while there are none.
std::atomic<int> gOverTimeMarks{0};
} // namespace

// The watch's thread. It sleeps while no call runs; while one runs it waits
// for that call's deadline and, the call still running then, marks it over
// its time. The interpreter reads the mark at every function call as well as
// every kWatchPeriod instructions (the hook Begin sets), so a loop whose every
// pass waits in a slow function stops as that function returns. The thread
// touches nothing of the interpreter's: the mark is its only way in.
class LuaManager::Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    explicit Watchdog(lua_State* L) : mL(L) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStop = true;
        }
        mWake.notify_one();
        if (mThread.joinable()) mThread.join();
    }

    // The outermost call begins (main thread): the hook set, and the thread
    // told of the deadline.
    void Begin(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mLock);
        ++mSerial;
        mActive = true;
        mDeadline = deadline;
        Unmark();
        lua_sethook(mL, WatchHook, LUA_MASKCOUNT | LUA_MASKCALL, kWatchPeriod);
        if (!mStarted) {
            mStarted = true;
            try {
                mThread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // No thread: the interpreter's own looks at the clock still stop a call.
            }
        } else {
            lock.unlock();
            mWake.notify_one();
        }
    }

    // The outermost call has returned (main thread).
    void End() {
        std::lock_guard<std::mutex> lock(mLock);
        mActive = false;
        Unmark();
        lua_sethook(mL, nullptr, 0, 0);
    }

    bool OverTime() const { return mOverTime.load(std::memory_order_relaxed); }
    static bool AnyOverTime() { return gOverTimeMarks.load(std::memory_order_relaxed) > 0; }

private:
    void Unmark() {
        if (mOverTime.exchange(false)) gOverTimeMarks.fetch_sub(1);
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mLock);
        while (!mStop) {
            if (!mActive) {
                // Between calls the thread sleeps until the next one begins.
                mWake.wait(lock, [this] { return mStop || mActive; });
                continue;
            }
            const uint64_t serial = mSerial;
            if (Clock::now() < mDeadline) {
                // The call that runs then may be a later one, with a later deadline.
                mWake.wait_until(lock, mDeadline);
                continue;
            }
            if (!platform::IsManualClock() && !mOverTime.exchange(true)) gOverTimeMarks.fetch_add(1);
            // Until this call ends.
            mWake.wait(lock, [&] { return mStop || !mActive || mSerial != serial; });
        }
    }

    lua_State* const mL;
    std::mutex mLock;
    std::condition_variable mWake;
    std::thread mThread;
    bool mStarted = false;
    bool mStop = false;
    bool mActive = false;
    uint64_t mSerial = 0;
    Clock::time_point mDeadline;
    std::atomic<bool> mOverTime{false};
};

LuaManager::LuaManager() {
    mState = luaL_newstate();
    if (mState != nullptr) {
        lua_pushlightuserdata(mState, &gWatchKey);
        lua_pushlightuserdata(mState, this);
        lua_rawset(mState, LUA_REGISTRYINDEX);
        mWatchdog = std::make_unique<Watchdog>(mState);
    }
    RegisterBuiltins();
}

LuaManager::~LuaManager() {
    mWatchdog.reset();
    if (mState != nullptr) lua_close(mState);
    mState = nullptr;
}

bool LuaManager::IsOverTime() const { return mWatchdog != nullptr && mWatchdog->OverTime(); }

void LuaManager::RegisterBuiltins() {
    if (mState == nullptr) return;
    const lua_CFunction libraries[] = {luaopen_base, luaopen_table, luaopen_os, luaopen_string, luaopen_math};
    for (lua_CFunction open : libraries) {
        lua_pushcfunction(mState, open);
        lua_pushstring(mState, "");
        lua_call(mState, 1, 0);
    }
    RegisterFunction("Trace", LuaTrace);
    RegisterFunction("IsNull", LuaIsNull);
    RegisterFunction("DoFile", LuaDoFile);
    RegisterFunction("FileExists", LuaFileExists);
}

void LuaManager::SetLastError(const std::string& text) {
    mLastError = text;
    if (!text.empty()) std::fprintf(stderr, "script: %s\n", text.c_str());
}

bool LuaManager::RunChunk(const char* data, size_t length, const std::string& chunkName, const char* format,
                          const std::string& subject) {
    StackGuard guard(mState);
    lua_pushfstring(mState, "@%s", chunkName.c_str());
    const std::string name = lua_tostring(mState, -1);
    int status = luaL_loadbuffer(mState, data, length, name.c_str());
    if (status == 0) status = WatchedCall(0, LUA_MULTRET);
    if (status != 0) {
        SetLastError(StrFormat(format, subject.c_str(), ErrorMessage(mState)));
        return false;
    }
    return true;
}

bool LuaManager::DoFile(const std::string& path) {
    std::string bytes;
    if (!PakReadWholeFile(path, "r", bytes)) return false;
    return RunChunk(bytes.data(), bytes.size(), path, "error do file '%s': %s", path);
}

bool LuaManager::DoString(const std::string& code) {
    return RunChunk(code.data(), code.size(), "buffer", "error do string '%s': %s", code);
}

bool LuaManager::DoStringWithin(const std::string& code, int64_t instructions, const std::string& stopMessage) {
    mNextBudget = instructions;
    mNextBudgetMessage = stopMessage;
    const bool ran = DoString(code);
    mNextBudget = -1;
    return ran;
}

int LuaManager::WatchedCall(int arguments, int results) {
    lua_State* L = mState;
    const bool outermost = mWatchDepth == 0;
    if (outermost) {
        mWatchStart = std::chrono::steady_clock::now();
        mInstructionsLeft = mNextBudget;
        mBudgetMessage = mNextBudgetMessage;
        mNextBudget = -1;
        mWatchdog->Begin(mWatchStart + mTimeLimit);
    }
    ++mWatchDepth;
    const int status = lua_pcall(L, arguments, results, 0);
    --mWatchDepth;
    if (outermost) mWatchdog->End();
    return status;
}

void LuaManager::WatchHook(lua_State* L, lua_Debug* ar) {
    // At a function call only the watch's mark is looked at; the call is
    // stopped before the function runs, where its caller called it.
    const bool atCall = ar->event != LUA_HOOKCOUNT;
    if (atCall && !Watchdog::AnyOverTime()) return;
    lua_pushlightuserdata(L, &gWatchKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* self = static_cast<LuaManager*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (self == nullptr) return;
    // The time is up once the watch's thread has marked the call.
    const bool overTime = self->IsOverTime();
    if (atCall && !overTime) return;
    if (!overTime && self->mInstructionsLeft >= 0) {
        self->mInstructionsLeft -= kWatchPeriod;
        if (self->mInstructionsLeft <= 0) {
            self->mInstructionsLeft = 0;
            lua_pushstring(L, self->mBudgetMessage.c_str());
            lua_error(L);
        }
    }
    if (!overTime && std::chrono::steady_clock::now() - self->mWatchStart < self->mTimeLimit) return;
    // Once past the limit every look stops what runs, up to the outermost
    // call: a script that catches the error (pcall) does not go on.
    lua_Debug where;
    const char* file = "?";
    int line = 0;
    if (lua_getstack(L, atCall ? 1 : 0, &where) != 0 && lua_getinfo(L, "Sl", &where) != 0) {
        file = where.short_src;
        line = where.currentline;
    }
    // Nothing with a destructor may be alive here: the error leaves by a jump.
    const long long ms = static_cast<long long>(self->mTimeLimit.count());
    char text[512];
    std::snprintf(text, sizeof(text), "%s:%d: the script ran for more than %lld %s without returning and was stopped",
                  file, line, ms % 1000 == 0 ? ms / 1000 : ms, ms % 1000 == 0 ? "s" : "ms");
    lua_pushstring(L, text);
    lua_error(L);
}

bool LuaManager::PushArgument(char letter, va_list* args) {
    lua_State* L = mState;
    switch (letter) {
    case 'b':
        lua_pushboolean(L, va_arg(*args, int) != 0 ? 1 : 0);
        return true;
    case 'd':
    case 'f':
        lua_pushnumber(L, va_arg(*args, double));
        return true;
    case 'i':
        lua_pushinteger(L, va_arg(*args, int));
        return true;
    case 'p':
        lua_pushlightuserdata(L, va_arg(*args, void*));
        return true;
    case 's':
        lua_pushstring(L, va_arg(*args, const char*));
        return true;
    case 't':
        lua_createtable(L, 0, 0);
        return true;
    default:
        return false;
    }
}

bool LuaManager::FetchInto(char letter, void* target, int index) {
    lua_State* L = mState;
    switch (letter) {
    case 'b':
        *static_cast<bool*>(target) = lua_toboolean(L, index) != 0;
        return true;
    case 'd':
        if (lua_isnumber(L, index)) *static_cast<double*>(target) = lua_tonumber(L, index);
        return true;
    case 'f':
        if (lua_isnumber(L, index)) *static_cast<float*>(target) = static_cast<float>(lua_tonumber(L, index));
        return true;
    case 'i':
        if (lua_isnumber(L, index)) *static_cast<int32_t*>(target) = static_cast<int32_t>(lua_tointeger(L, index));
        return true;
    case 'p':
        if (lua_isuserdata(L, index)) *static_cast<void**>(target) = lua_touserdata(L, index);
        return true;
    case 's':
        if (lua_isstring(L, index)) {
            // lua_tolstring turns a number on the stack into its text.
            size_t length = 0;
            const char* s = lua_tolstring(L, index, &length);
            static_cast<std::string*>(target)->assign(s, length);
        }
        return true;
    default:
        return false;
    }
}

bool LuaManager::FetchResult(char letter, va_list* args, int index) {
    switch (letter) {
    case 'b':
    case 'd':
    case 'f':
    case 'i':
    case 'p':
    case 's':
        return FetchInto(letter, va_arg(*args, void*), index);
    default:
        return false;
    }
}

namespace {

bool PushArguments(LuaManager& host, lua_State* L, const char*& s, va_list* args, int& count) {
    for (; *s != '\0' && *s != '>'; ++s) {
        if (!lua_checkstack(L, 1)) return false;
        if (host.PushArgument(*s, args)) ++count;
    }
    return true;
}

} // namespace

// Calls the function on top of the stack. With a table name the table is
// passed first, as the method's self.
bool LuaManager::CallPrepared(const char* table, const char* signature, va_list* args) {
    lua_State* L = mState;
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return false;
    }
    int count = 0;
    if (table != nullptr) {
        lua_getfield(L, LUA_GLOBALSINDEX, table);
        if (!lua_istable(L, -1)) return false;
        count = 1;
    }
    const char* s = signature != nullptr ? signature : "";
    if (!PushArguments(*this, L, s, args, count)) return false;
    const char* results = *s == '>' ? s + 1 : s;
    const int n = static_cast<int>(strlen(results));
    if (WatchedCall(count, n) != 0) {
        SetLastError(StrFormat("error function call: %s", ErrorMessage(L)));
        return false;
    }
    for (int k = 0; k < n; ++k) FetchResult(results[k], args, k - n);
    return true;
}

bool LuaManager::CallFunction(const char* name, const char* signature, ...) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, name);
    va_list args;
    va_start(args, signature);
    const bool ok = CallPrepared(nullptr, signature, &args);
    va_end(args);
    return ok;
}

bool LuaManager::CallTableMethod(const char* table, const char* function, const char* signature, ...) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, table);
    if (!lua_istable(mState, -1)) return false;
    lua_pushstring(mState, function);
    lua_gettable(mState, -2);
    va_list args;
    va_start(args, signature);
    const bool ok = CallPrepared(table, signature, &args);
    va_end(args);
    return ok;
}

bool LuaManager::SetGlobal(const char* name, int letter, ...) {
    StackGuard guard(mState);
    va_list args;
    va_start(args, letter);
    if (PushArgument(static_cast<char>(letter), &args)) lua_setfield(mState, LUA_GLOBALSINDEX, name);
    va_end(args);
    return true;
}

bool LuaManager::GetGlobal(const char* name, char letter, void* target) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, name);
    if (target != nullptr) FetchInto(letter, target, -1);
    return true;
}

bool LuaManager::SetTableField(const char* table, const char* field, int letter, ...) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, table);
    if (!lua_istable(mState, -1)) return false;
    lua_pushstring(mState, field);
    va_list args;
    va_start(args, letter);
    if (PushArgument(static_cast<char>(letter), &args)) lua_settable(mState, -3);
    va_end(args);
    return true;
}

bool LuaManager::GetTableField(const char* table, const char* field, char letter, void* target) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, table);
    if (!lua_istable(mState, -1)) return false;
    lua_pushstring(mState, field);
    lua_gettable(mState, -2);
    if (target != nullptr) FetchInto(letter, target, -1);
    return true;
}

bool LuaManager::GetGlobalText(const char* name, std::string* out) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, name);
    if (!lua_isstring(mState, -1)) return false;
    FetchInto('s', out, -1);
    return true;
}

bool LuaManager::GetTableFieldText(const char* table, const char* field, std::string* out) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, table);
    if (!lua_istable(mState, -1)) return false;
    lua_getfield(mState, -1, field);
    if (!lua_isstring(mState, -1)) return false;
    FetchInto('s', out, -1);
    return true;
}

void LuaManager::RegisterFunction(const char* name, lua_CFunction function) {
    StackGuard guard(mState);
    lua_pushcclosure(mState, function, 0);
    lua_setfield(mState, LUA_GLOBALSINDEX, name);
}

bool LuaManager::RegisterTableFunction(const char* table, const char* name, lua_CFunction function) {
    StackGuard guard(mState);
    lua_getfield(mState, LUA_GLOBALSINDEX, table);
    if (!lua_istable(mState, -1)) return false;
    lua_pushstring(mState, name);
    lua_pushcclosure(mState, function, 0);
    lua_settable(mState, -3);
    return true;
}

} // namespace Kite
