// LuaReader: the name rules, the two script folders, the shared buffer, decryption failures, the
// development-time variant, and LoadAsync from a real catalog with bundles in a temporary folder.
#include <lua.hpp>

#include "lua_host_fixture.h"
#include "platform/content/bundle_writer.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_system.h"
#include "platform/crypto/crypto.h"
#include "platform/http/http_client.h"

using namespace luahost;
using platform::LogType;

namespace {

// StartRoutine is called on a component, so the load needs one, even one with no behaviour of its
// own.
struct Holder : platform::Behaviour {};

class LuaReaderTest : public LuaHostTest {
protected:
    std::string ReadText(LuaReader& reader, const std::string& module) {
        std::string path = module;
        // Starts at -1 so that the 0 expected on failure must have been written by Read.
        int n = -1;
        const std::uint8_t* bytes = reader.Read(path, n);
        EXPECT_EQ(path, module) << "the name is left as given";
        if (!bytes) {
            EXPECT_EQ(n, 0);
            return "<missing>";
        }
        // Copies at once, because the bytes lie in the reader's shared buffer and the next Read
        // overwrites them.
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
};

// Dots become slashes and one ".lua" closes the name: "ui.main" and "ui.main.lua" both give
// "ui/main.lua". Only a final ".lua" counts as the extension, so "x.lua.y" turns into
// "x/lua/y.lua". A name starting with a slash is kept whole.
TEST_F(LuaReaderTest, NameRules) {
    struct Case {
        const char* module;
        const char* name;
    } cases[] = {
        {"preload.lua", "preload.lua"}, {"ui.main", "ui/main.lua"},
        {"ui.main.lua", "ui/main.lua"}, {"a.b", "a/b.lua"},
        {"main", "main.lua"},           {"battle.fish.swim", "battle/fish/swim.lua"},
        {"x.lua.y", "x/lua/y.lua"},     {"/abs/m.lua", "/abs/m.lua"},
    };
    for (const auto& c : cases) EXPECT_EQ(LuaReader::ScriptName(c.module), c.name) << c.module;
}

TEST_F(LuaReaderTest, LuaFolderFirstThenLuaFramework) {
    auto reader = Reader({{"a/b.lua", "return 'lua'"}});
    // "a/b.lua" is in both folders with different texts, so the text returned tells which folder
    // was asked first.
    AddScripts(*reader, {{"a/b.lua", "return 'framework'"}, {"c/d.lua", "return 'only framework'"}},
               "LuaFramework/");
    EXPECT_EQ(ReadText(*reader, "a.b"), "return 'lua'");
    EXPECT_EQ(ReadText(*reader, "c.d"), "return 'only framework'");
}

TEST_F(LuaReaderTest, MissingAndEmptyNames) {
    auto reader = Reader({});
    EXPECT_EQ(ReadText(*reader, "nothing.here"), "<missing>");
    EXPECT_TRUE(Logged(LogType::Error, "[LuaReader]ReadAddressable lua file = nothing/here.lua Not Find."));
    // An empty name ends like a missing script but has its own error line.
    EXPECT_EQ(ReadText(*reader, ""), "<missing>");
    EXPECT_TRUE(Logged(LogType::Error, "[LuaReader]Read lua file name cannot empty"));
}

TEST_F(LuaReaderTest, RootedNameIsTheKeyItself) {
    auto reader = Reader({});
    // The key is given without ScriptKey: no content path in front and no ".bytes" behind.
    AddRaw(*reader, "/abs/m.lua", Encrypt("return 1"));
    EXPECT_EQ(ReadText(*reader, "/abs/m.lua"), "return 1");
}

TEST_F(LuaReaderTest, SharedBufferStartsAtTheMinimumAndGrowsForGood) {
    // 5300000 characters are just more than the 5200000 bytes the buffer starts with, which forces
    // it to grow.
    const std::string big = "return '" + std::string(5300000, 'x') + "'";
    auto reader = Reader({{"small.lua", "return 1"}, {"big.lua", big}});
    EXPECT_EQ(reader->bufferSize(), 0u) << "no buffer before the first read";
    std::string p = "small";
    int n = 0;
    const std::uint8_t* first = reader->Read(p, n);
    EXPECT_EQ(reader->bufferSize(), 5200000u);
    // Eight is the length of "return 1": `n` is the size of the script, not of the buffer or the
    // encrypted data.
    EXPECT_EQ(n, 8);
    EXPECT_EQ(ReadText(*reader, "big"), big);
    // A second encryption has other bytes but the same size, which depends on the length of the
    // text alone.
    const std::size_t encryptedSize = Encrypt(big).size();
    EXPECT_EQ(reader->bufferSize(), encryptedSize) << "grown to the encrypted size";
    p = "small";
    const std::uint8_t* again = reader->Read(p, n);
    EXPECT_EQ(reader->bufferSize(), encryptedSize) << "a smaller script reuses the grown buffer";
    // Growing replaced the buffer, so `first` no longer points to valid bytes. A pointer from Read
    // holds only until the next Read, and here it is compared, not followed.
    EXPECT_NE(first, again);
}

// A script of another key. Its padding checks out under the right key by chance once in about 256
// encryptions (the IV is random), so the one used is a copy that does not.
std::string OfAnotherKey(const std::string& plain) {
    for (;;) {
        // A well-formed key of the same length as the real one, so a failure comes from the key's
        // value and not its form.
        const std::string bytes = Encrypt(plain, std::string(64, 'f'));
        try {
            AESEncryption::Decrypt(std::span<const std::uint8_t>(
                                       reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                   kSecret, 4096);
        } catch (const platform::crypto::CryptoError&) {
            // Only bytes whose decryption throws are returned; a copy that happens to decrypt
            // sends the loop round again.
            return bytes;
        }
    }
}

TEST_F(LuaReaderTest, DecryptionFailuresThrow) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"sixteen bytes, no cipher block", std::string(16, '\x01')},
        {"fewer than sixteen", std::string(5, '\x01')},
        {"another key", OfAnotherKey("return 1")},
    };
    for (const auto& c : cases) {
        auto reader = Reader({});
        AddRaw(*reader, ScriptKey("bad.lua"), c.bytes);
        std::string p = "bad";
        int n = 0;
        // A script that is present but cannot be decrypted throws, while one that is absent
        // returns null with an error line.
        EXPECT_THROW(reader->Read(p, n), platform::crypto::CryptoError) << c.name;
    }
}

