// Clips as libsndfile decodes them: every format the content uses, conversion to the output rate,
// streaming of long clips, and files that are no sound.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/clip_data.h"
#include "platform/audio/clip_stream.h"
#include "platform/audio/wav_probe.h"

namespace {

using audio_test::Encode;
using audio_test::Sine;

// A view without a copy: the string has to outlive the span. A temporary passed in lasts until the
// end of the full expression, which covers the call to Decode.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Level in dB relative to full scale: ten times the logarithm of the mean square, which equals
// twenty times that of the RMS value. A constant 0.1 has a mean square of 0.01 and gives -20 dB.
// Empty or silent input gives -200, as the logarithm of 0 is not finite.
double RmsDb(std::span<const float> x) {
    double sum = 0.0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return x.empty() || sum == 0.0 ? -200.0 : 10.0 * std::log10(sum / static_cast<double>(x.size()));
}

TEST(ClipDataTest, DecodesEveryContentFormat) {
    struct Case {
        const char* row;
        int format;
        int rate;
        int channels;
        double lengthTolerance;  // MP3 pads with encoder delay
    } cases[] = {
        {"wav 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0.0},
        {"wav float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 0.0},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 0.0},
        {"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.01},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, 0.06},
    };
    for (const Case& c : cases) {
        const std::string bytes =
            Encode(Sine(c.rate, c.channels, 0.5, 440.0, 0.5), c.rate, c.channels, c.format);
        // Empty output means that the library was built without this codec. The test stops here
        // with that reason instead of reporting a decoding error.
        ASSERT_FALSE(bytes.empty()) << c.row << ": this libsndfile cannot write the format";
        auto decoded = platform::AudioClip::Decode(Bytes(bytes), "tone");
        ASSERT_TRUE(decoded) << c.row << ": " << decoded.message();
        auto& clip = *decoded;
        EXPECT_EQ(clip->channels(), c.channels) << c.row;
        EXPECT_EQ(clip->frequency(), c.rate) << c.row;
        EXPECT_NEAR(clip->length(), 0.5, c.lengthTolerance + 1e-6) << c.row;
        EXPECT_FALSE(clip->streamed()) << c.row;
        // A sine of amplitude 0.5 has a mean square of 0.125, about -9 dB. The margin of 0.5 dB
        // leaves room for the lossy formats.
        EXPECT_NEAR(RmsDb(clip->data()), audio_test::SineDb(0.5), 0.5) << c.row;
    }
}

TEST(ClipDataTest, BytesThatAreNoSoundGiveAnError) {
    struct Case {
        const char* row;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a sound file at all"},
        {"cut header", audio_test::SineWav(8000, 1, 0.1, 440, 0.5).substr(0, 20)},
        {"garbage after RIFF", "RIFF\x10\0\0\0WAVEjunkjunkjunkjunk"},
    };
    for (const Case& c : cases) {
        auto decoded = platform::AudioClip::Decode(Bytes(c.bytes), "bad.mp3");
        EXPECT_FALSE(decoded) << c.row;
        const std::string& error = decoded.message();
        EXPECT_NE(error.find("bad.mp3"), std::string::npos) << c.row << ": " << error;
    }
}

// A valid header without any frames is a clip and not an error, in contrast to the inputs of the
// test above. Length and converted samples must cope with the zero frame count.
TEST(ClipDataTest, AClipOfNoSamplesHasNoLength) {
    auto decoded = platform::AudioClip::Decode(Bytes(audio_test::SineWav(44100, 2, 0.0, 440, 0.5)), "empty");
    ASSERT_TRUE(decoded) << decoded.message();
    auto& clip = *decoded;
    EXPECT_EQ(clip->samples(), 0);
    EXPECT_EQ(clip->length(), 0.0f);
    EXPECT_TRUE(clip->clipData()->SamplesAt(48000).empty());
}

TEST(ClipDataTest, ConvertsToTheOutputRateKeepingLengthAndLevel) {
    auto clip = platform::ClipData::FromSamples(2, 44100, Sine(44100, 2, 1.0, 1000.0, 0.5));
    const auto at48 = clip->SamplesAt(48000);
    EXPECT_EQ(clip->FramesAt(48000), 48000);
    EXPECT_EQ(at48.size(), 48000u * 2);
    // One second in stereo is 96000 interleaved samples. The window leaves out the first 1000 and
    // the last 2000 frames, so the edges of the conversion do not affect the level.
    EXPECT_NEAR(RmsDb(at48.subspan(2000, 90000)), audio_test::SineDb(0.5), 0.1);
    // Made once: the same samples again.
    EXPECT_EQ(clip->SamplesAt(48000).data(), at48.data());
}

TEST(ClipDataTest, LongClipsAreStreamedAndDecodeWhilePlaying) {
    const std::string bytes = audio_test::SineWav(44100, 1, 2.0, 440.0, 0.5);
    // The last argument is the length in seconds above which a clip is streamed. This one lasts 2
    // s, so no decoded samples are kept, but the frame count is known: 2 * 44100 = 88200.
    auto decoded = platform::ClipData::Decode(Bytes(bytes), "long", 1.0);
    ASSERT_TRUE(decoded) << decoded.message();
    auto& clip = *decoded;
    EXPECT_TRUE(clip->streamed());
    EXPECT_TRUE(clip->samples().empty());
    EXPECT_EQ(clip->frames(), 88200);

    platform::ClipStream stream(clip, 48000);
    std::vector<float> out(1000);
    std::int64_t total = 0;
    std::vector<float> all;
    // Read returns the number of frames it delivered, which for this mono clip is also the number
    // of floats, and 0 at the end. 88200 frames at 44100 Hz become about 96000 at 48000 Hz; the
    // margin of 64 allows for the converter's edges.
    for (int got; (got = stream.Read(out.data(), 1000, false)) > 0;) {
        total += got;
        all.insert(all.end(), out.begin(), out.begin() + got);
    }
    EXPECT_NEAR(static_cast<double>(total), 96000.0, 64.0);
    EXPECT_NEAR(RmsDb(std::span<const float>(all).subspan(1000, 90000)), audio_test::SineDb(0.5), 0.1);

    // Looping never runs dry.
    platform::ClipStream looping(clip, 48000);
    // 200 blocks of 1000 are 200000 frames, a little more than two passes of 96000, so the wrap at
    // the end happens twice. Each block must still come back full.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(looping.Read(out.data(), 1000, true), 1000) << "block " << i;
}

}  // namespace
