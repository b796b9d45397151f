/*
 * Construction and destruction of one object set up and take down everything an SDK test needs. A
 * test passes scenario JSON, starts an SDK routine on the world, steps frames with RunUntil, and
 * then reads the effects from two sides: the activity's call log and the events recorded in Lua.
 * The device, the preferences, the quit flag and the Lua system are shared by the whole process,
 * so two of these objects must not be alive at once.
 */
#pragma once
// A world with the simulated device of a scenario, the boot object, a Lua environment whose
// "OnCSEventCall" records the script events, and the preferences in a temporary persistent data folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lua/lua_system.h"
#include "net/web_access_module.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/device/application.h"
#include "platform/device/host_activity.h"
#include "platform/prefs/prefs.h"
#include "platform/sdk/device_scenario.h"
#include "platform/sdk/simulated_device.h"
#include "platform/settings/settings.h"
#include "sdk/native_connect.h"
#include "sdk/sdk_module.h"
#include "support/log_capture.h"
#include "tests/shell/log_test_support.h"

using testsupport::LogCapture;

namespace sdktest {

class SdkWorld {
    // The comma expression registers both modules while the members are being initialised, which
    // puts it ahead of the world below and of the constructor body. The stored value is just a
    // carrier for those calls.
    bool registered = (RegisterSdkModule(), RegisterNetWebModule(), true);

public:
    explicit SdkWorld(const std::string& scenarioJson = "{}", const std::string& tag = "sdk")
        : dir(tag), settings(logtest::InstallSettings(dir.path())) {
        // The process-wide state is reset on the way in as well as on the way out, so a test does
        // not depend on how the previous one ended.
        platform::Application::ResetQuit();
        platform::Prefs::OpenShared(dir.path());
        platform::Prefs::Shared().DeleteAll();
        platform::SimulatedDevice::Install(std::make_shared<const platform::DeviceScenario>(
                                               platform::DeviceScenario::Parse(scenarioJson, "test")),
                                           *settings);
        NativeConnect::Reset();
        world.SetClock(platform::ClockMode::Virtual);
        // Twenty frames make one virtual second, whatever the real speed of the machine.
        // RunUntil's default of 400 frames is therefore a limit of 20 virtual seconds.
        world.SetVirtualStep(0.05);
        world.Start();
        // Device messages are addressed to this name, so the object must exist before any SDK
        // routine starts.
        platform::SceneObject::CreateObject("__Boot__");
        LuaSystem* lua = LuaSystem::CreateInstance();
        lua->Create(nullptr);
        lua->lua()->DoStringOrThrow(
            "EVENTS = {}\n"
            "function OnCSEventCall(name, text) EVENTS[#EVENTS + 1] = name .. '|' .. text end\n",
            "events");
    }
    ~SdkWorld() {
        // The world goes down first, while the device its objects and routines may still use is in
        // place.
        world.Shutdown();
        platform::SimulatedDevice::Reset();
        NativeConnect::Reset();
        platform::Application::ResetQuit();
    }

    // The script events so far, each "NAME|text".
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        // Entries are joined with a newline and split again below, so an event whose text contains
        // a newline would come back as several entries.
        auto r = LuaSystem::instance()->lua()->DoString("return table.concat(EVENTS, '\\n')");
        if (!r || r.values.empty()) return out;
        const std::string all = r.values[0].AsString();
        std::size_t pos = 0;
        // For "A|\nB|x" the first pass takes "A|" and moves to position 3. The second finds no
        // newline, takes "B|x" and stops. An empty string gives no entries at all.
        while (pos < all.size()) {
            const std::size_t end = all.find('\n', pos);
            out.push_back(all.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return out;
    }
    // The whole entry has to match, so "NAME|" counts the events with an empty text and not those
    // that carry one.
    int CountEvents(const std::string& event) {
        int n = 0;
        for (const auto& e : Events()) n += e == event;
        return n;
    }
    // Frames until `done` holds, at most `frames`.
    bool RunUntil(const std::function<bool()>& done, int frames = 400) {
        return world.RunUntil(done, frames);
    }
    std::shared_ptr<platform::HostObject> Activity() { return platform::HostActivity::Current(); }
    // Without an activity the count is 0 and not an error.
    int Calls(const std::string& method) {
        auto a = Activity();
        int n = 0;
        if (a)
            for (const auto& m : a->CallLog()) n += m == method;
        return n;
    }

    // The order of these members matters: settings is initialised from dir.path(), so dir must be
    // declared before it. The world comes last and is destroyed first.
    logtest::TempDir dir;
    std::shared_ptr<platform::Settings> settings;
    platform::World world;
};

}  // namespace sdktest
