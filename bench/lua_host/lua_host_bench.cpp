// The Lua host's two hot paths against the bare work they wrap:
//  - one frame of 1k, 10k or 100k LuaBehaviours with Update enabled, against a loop of lua_pcall over the
//  same
//    functions and instance tables in the same environment;
//  - `require` of 1,000 encrypted modules through LuaReader, against OpenSSL (PBKDF2 + AES-128-CBC) and
//    luaL_loadbuffer of the same files.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "lua/aes_encryption.h"
#include "lua/lua_behaviour.h"
#include "lua/lua_host_links.h"
#include "lua/lua_module.h"
#include "lua/lua_static.h"
#include "lua/lua_system.h"
#include "platform/content/text_asset.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/settings/settings.h"
#include "shell/app_config.h"

namespace {

const std::string kSecret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr int kModules = 1000;

// Class style, as game scripts write their behaviours: the functions live in the class table.
const char* kActor = R"(
local M = {}
M.__index = M
function M.new() return setmetatable({n = 0}, M) end
function M:Update() self.n = self.n + 1 end
return M
)";

std::string Encrypt(const std::string& plain) {
    const auto out = AESEncryption::Encrypt(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()),
        kSecret, 4096);
    return std::string(out.begin(), out.end());
}

std::string Key(const std::string& name) {
    return std::string(AppConfig::G_CONTENT_RELATIVE_PATH) + "Lua/" + name + ".bytes";
}

// A module of about 2 KB, as game scripts go.
std::string ModuleText(int i) {
    std::string s = "local M = {id = " + std::to_string(i) + "}\n";
    for (int f = 0; f < 24; ++f)
        s += "function M.f" + std::to_string(f) + "(a, b) local c = a * " + std::to_string(f) +
             " + b return c > 10 and c or -c end\n";
    return s + "return M\n";
}

struct Host {
    platform::World world;
    std::vector<std::unique_ptr<platform::TextAsset>> assets;

    Host() {
        platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
        world.SetClock(platform::ClockMode::Virtual);
        auto settings = std::make_shared<platform::Settings>();
        settings->Set("SECRET_KEY", kSecret);
        // Named outright: with modules linked into the program, the plug-in's default place is found
        // from the program's folder, which for a benchmark is not where the build puts it.
        settings->Set(LuaStatic::kPluginPathSetting, GS_BENCH_XLUAPLUS_PATH);
        platform::Settings::SetCurrent(settings);
        LuaHostLinks::uiRoot = [] { return nullptr; };
        LuaHostLinks::appVersion = [] { return std::string("1.0.0"); };
        LuaHostLinks::serverVersion = [] { return std::string(); };
    }
    ~Host() {
        if (LuaSystem::HasInstance()) LuaSystem::DestroySelf();
        LuaHostLinks::Reset();
        platform::Settings::SetCurrent(nullptr);
    }
    std::unique_ptr<LuaReader> Reader(const std::vector<std::pair<std::string, std::string>>& scripts) {
        auto reader = std::make_unique<LuaReader>();
        for (const auto& [name, text] : scripts) {
            assets.push_back(std::make_unique<platform::TextAsset>(Key(name), Encrypt(text)));
            reader->AddScript(Key(name), assets.back().get());
        }
        return reader;
    }
};

// ---- per-frame Update ------------------------------------------------------------------------------

// Behaviours with Update enabled, each with its instance table from the module "actor".
std::vector<LuaBehaviour*> MakeBehaviours(Host& host, int count) {
    LuaSystem::instance()->Create(host.Reader({{"preload.lua", ""}, {"actor.lua", kActor}}));
    std::vector<LuaBehaviour*> all;
    for (int i = 0; i < count; ++i) {
        platform::SceneObject* go = platform::SceneObject::CreateObject("a");
        go->SetActive(false);
        auto* b = go->AddComponent<LuaBehaviour>();
        b->fileName = "actor";
        b->m_IsEnableUpdate = true;
        go->SetActive(true);
        all.push_back(b);
    }
    host.world.RunFrames(2);
    return all;
}

