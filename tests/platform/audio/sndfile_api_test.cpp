// libsndfile opened at run time: clips and the WAV output when it cannot be loaded, and again once it can.
#include "platform/audio/sndfile_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/audio/audio_engine.h"
#include "platform/audio/clip_data.h"
#include "platform/audio/wav_probe.h"
#include "support/temp_dir.h"

namespace {

TEST(SndfileApiTest, WithoutTheLibraryClipsAndTheWavOutputFailWithTheReason) {
    const std::string missing = "libsndfile-missing.so.1";
    // The test bytes come from the probe's own direct calls to libsndfile, so they do not depend
    // on the library name set below.
    const std::string wav = audio_test::SineWav(48000, 1, 0.1, 440.0, 0.5);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size());
    testsupport::TempDir dir;
    platform::AudioEngineOptions options;
    options.output = platform::AudioOutput::WavFile;
    options.wavPath = (dir.path() / "out.wav").string();

    // The name is shared state: the Decode and Create calls that follow take no library argument
    // and use whatever was set last.
    platform::sndfile::SetLibrary(missing);
    // Both calls run while the table is being filled, so the missing library must be set before
    // it.
    struct Case {
        const char* name;
        std::string error;
        std::string prefix;
    } cases[] = {
        {"clip", platform::ClipData::Decode(bytes, "beep").message(),
         "audio clip beep: cannot load libsndfile: " + missing + ": "},
        {"wav output", platform::AudioEngine::Create(options).message(),
         "cannot write the audio file " + options.wavPath + ": cannot load libsndfile: " + missing + ": "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.rfind(c.prefix, 0), 0u) << c.name << ": " << c.error;
        EXPECT_NE(c.error.find("cannot open shared object file"), std::string::npos) << c.name;
    }
    // A failed Create must not leave an empty output file behind.
    EXPECT_FALSE(std::filesystem::exists(options.wavPath));

    // Restoring the name shows that the earlier failure is not remembered, and it keeps later
    // tests in the same process from inheriting the missing library.
    platform::sndfile::SetLibrary(platform::sndfile::kLibrary);
    auto clip = platform::ClipData::Decode(bytes, "beep");
    ASSERT_TRUE(clip) << clip.message();
    EXPECT_EQ((*clip)->frames(), 4800);
    auto engine = platform::AudioEngine::Create(options);
    ASSERT_TRUE(engine) << engine.message();
}

}  // namespace
