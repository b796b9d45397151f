/*
 * Judges a frame against a stored picture and explains a failure in the returned message. Compare
 * builds its paths from the environment, and in update mode it writes the picture and returns
 * before any comparison. Otherwise it rules out a missing picture and a different size first,
 * because the pixel loop indexes both images with the frame's dimensions, and then decides by the
 * share of differing pixels.
 */
#include "golden_image.h"

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "platform/render/png_writer.h"

namespace golden {
namespace fs = std::filesystem;

namespace {
// A variable that is set but empty counts as unset.
std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
}  // namespace

// `actual` must hold width * height * 4 bytes.
Result Compare(const std::string& name, const std::vector<std::uint8_t>& actual, int width, int height,
               Tolerance tolerance) {
    const fs::path goldenPath =
        fs::path(Env("GS_SOURCE_DIR", ".")) / "tests/platform/render/golden" / (name + ".png");
    const fs::path outDir = fs::path(Env("GS_BINARY_DIR", ".")) / "golden-diff";
    if (Env("GS_UPDATE_GOLDEN", "") == "1") {
        if (auto written = platform::PngWriter::Write(goldenPath.string(), actual, width, height); !written)
            return {false, written.message()};
        return {true, "golden written: " + goldenPath.string()};
    }
    int gw = 0, gh = 0, comp = 0;
    // Asking for four channels gives RGBA whatever the file stores. The buffer has to be released
    // with stbi_image_free on each path that follows a successful load.
    stbi_uc* g = stbi_load(goldenPath.string().c_str(), &gw, &gh, &comp, 4);
    std::error_code ec;
    // The error_code overload does not throw, so a folder that can't be created does not hide the
    // comparison's result.
    fs::create_directories(outDir, ec);
    const std::string actualPath = (outDir / (name + ".actual.png")).string();
    if (!g) {
        (void)platform::PngWriter::Write(actualPath, actual, width, height);
        return {false, "no golden " + goldenPath.string() + " (actual frame: " + actualPath + ")"};
    }
    if (gw != width || gh != height) {
        stbi_image_free(g);
        (void)platform::PngWriter::Write(actualPath, actual, width, height);
        return {false, "golden " + name + " is " + std::to_string(gw) + "x" + std::to_string(gh) +
                           ", frame is " + std::to_string(width) + "x" + std::to_string(height)};
    }
    std::vector<std::uint8_t> diff(actual.size());
    long differing = 0;
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Golden rows are top-down, frames bottom-up.
            const std::size_t a = (static_cast<std::size_t>(y) * width + x) * 4;
            // With a height of 120, frame row 0 is compared with golden row 119.
            const std::size_t b = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
            int d = 0;
            // The largest of the four channel differences, alpha included, decides for the pixel:
            // differences of 3, 7, 0 and 0 give 7, which is beyond the default of 6.
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(actual[a + c]) - int(g[b + c])));
            worst = std::max(worst, d);
            const bool bad = d > tolerance.channel;
            differing += bad;
            diff[a + 0] = bad ? 255 : actual[a] / 4;
            diff[a + 1] = bad ? 0 : actual[a + 1] / 4;
            diff[a + 2] = bad ? 0 : actual[a + 2] / 4;
            diff[a + 3] = 255;
        }
    stbi_image_free(g);
    const double share = double(differing) / (double(width) * height);
    // A 160 x 120 frame has 19200 pixels, so the default share of 0.002 lets 38 differ and fails
    // at 39.
    if (share <= tolerance.share) return {true, {}};
    const std::string diffPath = (outDir / (name + ".diff.png")).string();
    (void)platform::PngWriter::Write(actualPath, actual, width, height);
    (void)platform::PngWriter::Write(diffPath, diff, width, height);
    return {false, name + ": " + std::to_string(differing) + " pixels (" + std::to_string(share * 100.0) +
                       "%) differ by more than " + std::to_string(tolerance.channel) + " (worst " +
                       std::to_string(worst) + "); actual " + actualPath + ", difference " + diffPath};
}

}  // namespace golden
