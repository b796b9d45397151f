/*
 * Reads a video's JSON description into a VideoClip and registers the type's read-only values for
 * reflection. Parse fills a fresh clip as it checks each field, and any failure discards that
 * clip, so callers get a complete object or an error naming the clip.
 */
#include "platform/content/video_clip.h"

#include "platform/reflect/type_builder.h"

#include <nlohmann/json.hpp>

namespace platform {

Result<std::unique_ptr<VideoClip>> VideoClip::Parse(std::string_view text, std::string name) {
    using Json = nlohmann::json;
    auto fail = [&](std::string message) -> Result<std::unique_ptr<VideoClip>> {
        return Status::Error("video clip " + name + ": " + std::move(message));
    };
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("not a JSON object");
    // name is copied rather than moved because fail holds it by reference and later errors still
    // print it.
    auto clip = std::make_unique<VideoClip>(name);
    auto file = root.find("file");
    if (file == root.end() || !file->is_string()) return fail("file: missing");
    clip->m_File = file->get<std::string>();
    auto number = [&](const char* key, double& out) {
        auto it = root.find(key);
        // An absent key succeeds and leaves the default of 0; only a present value that is
        // negative or not a number fails.
        if (it == root.end()) return true;
        if (!it->is_number() || it->get<double>() < 0) return false;
        out = it->get<double>();
        return true;
    };
    // Sizes are read as doubles so the limit is tested before the casts to int, where an
    // out-of-range value would be undefined. Fractions are cut off: 1280.7 becomes 1280.
    double w = 0, h = 0;
    if (!number("width", w) || !number("height", h) || !number("length", clip->m_Length) ||
        !number("frameRate", clip->m_FrameRate) || w > 1e6 || h > 1e6)
        return fail("width, height, length and frameRate must be non-negative numbers");
    clip->m_Width = static_cast<int>(w);
    clip->m_Height = static_cast<int>(h);
    return clip;
}

void RegisterVideoClipTypes() {
    Register<VideoClip>("VideoClip")
        .Base<Object>()
        .Doc("The description of a video: file, size, length and frame rate.")
        .Property("originalPath", &VideoClip::originalPath)
        .Property("width", &VideoClip::width)
        .Property("height", &VideoClip::height)
        .Property("length", &VideoClip::length)
        .Property("frameRate", &VideoClip::frameRate)
        .Property("frameCount", [](const VideoClip& v) { return static_cast<std::int64_t>(v.frameCount()); });
}

}  // namespace platform