// One whole frame of the world: the dispatch to every behaviour and each one's Lua Update.
void BM_LuaBehaviourUpdate(benchmark::State& state) {
    RegisterLuaModule();
    Host host;
    MakeBehaviours(host, static_cast<int>(state.range(0)));
    for (auto _ : state) host.world.Step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LuaBehaviourUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same Update functions called on the same instance tables, in the same environment, by a bare loop.
void BM_LuaBehaviourUpdate_Baseline(benchmark::State& state) {
    RegisterLuaModule();
    Host host;
    const auto count = static_cast<int>(state.range(0));
    const std::vector<LuaBehaviour*> all = MakeBehaviours(host, count);
    lua_State* L = LuaSystem::instance()->lua()->state();
    std::vector<int> functions, tables;
    for (LuaBehaviour* b : all) {
        b->L()->Push(L);
        lua_getfield(L, -1, "Update");
        functions.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        tables.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, functions[i]);
            lua_rawgeti(L, LUA_REGISTRYINDEX, tables[i]);
            if (lua_pcall(L, 1, 0, 0) != LUA_OK) lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    for (int i = 0; i < count; ++i) {
        luaL_unref(L, LUA_REGISTRYINDEX, functions[i]);
        luaL_unref(L, LUA_REGISTRYINDEX, tables[i]);
    }
}
BENCHMARK(BM_LuaBehaviourUpdate_Baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- require of encrypted modules ----------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> Modules() {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < kModules; ++i) out.emplace_back("mods/m" + std::to_string(i) + ".lua", ModuleText(i));
    return out;
}

void BM_RequireEncrypted(benchmark::State& state) {
    RegisterLuaModule();
    Host host;
    auto scripts = Modules();
    scripts.emplace_back("preload.lua", "");
    LuaSystem::instance()->Create(host.Reader(scripts));
    platform::LuaEnv& env = *LuaSystem::instance()->lua();
    const char* chunk =
        "local loaded = package.loaded for i = 0, 999 do local name = 'mods.m' .. i loaded[name] = nil "
        "require(name) end";
    for (auto _ : state) {
        if (!env.DoString(chunk).ok) state.SkipWithError("require failed");
    }
    state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_RequireEncrypted)->Unit(benchmark::kMillisecond);

// The same files decrypted with OpenSSL directly (key derivation per file, as the format wants), compiled
// with luaL_loadbuffer and run, each module kept in a table as `require` keeps it in package.loaded.
void BM_RequireEncrypted_Baseline(benchmark::State& state) {
    RegisterLuaModule();
    std::vector<std::string> files;
    for (const auto& [name, text] : Modules()) files.push_back(Encrypt(text));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_createtable(L, kModules, 0);
    const int loaded = lua_gettop(L);
    std::vector<unsigned char> plain;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        lua_Integer index = 0;
        for (const std::string& file : files) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
            unsigned char key[16];
            PKCS5_PBKDF2_HMAC_SHA1(kSecret.data(), static_cast<int>(kSecret.size()), bytes, 16, 100, 16, key);
            plain.resize(file.size());
            int n = 0, tail = 0;
            EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, bytes);
            EVP_DecryptUpdate(ctx, plain.data(), &n, bytes + 16, static_cast<int>(file.size() - 16));
            EVP_DecryptFinal_ex(ctx, plain.data() + n, &tail);
            if (luaL_loadbuffer(L, reinterpret_cast<const char*>(plain.data()), n + tail, "m") != LUA_OK)
                state.SkipWithError("load failed");
            lua_call(L, 0, 1);
            lua_rawseti(L, loaded, ++index);
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations() * kModules);
    lua_close(L);
}
BENCHMARK(BM_RequireEncrypted_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
