/*
 * Assigns the callbacks through which the Lua host reaches the UI root and the version numbers.
 * Each one looks its value up when called, so they can be connected before those values exist.
 */
#include "client/lua_host_wiring.h"

#include "client/boot.h"
#include "client/update_scene.h"
#include "content/mrv_version.h"
#include "lua/lua_host_links.h"
#include "ui/ui_root_helper.h"

void ConnectLuaHostLinks() {
    LuaHostLinks::uiRoot = []() -> platform::Object* {
        Boot* boot = Boot::instance();
        return boot ? boot->UIRoot.Get() : nullptr;
    };
    LuaHostLinks::resetUIRoot = [](platform::Object* root) {
        // The cast gives null for a null root or an object of another type, and the reset is then
        // skipped.
        if (auto* helper = dynamic_cast<UIRootHelper*>(root)) helper->ResetAll();
    };
    LuaHostLinks::appVersion = [] { return MRVVersion::AppVersion().ToString(); };
    LuaHostLinks::serverVersion = [] { return UpdateScene::SERVER_VERSION; };
}
