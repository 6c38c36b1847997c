#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <lua.hpp>
#include <string>
#include <thread>

#include "../resources/TempDir.h"
#include "platform/Clock.h"
#include "resources/PakInterface.h"
#include "script/LuaManager.h"

using namespace Kite;

namespace {

class LuaFixture : public ::testing::Test {
protected:
    LuaManager lua;
    void TearDown() override { LuaManager::reset_instance(); }
    bool Run(const std::string& code) {
        const bool ok = lua.DoString(code);
        EXPECT_TRUE(ok) << lua.GetLastError();
        return ok;
    }
};

TEST_F(LuaFixture, OnlyTheChosenLibrariesAndBuiltins) {
    bool b = false;
    lua.DoString("has = (string ~= nil and table ~= nil and os ~= nil and math ~= nil) and io == nil and "
                 "package == nil and debug == nil and Trace ~= nil and IsNull ~= nil and DoFile ~= nil and "
                 "FileExists ~= nil");
    lua.GetGlobal("has", 'b', &b);
    EXPECT_TRUE(b);
    EXPECT_EQ(LuaManager::instance(), &lua);
}

TEST_F(LuaFixture, CallFunctionArgumentsAndResults) {
    Run("function GetItemImageId(n) if n == 12 then return 'IMAGE_ITEM_12' end return nil end\n"
        "function Mix(b, d, f, i, s, p, t) return b, d + f, i * 2, s .. '!', p, type(t), 'skipped', 7 end\n"
        "function Nothing() end\n"
        "function Two() return 1, 2 end");
    std::string text = "old";
    EXPECT_TRUE(lua.CallFunction("GetItemImageId", "i>s", 12, &text));
    EXPECT_EQ(text, "IMAGE_ITEM_12");
    EXPECT_TRUE(lua.CallFunction("GetItemImageId", "i>s", 3, &text));
    EXPECT_EQ(text, "IMAGE_ITEM_12"); // nil leaves the target

    bool b = false;
    double d = 0;
    int32_t i = 0;
    std::string s, type;
    void* p = nullptr;
    float asFloat = 0;
    int marker = 0;
    EXPECT_TRUE(lua.CallFunction("Mix", "bdfispt>bdisps?f", 1, 1.5, 2.0f, 21, "hi", &marker, &b, &d, &i, &s, &p,
                                 &type, &asFloat));
    EXPECT_TRUE(b);
    EXPECT_DOUBLE_EQ(d, 3.5);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(s, "hi!");
    EXPECT_EQ(p, &marker);
    EXPECT_EQ(type, "table");
    EXPECT_FLOAT_EQ(asFloat, 7); // '?' asks for a result but takes no pointer

    bool result = true;
    EXPECT_TRUE(lua.CallFunction("Nothing", ">b", &result));
    EXPECT_FALSE(result);
    lua_State* L = lua.GetState();
    const int top = lua_gettop(L);
    EXPECT_TRUE(lua.CallFunction("Two", "is", 1, "x"));
    EXPECT_EQ(lua_gettop(L), top);

    lua.SetLastError("");
    EXPECT_FALSE(lua.CallFunction("Missing", ""));
    EXPECT_EQ(lua.GetLastError(), "");
}

TEST_F(LuaFixture, RuntimeErrorsAreCaughtAndReported) {
    Run("function Boom() error('bad thing') end");
    EXPECT_FALSE(lua.CallFunction("Boom", ""));
    EXPECT_EQ(lua.GetLastError().rfind("error function call: ", 0), 0u);
    EXPECT_NE(lua.GetLastError().find("bad thing"), std::string::npos);

    EXPECT_FALSE(lua.DoString("x = = 1"));
    EXPECT_EQ(lua.GetLastError().rfind("error do string 'x = = 1': ", 0), 0u);
    EXPECT_FALSE(lua.DoString("error({})"));
    EXPECT_NE(lua.GetLastError().find("not a string"), std::string::npos);
    // The state stays usable.
    int32_t v = 0;
    Run("v = 5");
    lua.GetGlobal("v", 'i', &v);
    EXPECT_EQ(v, 5);
}

TEST_F(LuaFixture, TableMethodsGetTheTableFirst) {
    Run("Screen = { name = 'Main' }\n"
        "function Screen:Describe(n) return self.name .. n end\n"
        "function Screen:CloseRequest(top) return top == 'ok' end");
    std::string out;
    EXPECT_TRUE(lua.CallTableMethod("Screen", "Describe", "i>s", 5, &out));
    EXPECT_EQ(out, "Main5");
    bool allow = true;
    EXPECT_TRUE(lua.CallTableMethod("Screen", "CloseRequest", "s>b", "no", &allow));
    EXPECT_FALSE(allow);
    lua.SetLastError("");
    EXPECT_FALSE(lua.CallTableMethod("Screen", "Missing", ""));
    EXPECT_FALSE(lua.CallTableMethod("NoTable", "Init", ""));
    EXPECT_EQ(lua.GetLastError(), "");
}

int WidgetGetName(lua_State* L) {
    lua_pushstring(L, "widget");
    return 1;
}

TEST_F(LuaFixture, GlobalsFieldsAndRegisteredFunctions) {
    EXPECT_FALSE(lua.RegisterTableFunction("Widget", "GetName", WidgetGetName));
    EXPECT_TRUE(lua.SetGlobal("Widget", 't'));
    EXPECT_TRUE(lua.RegisterTableFunction("Widget", "GetName", WidgetGetName));
    lua.RegisterFunction("Plain", WidgetGetName);
    Run("a = Widget:GetName() .. Plain()");
    std::string a;
    lua.GetGlobal("a", 's', &a);
    EXPECT_EQ(a, "widgetwidget");

    EXPECT_TRUE(lua.SetTableField("Widget", "count", 'i', 3));
    int32_t count = 0;
    EXPECT_TRUE(lua.GetTableField("Widget", "count", 'i', &count));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(lua.SetTableField("Nope", "x", 'i', 1));
    EXPECT_FALSE(lua.GetTableField("Nope", "x", 'i', &count));

    bool flag = true;
    lua.GetGlobal("absent", 'b', &flag);
    EXPECT_FALSE(flag);
    std::string untouched = "keep";
    lua.GetGlobal("absent", 's', &untouched);
    EXPECT_EQ(untouched, "keep");
    lua.SetGlobal("num", 'd', 2.5);
    lua.GetGlobal("num", 's', &untouched);
    EXPECT_EQ(untouched, "2.5");
}

// Texts read where a missing value must be told from an empty one.
TEST_F(LuaFixture, GlobalAndFieldTextsTellMissingValuesApart) {
    Run("Path = 'data/scenes/'; Empty = ''; Number = 12; Flag = true; Tab = { Path = 'own/', N = 3, T = {} }");
    struct Case {
        const char* table;  // null: a global
        const char* name;
        bool found;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "Path", true, "data/scenes/"}, {nullptr, "Empty", true, ""},  {nullptr, "Number", true, "12"},
        {nullptr, "Missing", false, "kept"},     {nullptr, "Flag", false, "kept"}, {nullptr, "Tab", false, "kept"},
        {"Tab", "Path", true, "own/"},           {"Tab", "N", true, "3"},        {"Tab", "Missing", false, "kept"},
        {"Tab", "T", false, "kept"},             {"Path", "x", false, "kept"},   {"Nope", "Path", false, "kept"},
    };
    for (const Case& c : cases) {
        std::string out = "kept";
        const bool found =
            c.table == nullptr ? lua.GetGlobalText(c.name, &out) : lua.GetTableFieldText(c.table, c.name, &out);
        EXPECT_EQ(found, c.found) << (c.table ? c.table : "") << "." << c.name;
        EXPECT_EQ(out, c.text) << (c.table ? c.table : "") << "." << c.name;
    }
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);  // the stack is left as it was
}