TEST_F(LuaReaderTest, RequireOfABrokenFileFailsInLua) {
    LuaSystem* system = LuaSystem::instance();
    auto reader = Reader({{"preload.lua", ""}});
    // Create succeeds with the broken script in place, since it is read only when something
    // requires it.
    AddRaw(*reader, ScriptKey("bad.lua"), std::string(16, '\x02'));
    system->Create(std::move(reader));
    // The decryption failure must end as a failed Lua call and not escape as a C++ exception
    // through the interpreter.
    const auto r = system->lua()->DoString("return require 'bad'");
    EXPECT_FALSE(r.ok);
}

TEST_F(LuaReaderTest, RequireOfAModuleServesTheDecryptedScript) {
    LuaSystem* system = LuaSystem::instance();
    system->Create(Reader({{"preload.lua", ""}, {"a/b.lua", "return {answer = 42}"}}));
    EXPECT_EQ(Run("return require('a.b').answer").front().AsInt(), 42);
}

TEST_F(LuaReaderTest, UnloadDropsScriptsAndBuffer) {
    auto reader = Reader({{"m.lua", "return 1"}});
    // This read creates the buffer, so that the size of 0 after Unload shows it was released and
    // not simply never made.
    ReadText(*reader, "m");
    reader->Unload();
    EXPECT_EQ(reader->scriptCount(), 0u);
    EXPECT_EQ(reader->bufferSize(), 0u);
    EXPECT_EQ(ReadText(*reader, "m"), "<missing>");
}

TEST_F(LuaReaderTest, ReadEditorReadsPlainFilesFromTheTwoPlaces) {
    // These files hold plain text and have no ".bytes" ending, unlike the scripts in the content.
    WriteFile(tmp / "app/Lua/dev/one.lua", "return 'project'");
    WriteFile(tmp / "app/Framework/LuaFramework/dev/two.lua", "return 'framework'");
    // No script is added to this reader: ReadEditor works from the files alone.
    LuaReader reader;
    std::string p = "dev.one";
    int n = 0;
    const std::uint8_t* b = reader.ReadEditor(p, n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), n), "return 'project'");
    // "dev/two.lua" is missing under app/Lua, so this read has to fall through to the framework
    // folder.
    p = "dev.two";
    b = reader.ReadEditor(p, n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), n), "return 'framework'");
    p = "dev.none";
    EXPECT_EQ(reader.ReadEditor(p, n), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "[LuaReader]ReadEditor lua file = dev/none.lua Not Find."));
}

