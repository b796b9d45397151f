#pragma once
// What the runtime knows of a video: its description, read from JSON
//   { "file": "intro.mp4", "width": 1280, "height": 720, "length": 12.5, "frameRate": 30 }
// (the frames themselves are played by the host, not decoded here).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/status.h"

namespace platform {

class VideoClip : public Object {
public:
    explicit VideoClip(std::string name) { SetName(std::move(name)); }
    static Result<std::unique_ptr<VideoClip>> Parse(std::string_view json, std::string name);

    const std::string& originalPath() const { return m_File; }
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    double length() const { return m_Length; }
    double frameRate() const { return m_FrameRate; }
    std::uint64_t frameCount() const { return static_cast<std::uint64_t>(m_Length * m_FrameRate + 0.5); }

private:
    std::string m_File;
    int m_Width = 0;
    int m_Height = 0;
    double m_Length = 0.0;
    double m_FrameRate = 0.0;
};

}  // namespace platform