TEST_F(LuaFixture, IsNullAndFileExists) {
    int x = 0;
    lua.SetGlobal("ptr", 'p', &x);
    lua.SetGlobal("nullptr_", 'p', nullptr);
    Run("r1 = IsNull(nil) and IsNull(0) and IsNull(nullptr_) and not IsNull(ptr)\n"
        "r2 = FileExists() == false and FileExists({}) == false");
    bool r1 = false, r2 = false;
    lua.GetGlobal("r1", 'b', &r1);
    lua.GetGlobal("r2", 'b', &r2);
    EXPECT_TRUE(r1);
    EXPECT_TRUE(r2);
}

TEST_F(LuaFixture, DoFileThroughTheFileLayerAndFromScripts) {
    TempDir dir;
    dir.Write("scripts/A.lua", "fromA = 1\nDoFile('" + (dir / "scripts/b.lua") + "')");
    dir.Write("scripts/B.lua", "fromB = 2");
    const std::string broken = dir.Write("scripts/bad.lua", "this is not lua");
    EXPECT_TRUE(lua.DoFile(dir / "Scripts/a.lua")) << lua.GetLastError();
    int32_t a = 0, b = 0;
    lua.GetGlobal("fromA", 'i', &a);
    lua.GetGlobal("fromB", 'i', &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    lua.SetLastError("");
    EXPECT_FALSE(lua.DoFile(dir / "scripts/none.lua"));
    EXPECT_EQ(lua.GetLastError(), "");
    EXPECT_FALSE(lua.DoFile(broken));
    EXPECT_EQ(lua.GetLastError().rfind("error do file '" + broken + "': ", 0), 0u);
}

TEST_F(LuaFixture, EveryRecordedErrorReachesStandardErrorWithItsFileAndLine) {
    TempDir dir;
    const std::string syntax = dir.Write("syntax.lua", "x = 1\ny = = 2\n");
    const std::string runtime = dir.Write("runtime.lua", "function Go()\n  local t = nil\n  return t.field\nend\n");
    struct Case {
        std::function<bool()> call;
        std::string expected; // on standard error
    } cases[] = {
        {[&] { return lua.DoFile(syntax); }, "script: error do file '" + syntax + "': " + syntax + ":2: "},
        {[&] { return lua.DoFile(runtime) && lua.CallFunction("Go", ""); },
         "script: error function call: " + runtime + ":3: attempt to index local 't'"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.call());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.expected, 0), 0u) << err;
        EXPECT_EQ(err.back(), '\n');
    }
    testing::internal::CaptureStderr();
    lua.SetLastError("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LuaFixture, EndlessScriptRecursionEndsInAnError) {
    TempDir dir;
    const std::string self = dir / "self.lua";
    dir.Write("self.lua", "depth = (depth or 0) + 1\nif not DoFile('" + self + "') then failed = true end");
    lua.DoFile(self);
    bool failed = false;
    lua.GetGlobal("failed", 'b', &failed);
    EXPECT_TRUE(failed);
    // The state is still usable afterwards.
    EXPECT_TRUE(lua.DoString("ok = 1"));
}

