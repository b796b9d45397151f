// LuaSystem in a real Lua environment: the creation steps and their edge cases, the version globals, the
// per-frame calls and their exception prefixes, events, closing, and callables outliving the environment.
#include <fstream>

#include "lua_host_fixture.h"
#include "net/memory_stream.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

using namespace luahost;
using platform::LogType;

namespace {

// Each function appends its own name to `calls`, so the table shows both what was called and in
// which order.
const char* kPreload = R"(
calls = {}
function Update(dt, udt) calls[#calls + 1] = "Update" end
function LateUpdate() calls[#calls + 1] = "LateUpdate" end
function FixedUpdate(step) calls[#calls + 1] = "FixedUpdate" end
)";

class LuaSystemTest : public LuaHostTest {};

// The coroutine entry point is no separate object: the global CSCoroutine is the system itself.
TEST_F(LuaSystemTest, CreateInstallsTheGlobals) {
    LuaSystem* system = Create({{"preload.lua", kPreload}});
    ASSERT_NE(system->lua(), nullptr);
    EXPECT_EQ(Run("return type(LogPrint), type(LoadData), type(xluaplus)"),
              (platform::ValueList{"function", "function", "table"}));
    EXPECT_EQ(Global("CSCoroutine").AsObject(), system);
    EXPECT_EQ(Run("return CSMacroSymbols.ENGINE_ANDROID, CSMacroSymbols.RELEASE_MODE"),
              (platform::ValueList{true, true}));
    EXPECT_TRUE(Global("UIRoot").IsNil());
    EXPECT_EQ(Global("AppVersionString").AsString(), "1.2.3");
    EXPECT_TRUE(Logged(LogType::Log, "LuaSystem Create Lua!"));
}

TEST_F(LuaSystemTest, CreateTwiceThrowsAndKeepsTheFirstEnvironment) {
    LuaSystem* system = Create({{"preload.lua", "marker = 'first'"}});
    platform::LuaEnv* first = system->lua();
    // Caught by hand, not with EXPECT_THROW, so that the message can be compared too.
    try {
        system->Create(Reader({{"preload.lua", "marker = 'second'"}}));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Attempting to create an lua object that already exists!");
    }
    // The refusal comes before anything changes: the environment pointer is the same, and the
    // second preload never ran, or marker would read 'second'.
    EXPECT_EQ(system->lua(), first);
    EXPECT_EQ(Global("marker").AsString(), "first");
}

// A null reader does not make Create throw. The environment exists with LogPrint and LoadData, the
// error is logged, and the steps that would set the other globals are skipped.
TEST_F(LuaSystemTest, CreateWithoutReaderStopsAfterTheTwoFunctions) {
    LuaSystem* system = LuaSystem::instance();
    system->Create(nullptr);
    ASSERT_NE(system->lua(), nullptr);
    EXPECT_EQ(Run("return type(LogPrint), type(LoadData)"), (platform::ValueList{"function", "function"}));
    for (const char* absent :
         {"CSCoroutine", "UIRoot", "AppVersionString", "AppVersionValue", "CSMacroSymbols"})
        EXPECT_TRUE(Global(absent).IsNil()) << absent;
    EXPECT_TRUE(Logged(LogType::Error, "LuaSystem can not auto create LuaReader!"));
    EXPECT_NE(system->reader(), nullptr) << "an empty reader takes the null's place";
}

TEST_F(LuaSystemTest, PerFrameGlobalsAreTheOnesPreloadDefined) {
    // main.lua defines Update after preload: too late, the lookup happened right after preload.
    LuaSystem* system = Create(
        {{"preload.lua", "calls = {}"}, {"main.lua", "function Update() calls[#calls + 1] = 'Update' end"}});
    // Loading main.lua does define a global Update, yet three frames leave `calls` empty:
    // per-frame functions have to exist by the end of preload.
    Run("require 'main.lua'");
    world.RunFrames(3);
    EXPECT_EQ(Run("return #calls").front().AsInt(), 0);
    (void)system;
}

TEST_F(LuaSystemTest, FramePumpCallsUpdateLateUpdateAndFixedUpdate) {
    Create({{"preload.lua", kPreload}});
    // The fixed step equals the frame step, so two frames leave room for a fixed update. How many
    // run is not asserted, which is why the checks search the joined names and do not compare the
    // whole list.
    platform::Time::SetFixedDeltaTime(1.0f / 60.0f);
    world.SetVirtualStep(1.0 / 60.0);
    world.RunFrames(2);
    const auto calls = Run("return table.concat(calls, ',')").front().AsString();
    // The two names side by side show that LateUpdate follows Update with no fixed step in
    // between.
    EXPECT_NE(calls.find("Update,LateUpdate"), std::string::npos) << calls;
    EXPECT_NE(calls.find("FixedUpdate"), std::string::npos) << calls;
}

TEST_F(LuaSystemTest, UpdateGetsDeltaAndUnscaledDelta) {
    Create({{"preload.lua", "function Update(dt, udt) lastDt, lastUdt = dt, udt end"}});
    world.SetVirtualStep(0.05);
    platform::Time::SetTimeScale(0.5f);
    world.RunFrames(2);
    EXPECT_NEAR(Global("lastDt").AsFloat(), 0.025, 1e-5);
    EXPECT_NEAR(Global("lastUdt").AsFloat(), 0.05, 1e-5);
}

// The script stops Lua's automatic collector, so only an explicit full collection can clear the
// weak entry. Update records 1 when it finds the entry gone and then puts a new one in. Without
// the refill every later frame would also record 1, and single collections could not be told
// apart.
TEST_F(LuaSystemTest, FullCollectionEveryHundredthFrame) {
    // Weak-valued table: its entry survives until a full collection; Update runs after the pump's collection.
    Create({{"preload.lua", R"(
        weak = setmetatable({}, {__mode = "v"})
        collectgarbage("stop")
        seen = {}
        function Update() seen[#seen + 1] = (weak[1] == nil) and 1 or 0
            if weak[1] == nil then weak[1] = {} end end
        weak[1] = {}
    )"}});
    world.RunFrames(250);
    // Frames 100 and 200 collect: the Update calls of those frames see the entry gone.
    EXPECT_EQ(Run("local n = 0 for i, v in ipairs(seen) do if v == 1 then n = n + 1 end end return n")
                  .front()
                  .AsInt(),
              2);
    // Update adds one item per frame, so the index is the frame number. The neighbours 99 and 101
    // pin each collection to its exact frame, and the total of 2 rules out others.
    EXPECT_EQ(Run("return seen[100], seen[200], seen[99], seen[101]"), (platform::ValueList{1, 1, 0, 0}));
}

// The expected text is the higher of the two versions, and the value packs its three numbers into
// the upper bytes with the lowest left zero: 1.2.3 becomes 16777216 + 131072 + 768 = 16909056. An
// empty version loses to the other one.
struct VersionCase {
    const char* name;
    const char* app;
    const char* server;
    const char* text;
    std::uint32_t value;
};

TEST_F(LuaSystemTest, VersionGlobals) {
    const VersionCase cases[] = {
        {"server newer", "1.2.3", "1.3.0", "1.3.0", (1u << 24) + (3u << 16)},
        {"server older", "1.2.3", "1.1.9", "1.2.3", (1u << 24) + (2u << 16) + (3u << 8)},
        {"no server version", "1.2.3", "", "1.2.3", (1u << 24) + (2u << 16) + (3u << 8)},
        {"equal keeps the application's", "1.2.3", "1.2.3", "1.2.3", (1u << 24) + (2u << 16) + (3u << 8)},
        {"no application version", "", "2.0.1", "2.0.1", (2u << 24) + (1u << 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both links capture the case by reference, so Create has to read them within the same
        // pass of the loop.
        LuaHostLinks::appVersion = [&] { return std::string(c.app); };
        LuaHostLinks::serverVersion = [&] { return std::string(c.server); };
        LuaSystem* system = Create({{"preload.lua", ""}});
        EXPECT_EQ(Global("AppVersionString").AsString(), c.text);
        EXPECT_EQ(Global("AppVersionValue").AsInt(), static_cast<std::int64_t>(c.value));
        // Needed before the next pass, because Create throws while an environment exists.
        system->Close();
    }
}

// An error in preload passes through Create to the caller, and the half-built environment stays in
// place: lua() is set, but the globals of the later steps are missing. A caller that wants to try
// again has to call Close first.
TEST_F(LuaSystemTest, PreloadFailureReachesTheCallerAndLeavesLaterStepsUndone) {
    LuaSystem* system = LuaSystem::instance();
    EXPECT_THROW(system->Create(Reader({{"preload.lua", "error('broken preload')"}})),
                 platform::LuaException);
    ASSERT_NE(system->lua(), nullptr);
    EXPECT_TRUE(Global("CSCoroutine").IsNil());
    EXPECT_TRUE(Global("AppVersionString").IsNil());
}

// An absent preload is reported twice: the reader logs the name it could not find, and Create then
// throws as it does for a preload that fails.
TEST_F(LuaSystemTest, MissingPreloadLogsTheMissAndFails) {
    LuaSystem* system = LuaSystem::instance();
    EXPECT_THROW(system->Create(Reader({})), platform::LuaException);
    EXPECT_TRUE(Logged(LogType::Error, "[LuaReader]ReadAddressable lua file = preload.lua Not Find."));
}

// A module missing from the content is not looked for anywhere else: neither a plain nor a precompiled
// file beside the process, nor a C library, is loaded.
TEST_F(LuaSystemTest, RequireLoadsOnlyWhatTheContentHolds) {
    LuaSystem* system = LuaSystem::instance();
    system->Create(
        Reader({{"preload.lua", "function Dump() return string.dump(function() return 1 end) end"}}));
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    const fs::path previous = fs::current_path();
    fs::current_path(tmp.path());  // where the file searcher would look first
    std::ofstream(tmp.path() / "stray.lua") << "return 'from the working folder'";
    // string.dump yields real precompiled code, so this file would load if a standard searcher
    // ever reached it. It is written from Lua in binary mode because the bytes exist only there.
    Run("local f = io.open('compiled.lua', 'wb') f:write(Dump()) f:close()");
    std::ofstream(tmp.path() / "native.so") << "not a library";
    for (const char* module : {"stray", "compiled", "native"}) {
        ClearLogs();
        const auto r = system->lua()->DoString(std::string("return require('") + module + "')");
        EXPECT_FALSE(r.ok) << module;
        EXPECT_NE(r.error.message.find(std::string("module '") + module + "' not found"), std::string::npos)
            << r.error.message;
        // The reader's log line shows that the content was asked for the module, with .lua added
        // to its name, before the require failed.
        EXPECT_TRUE(Logged(LogType::Error, std::string("[LuaReader]ReadAddressable lua file = ") + module +
                                               ".lua Not Find."));
    }
    fs::current_path(previous);
}

// One host call that fails: the script defines the function that raises, the trigger makes the
// host call it, and the prefix is what the logged line must start with.
struct PrefixCase {
    const char* name;
    const char* script;
    std::function<void(LuaSystem&, platform::World&)> trigger;
    const char* prefix;
};

// None of these errors may reach the host caller: the triggers run without a catch, and each
// failure has to end up as one logged line. The prefixes are compared as exact text, spelling
// included.
TEST_F(LuaSystemTest, FailuresOfHostCallsAreLoggedWithTheirPrefix) {
    const PrefixCase cases[] = {
        {"Update", "function Update() error('u') end", [](LuaSystem&, platform::World& w) { w.RunFrames(1); },
         "LuaSystem::Update Exception "},
        {"LateUpdate", "function LateUpdate() error('l') end",
         [](LuaSystem&, platform::World& w) { w.RunFrames(1); }, "LuaSystem::LateUpdate Exception "},
        {"FixedUpdate", "function FixedUpdate() error('f') end",
         [](LuaSystem&, platform::World& w) { w.RunFrames(3); }, "LuaSystem::FixedUpdate Exception "},
        {"OnCSEventCall", "function OnCSEventCall() error('e') end",
         [](LuaSystem& s, platform::World&) { s.PostLuaEvent("E", "a"); },
         "[LuaSystem]PostLuaEvent Exception "},
        {"ApplicationEscape", "function ApplicationEscape() error('x') end",
         [](LuaSystem& s, platform::World&) { s.OnApplicationEscape(); },
         "LuaSystem:ApplicationEscape Exceptoion "},
        {"ApplicationFocus", "function ApplicationFocus() error('f') end",
         [](LuaSystem&, platform::World& w) { w.SendApplicationFocus(false); },
         "LuaSystem:OnApplicationFocus Exceptoion "},
        {"ApplicationQuit", "function ApplicationQuit() error('q') end",
         [](LuaSystem& s, platform::World&) { s.Close(); }, "LuaSystem:OnApplicationQuit Exceptoion "},
    };
    // At this step the three frames of the FixedUpdate case cover 0.15 s, which leaves time for a
    // fixed step.
    world.SetVirtualStep(0.05);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        LuaSystem* system = Create({{"preload.lua", c.script}});
        c.trigger(*system, world);
        const std::string line = LoggedStartingWith(LogType::Error, c.prefix);
        ASSERT_FALSE(line.empty());
        // The traceback has to begin on its own line after the message.
        EXPECT_NE(line.find("\nstack traceback:"), std::string::npos) << line;
        // Makes room for the next Create. In the ApplicationQuit case the trigger has already
        // closed the system, and a second Close does nothing.
        system->Close();
    }
}

TEST_F(LuaSystemTest, EscapeKeyCallsApplicationEscape) {
    Create({{"preload.lua", "escapes = 0 function ApplicationEscape() escapes = escapes + 1 end"}});
    world.RunFrames(1);
    // Press and release are queued together, so a single tap must count once even though three
    // frames follow.
    platform::Input::Enqueue(platform::InputEvent::Key(true, platform::KeyCode::Escape));
    platform::Input::Enqueue(platform::InputEvent::Key(false, platform::KeyCode::Escape));
    world.RunFrames(3);
    EXPECT_EQ(Global("escapes").AsInt(), 1);
}

// Both directions are forwarded, losing focus as false and regaining it as true, in the order they
// were sent.
TEST_F(LuaSystemTest, FocusIsForwarded) {
    Create({{"preload.lua", "focus = {} function ApplicationFocus(f) focus[#focus + 1] = f end"}});
    world.RunFrames(1);
    world.SendApplicationFocus(false);
    world.SendApplicationFocus(true);
    EXPECT_EQ(Run("return focus[1], focus[2], #focus"), (platform::ValueList{false, true, 2}));
}

// Unlike the per-frame functions, OnCSEventCall is looked up when an event is posted, so scripts
// may define it after preload. The early event is dropped and not queued: only the second one
// arrives.
TEST_F(LuaSystemTest, PostLuaEventFindsTheFunctionOnceItExists) {
    LuaSystem* system = Create({{"preload.lua", "events = {}"}});
    system->PostLuaEvent("BEFORE", "x");  // no function yet: nothing, nothing cached
    Run("function OnCSEventCall(name, text) events[#events + 1] = name .. '=' .. text end");
    system->PostLuaEvent("SDK_LOGIN_RESULT", "ok");
    EXPECT_EQ(Run("return #events, events[1]"), (platform::ValueList{1, "SDK_LOGIN_RESULT=ok"}));
}

// Host code may call these before Create or after Close. They return quietly, with one exception:
// received data without an environment is logged as an error, since it is lost. Close does not log
// its closing line when there was nothing to close.
TEST_F(LuaSystemTest, WithoutEnvironmentTheOperationsDoNothing) {
    LuaSystem* system = LuaSystem::instance();
    system->PostLuaEvent("E", "x");
    system->OnApplicationEscape();
    system->Close();
    EXPECT_EQ(system->CreateLuaBehaviour("anything"), nullptr);
    MemoryStream stream;
    // One byte, so that the stream handed over is not empty.
    stream.writeUint8(1);
    system->ProcessRecvData(stream);
    EXPECT_TRUE(Logged(LogType::Error, "[LuaSystem]ProcessRecvData error: lua have not create!"));
    EXPECT_FALSE(Logged(LogType::Log, "LuaSystem Close Lua!"));
}

TEST_F(LuaSystemTest, CloseCallsApplicationQuitAndTearsDown) {
    LuaSystem* system =
        Create({{"preload.lua", "function ApplicationQuit() LogPrint(3, 'quit called') end"}});
    platform::Object* resetRoot = nullptr;
    auto root = std::unique_ptr<platform::SceneObject>();
    platform::SceneObject* uiRoot = platform::SceneObject::CreateObject("UIRoot");
    LuaHostLinks::uiRoot = [&] { return uiRoot; };
    // Records which object Close hands back, to be compared with the root supplied by the other
    // link.
    LuaHostLinks::resetUIRoot = [&](platform::Object* r) { resetRoot = r; };
    LuaStatic::GS_SAVEDATA_HASH["k"] = "h";
    system->Close();
    EXPECT_EQ(system->lua(), nullptr);
    EXPECT_EQ(system->reader(), nullptr);
    EXPECT_EQ(resetRoot, uiRoot);
    EXPECT_TRUE(LuaStatic::GS_SAVEDATA_HASH.empty());
    const auto info = Messages(LogType::Log);
    // Both searches run over one list, so comparing the iterators compares the order of logging.
    // ApplicationQuit has to run first, while the environment can still execute scripts and
    // LogPrint still works.
    const auto quit = std::find(info.begin(), info.end(), "[Lua]quit called");
    const auto closed = std::find(info.begin(), info.end(), "LuaSystem Close Lua!");
    ASSERT_NE(quit, info.end());
    ASSERT_NE(closed, info.end());
    EXPECT_LT(quit, closed);
    // A new environment may follow, as on the recovery path.
    system->Create(Reader({{"preload.lua", "again = true"}}));
    EXPECT_TRUE(Global("again").AsBool());
}

// Host code can hold a Lua function or table longer than the environment lives. After Close such a
// function tests false, calling it does nothing, TryCall returns false and the table reads nil.
// Both locals are also destroyed after Close, so releasing them must work without the environment.
TEST_F(LuaSystemTest, CallablesHeldByTheHostAreInertAfterClose) {
    LuaSystem* system = Create({{"preload.lua", "function Cb(a, b) hits = (hits or 0) + 1 end"}});
    auto cb = system->lua()->GetFunction<LuaDelegateFloatFloat>("Cb");
    auto table = system->lua()->GetTable("CSMacroSymbols");
    ASSERT_TRUE(cb);
    // Called once while the environment is open, so the later silence comes from Close and not
    // from a function that never worked.
    cb(1.0f, 2.0f);
    system->Close();
    EXPECT_FALSE(cb);
    cb(1.0f, 2.0f);  // does nothing
    EXPECT_FALSE(cb.TryCall(1.0f, 2.0f));
    EXPECT_TRUE(table->Get("ENGINE_ANDROID").IsNil());
    // The frame pump keeps running after Close and has to cope with the missing environment.
    world.RunFrames(2);
}

// The module's result must be a table, and its `new` function makes the instance. Callers face two
// kinds of failure: a null result when `new` is missing or the module returns no table, and an
// exception when the module cannot be found.
TEST_F(LuaSystemTest, CreateLuaBehaviourCases) {
    LuaSystem* system =
        Create({{"preload.lua", ""},
                {"withnew.lua", "local M = {} function M.new() return {kind = 'instance'} end return M"},
                {"nonew.lua", "return {}"},
                {"notable.lua", "return 42"}});
    auto instance = system->CreateLuaBehaviour("withnew");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Get("kind").AsString(), "instance");
    // Cleared so that the check for no errors covers only the module without `new`.
    ClearLogs();
    EXPECT_EQ(system->CreateLuaBehaviour("nonew"), nullptr);
    EXPECT_TRUE(Messages(LogType::Error).empty()) << "a missing new is no error here";
    // This module returns 42. Unlike a missing `new`, a result that is no table is logged with the
    // name of the file.
    EXPECT_EQ(system->CreateLuaBehaviour("notable"), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "Create LuaBehaviour file=notable ERROR."));
    EXPECT_THROW(system->CreateLuaBehaviour("missing"), platform::LuaException);
}

TEST_F(LuaSystemTest, ReceivedDataReachesTheScriptsThroughThePlugin) {
    LuaSystem* system = Create({{"preload.lua", "got = {} function OnNetMessage(v) got[#got + 1] = v end"}});
    // A MessagePack map {"a": 1} as the server sends it, behind bytes already read.
    MemoryStream stream;
    stream.writeUint8(0xEE);
    for (int b : {0x81, 0xA1, 0x61, 0x01}) stream.writeUint8(static_cast<std::uint8_t>(b));
    // Moves the read position past the first byte. ProcessRecvData must pass on only what is still
    // unread: starting from the beginning of the buffer would put the extra byte in front of the
    // map.
    stream.readUint8();
    system->ProcessRecvData(stream);
    EXPECT_EQ(Run("return #got, got[1].a"), (platform::ValueList{1, 1}));
}

}  // namespace
