/*
 * Stands in for the asset bundles during development: both asset loads wait for the end of the
 * frame, log an error and answer none, while scripts really are read from disk. The backend keeps
 * no state between calls, so Load has nothing to prepare and Cleanup only asks the content system
 * to unload unused assets. Registration wraps the coroutine methods in HostRoutine factories, so a
 * script receives something to start later rather than a routine already under way.
 */
#include "content/resource_editor.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lua/lua_routine.h"
#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;

platform::Routine ResourceEditor::Load() {
    co_return;
}

platform::Routine ResourceEditor::Cleanup() {
    if (platform::ContentSystem* content = platform::ContentSystem::Current()) content->UnloadUnusedAssets();
    co_return;
}

platform::Routine ResourceEditor::OnLoadAsset(std::string file, std::string type,
                                              LuaHandleLoadAsset callback) {
    (void)type;
    // Waiting first means the callback runs after the current frame's work, so a script written
    // for real, delayed loads meets the same order here.
    co_await platform::WaitForEndOfFrame{};
    platform::Log::Error("not support resource system.");
    callback.Call("ResourceEditor.OnLoadAsset ", file, nullptr);
}

platform::Routine ResourceEditor::OnLoadAsset(std::string file, LuaHandleLoadAssets callback) {
    co_await platform::WaitForEndOfFrame{};
    platform::Log::Error("not support resource system.");
    callback.Call("ResourceEditor.OnLoadAsset ", file, std::nullopt);
}

std::optional<std::vector<std::uint8_t>> ResourceEditor::OnLoadScript(const std::string& file, int& length) {
    // Set before the first return, so both ways of answering none leave the count at 0.
    length = 0;
    fs::path path(file);
    if (!path.is_absolute()) {
        auto settings = platform::Settings::Current();
        const fs::path app = settings && settings->HasAppDataDir() ? settings->AppDataDir() : fs::path();
        // A relative "ui/main.lua" becomes "<app data>/Lua/ui/main.lua"; without an app data
        // directory the prefix is empty and the result is "/Lua/ui/main.lua". Absolute paths skip
        // this step.
        path = app.string() + "/Lua/" + file;
    }
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing; a
    // directory also answers none.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    // The text is handed on as UTF-8 without a byte-order mark.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    // Counted after the mark is gone: a 10-byte file that starts with one reports 7. An empty file
    // yields an empty vector, which differs from none.
    length = static_cast<int>(bytes.size());
    return bytes;
}

void RegisterResourceEditorTypes() {
    using namespace platform;
    Register<ResourceEditor>("ResourceEditor")
        .Base<Behaviour>()
        .Doc("Development placeholder backend: loads answer nil; scripts are read from <app data>/Lua/.")
        .Method("Load",
                [](ResourceEditor& r) {
                    // The routine may start after the object has died, so the factory holds a Ref
                    // and falls back to an empty Routine.
                    Ref<ResourceEditor> self(&r);
                    return HostRoutine{[self] { return self ? self.Get()->Load() : Routine(); }, "Load"};
                })
        .Method(
            "Cleanup",
            [](ResourceEditor& r) {
                Ref<ResourceEditor> self(&r);
                return HostRoutine{[self] { return self ? self.Get()->Cleanup() : Routine(); }, "Cleanup"};
            })
        .Method("OnUpdate", &ResourceEditor::OnUpdate)
        .Method("OnLoadAsset",
                [](ResourceEditor& r, const std::string& file, const Value& type, LuaHandleLoadAsset cb) {
                    (void)type;
                    Ref<ResourceEditor> self(&r);
                    return HostRoutine{
                        [self, file, cb] { return self ? self.Get()->OnLoadAsset(file, {}, cb) : Routine(); },
                        "OnLoadAsset"};
                },
                {"file", "type", "callback"})
        .Method("OnLoadScript",
                [](ResourceEditor& r, const std::string& file, int& length) -> std::optional<std::string> {
                    auto bytes = r.OnLoadScript(file, length);
                    if (!bytes) return std::nullopt;
                    return std::string(bytes->begin(), bytes->end());
                },
                {"file", "length"});
}