// The manual clock for the length of a test: the watch's thread then leaves
// the stopping to the interpreter's own looks.
struct ManualClock {
    ManualClock() { platform::UseManualClock(true); }
    ~ManualClock() { platform::UseManualClock(false); }
};

// A script that never returns is stopped by the watch on every call into the
// scripts, with its file and line; the game and the state go on. The time
// limit of 0 stops anything that runs past one look at the watch, so the
// verdict does not hang on the machine's speed (on the manual clock no thread
// stops it between two looks).
TEST_F(LuaFixture, AScriptThatNeverReturnsIsStoppedWithItsFileAndLine) {
    ManualClock manual;
    TempDir dir;
    const std::string startup = dir.Write("startup.lua", "x = 1\nwhile true do end\n");
    const std::string calls = dir.Write("calls.lua", "function Spin()\n  local n = 0\n  repeat n = n + 1 until false\nend\n");
    const std::string outer = dir.Write("outer.lua", "ranInner = DoFile('" + startup + "')\nafterInner = true\n");
    lua.SetTimeLimit(std::chrono::milliseconds(0));
    const std::string stopped = ": the script ran for more than 0 s without returning and was stopped";
    struct Case {
        std::function<bool()> call;
        std::string error;
    } cases[] = {
        {[&] { return lua.DoFile(startup); }, "error do file '" + startup + "': " + startup + ":2" + stopped},
        {[&] { return lua.DoFile(calls) && lua.CallFunction("Spin", ""); },
         "error function call: " + calls + ":3" + stopped},
        {[&] { return lua.DoString("while true do end"); }, "error do string 'while true do end': buffer:1" + stopped},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.call());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(lua.GetLastError(), c.error);
    }
    // A script run from a script is stopped where it spins, and the one that
    // ran it does not go on past its next look at the watch either.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lua.DoString("DoFile('" + outer + "') for i = 1, 100000 do end done = true"));
    testing::internal::GetCapturedStderr();
    bool ranInner = true, afterInner = false, done = false;
    lua.GetGlobal("ranInner", 'b', &ranInner);
    lua.GetGlobal("afterInner", 'b', &afterInner);
    lua.GetGlobal("done", 'b', &done);
    EXPECT_FALSE(ranInner);
    EXPECT_TRUE(afterInner);
    EXPECT_FALSE(done);
    // Short scripts never meet the watch; with the usual limit long ones run.
    EXPECT_TRUE(lua.DoString("small = 1"));
    lua.SetTimeLimit(LuaManager::kDefaultTimeLimit);
    EXPECT_TRUE(lua.DoString("for i = 1, 1000000 do end long = true")) << lua.GetLastError();
}

