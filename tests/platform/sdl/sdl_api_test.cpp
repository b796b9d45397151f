// SDL2 opened at run time: the window and the audio device when the library cannot be loaded, and the
// table once it is.
#include "platform/sdl/sdl_api.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/audio/audio_engine.h"
#include "platform/render/render_context.h"
#include "support/log_capture.h"

namespace {

// Sets an environment variable for a scope, putting back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_Name(name) {
        if (const char* old = ::getenv(name)) m_Old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_Old)
            ::setenv(m_Name, m_Old->c_str(), 1);
        else
            ::unsetenv(m_Name);
    }

private:
    const char* m_Name;
    std::optional<std::string> m_Old;
};

TEST(SdlApiTest, WithoutTheLibraryTheWindowFailsAndTheDeviceFallsBackWithTheReason) {
    const std::string missing = "libSDL2-missing.so.0";
    testsupport::LogCapture log;
    platform::sdl::SetLibrary(missing);
    {
        // Any display: the load fails before SDL2 would connect to it.
        ScopedEnv display("DISPLAY", ":0");
        auto window = platform::RenderContext::CreateWindow("test", 64, 64);
        ASSERT_FALSE(window);
        EXPECT_EQ(window.message().rfind("window: cannot load SDL2: " + missing + ": ", 0), 0u)
            << window.message();
        EXPECT_NE(window.message().find("cannot open shared object file"), std::string::npos);
    }
    platform::AudioEngineOptions options;
    options.output = platform::AudioOutput::Device;
    auto engine = platform::AudioEngine::Create(options);
    ASSERT_TRUE(engine) << engine.message();
    EXPECT_EQ((*engine)->output(), platform::AudioOutput::None);
    EXPECT_EQ(log.Count(platform::LogType::Warning,
                        "audio: no audio device opened (cannot load SDL2: " + missing + ": "),
              1);
    engine->reset();
    EXPECT_EQ(platform::sdl::Loaded(), nullptr) << "nothing was loaded";

    platform::sdl::SetLibrary(platform::sdl::kLibrary);
    auto loaded = platform::sdl::Load();
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(platform::sdl::Loaded(), *loaded);
    EXPECT_EQ(*platform::sdl::Load(), *loaded) << "loaded once";
    EXPECT_EQ((*loaded)->GetModState(), KMOD_NONE);

    // Asking for another library later leaves what the window and its devices use in place.
    platform::sdl::SetLibrary(missing);
    EXPECT_FALSE(platform::sdl::Load());
    EXPECT_EQ(platform::sdl::Loaded(), *loaded);
    platform::sdl::SetLibrary(platform::sdl::kLibrary);
}

}  // namespace