TEST_F(LuaReaderTest, LoadAsyncFillsTheMapFromTheLuaLabel) {
    // Built-in catalog with one bundle: two scripts labelled "lua", one other text, and a duplicate key.
    const fs::path contentDir = tmp / "app/Content";
    std::vector<platform::BundleWriter::Entry> entries = {
        {"Lua/preload.lua.bytes", std::vector<std::uint8_t>(), true},
        {"Lua/ui/main.lua.bytes", std::vector<std::uint8_t>(), true},
        {"other.txt", std::vector<std::uint8_t>{'x'}, true},
    };
    const std::string preload = Encrypt("from_catalog = true");
    const std::string main = Encrypt("return 'main'");
    // The sources are filled in afterwards because the encrypted bytes are made only after the
    // list.
    entries[0].source = std::vector<std::uint8_t>(preload.begin(), preload.end());
    entries[1].source = std::vector<std::uint8_t>(main.begin(), main.end());
    const platform::Status written = platform::BundleWriter::Write(contentDir / "bundles/lua.zip", entries);
    ASSERT_TRUE(written) << written.message();
    // The catalog records the size and hash of the bundle, so both are taken from the file as it
    // was written.
    const std::string zip = ReadFile(contentDir / "bundles/lua.zip");
    platform::ContentCatalog catalog;
    catalog.version = "1.0.0";
    catalog.bundles.push_back({"lua.zip", zip.size(), platform::Sha256Hex(zip), "bundles/lua.zip"});
    // The two scripts carry the "lua" label and "other" carries none, so the count must be 2
    // although the bundle has three entries.
    catalog.locations = {
        {ScriptKey("preload.lua"),
         platform::ResourceType::TextAsset,
         "lua.zip",
         "Lua/preload.lua.bytes",
         {"lua"},
         {}},
        {ScriptKey("ui/main.lua"),
         platform::ResourceType::TextAsset,
         "lua.zip",
         "Lua/ui/main.lua.bytes",
         {"lua"},
         {}},
        {"other", platform::ResourceType::TextAsset, "lua.zip", "other.txt", {}, {}},
    };
    ASSERT_TRUE(catalog.Validate().empty()) << catalog.Validate();
    WriteFile(contentDir / "catalog.json", catalog.ToJson());

    platform::HttpClient http;
    platform::ContentSystem content(http, {tmp / "app", tmp / "data", 4});
    // The current content system is a static pointer to a local object and has to be cleared
    // before this test returns.
    platform::ContentSystem::SetCurrent(&content);
    content.Initialize();
    // The hook refers to the local `content`, and the world outlives it, so no frame may run once
    // the test has returned.
    world.AddFrameHook(platform::FramePhase::Pumps, [&] { content.Pump(); });

    auto reader = std::make_unique<LuaReader>();
    auto holder = platform::SceneObject::CreateObject("holder")->AddComponent<Holder>();
    // The routine works on the reader, so the reader stays here until the load has ended and is
    // moved into the system only afterwards.
    const platform::RoutineHandle load = holder->StartRoutine(reader->LoadAsync());
    // The 200 bounds the wait, so a load that never ends fails the check below instead of hanging.
    world.RunUntil([&] { return !load.IsRunning(); }, 200);
    EXPECT_FALSE(load.IsRunning());
    EXPECT_EQ(reader->scriptCount(), 2u);
    EXPECT_TRUE(Logged(LogType::Log, "LuaReader:Load scripts:2/2"));

    LuaSystem::instance()->Create(std::move(reader));
    // The variable is set by the preload script, which shows that Create ran the decrypted text
    // from the bundle.
    EXPECT_TRUE(Global("from_catalog").AsBool());
    EXPECT_EQ(Run("return require 'ui.main'").front().AsString(), "main");
    // The system is closed and destroyed here rather than left to TearDown, which runs only after
    // the local `content` and `http` are gone.
    LuaSystem::instance()->Close();
    platform::ContentSystem::SetCurrent(nullptr);
    LuaSystem::DestroySelf();
}

}  // namespace