// A loop whose every pass waits in a slow function (as one that saves a large
// profile does) is stopped as soon as the function running when the time is
// up returns, not thousands of passes later at the interpreter's next look.
// The function here waits until the watch says the time is up (a minute at
// most, the backstop), so the verdict does not hang on the machine's speed:
// one pass, then the stop; the same for a method called from the program.
TEST_F(LuaFixture, ALoopOfSlowCallsStopsWhenTheCallRunningAtTheLimitReturns) {
    static LuaManager* host;
    static int passes;
    host = &lua;
    struct Slow {
        static int Wait(lua_State* L) {
            ++passes;
            const auto backstop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!host->IsOverTime()) {
                if (std::chrono::steady_clock::now() > backstop)
                    return luaL_error(L, "the watch did not stop the loop within a minute");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        }
    };
    lua.SetGlobal("Profiles", 't');
    ASSERT_TRUE(lua.RegisterTableFunction("Profiles", "Save", Slow::Wait));
    Run("function SaveForever() while true do Profiles:Save() end end");
    lua.SetTimeLimit(std::chrono::milliseconds(50));
    const std::string stopped = ": the script ran for more than 50 ms without returning and was stopped";
    struct Case {
        std::function<bool()> call;
        std::string error;
    } cases[] = {
        {[&] { return lua.DoString("while true do Profiles:Save() end"); },
         "error do string 'while true do Profiles:Save() end': buffer:1" + stopped},
        {[&] { return lua.CallFunction("SaveForever", ""); }, "error function call: buffer:1" + stopped},
    };
    for (const Case& c : cases) {
        passes = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.call());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(lua.GetLastError(), c.error);
        EXPECT_EQ(passes, 1);
        EXPECT_FALSE(lua.IsOverTime());
    }
    // The next call starts a watch of its own.
    lua.SetTimeLimit(LuaManager::kDefaultTimeLimit);
    EXPECT_TRUE(lua.DoString("for i = 1, 100000 do end after = true")) << lua.GetLastError();
}

// A budget of instructions stops a text at a count, whatever the clock says.
TEST_F(LuaFixture, AnInstructionBudgetStopsATextAtItsCount) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lua.DoStringWithin("for i = 1, 1000000 do end", 50000, "over budget"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lua.GetLastError(), "error do string 'for i = 1, 1000000 do end': over budget");
    EXPECT_TRUE(lua.DoStringWithin("for i = 1, 1000 do end", 50000, "over budget"));
    // The budget is for that text alone.
    EXPECT_TRUE(lua.DoString("for i = 1, 1000000 do end"));
}

TEST_F(LuaFixture, ShippedGameAppScriptInitialises) {
    const std::string path = std::string(KITE_SOURCE_DIR) + "/gamedata/data/scripts/GameApp.lua";
    ASSERT_TRUE(lua.DoFile(path)) << lua.GetLastError();
    std::string asked;
    struct Capture {
        static int ActivateMenu(lua_State* L) {
            lua_pushvalue(L, 1);
            lua_setglobal(L, "askedMenu");
            return 0;
        }
    };
    lua.RegisterFunction("ActivateMenu", Capture::ActivateMenu);
    ASSERT_TRUE(lua.CallTableMethod("GameApp", "Init", "")) << lua.GetLastError();
    bool initialized = false;
    lua.GetTableField("GameApp", "Initialized", 'b', &initialized);
    EXPECT_TRUE(initialized);
    lua.GetGlobal("askedMenu", 's', &asked);
    EXPECT_FALSE(asked.empty());
    bool allow = false;
    EXPECT_TRUE(lua.CallTableMethod("GameApp", "CloseRequest", "s>b", "MainMenu", &allow));
    EXPECT_TRUE(allow);
}

} // namespace
