#include "platform/render/screenshot_schedule.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"

namespace platform {

std::optional<ScreenshotSchedule::At> ScreenshotSchedule::ParseSpec(const std::string& spec,
                                                                    std::string* error) {
    const auto colon = spec.find(':');
    At at;
    const char* end = spec.data() + (colon == std::string::npos ? 0 : colon);
    auto [ptr, ec] = std::from_chars(spec.data(), end, at.frame);
    if (colon == std::string::npos || colon == 0 || ec != std::errc() || ptr != end || at.frame < 0 ||
        colon + 1 >= spec.size()) {
        if (error)
            *error = "screenshot \"" + spec + "\": expected FRAME:FILE.png (FRAME a frame number from 0)";
        return std::nullopt;
    }
    at.path = spec.substr(colon + 1);
    return at;
}

void ScreenshotSchedule::SetEvery(int frames, std::string dir) {
    m_Every = frames > 0 ? frames : 0;
    m_Dir = std::move(dir);
}

void ScreenshotSchedule::Attach(RenderSystem& renderer, World& world) {
    Detach();
    m_Renderer = &renderer;
    m_World = &world;
    m_Done.assign(m_At.size(), false);
    if (m_Every > 0 && !m_Dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(m_Dir, ec);
    }
    m_Callback = renderer.AddFrameDrawn([this](int frame) { OnFrame(frame); });
}

void ScreenshotSchedule::Detach() {
    if (m_Renderer && RenderSystem::Current() == m_Renderer) m_Renderer->RemoveFrameDrawn(m_Callback);
    m_Renderer = nullptr;
    m_World = nullptr;
}

std::vector<ScreenshotSchedule::At> ScreenshotSchedule::pending() const {
    std::vector<At> out;
    for (std::size_t i = 0; i < m_At.size(); ++i)
        if (i >= m_Done.size() || !m_Done[i]) out.push_back(m_At[i]);
    return out;
}

void ScreenshotSchedule::OnFrame(int frame) {
    if (failed()) return;
    auto shoot = [&](const std::string& path) {
        std::string error;
        if (!m_Renderer->SaveScreenshot(path, &error)) {
            m_Error = "screenshot of frame " + std::to_string(frame) + ": " + error;
            Log::Error(m_Error);
            if (m_World) m_World->Quit();
            return false;
        }
        ++m_Written;
        return true;
    };
    for (std::size_t i = 0; i < m_At.size(); ++i)
        if (!m_Done[i] && m_At[i].frame == frame) {
            m_Done[i] = true;
            if (!shoot(m_At[i].path)) return;
        }
    if (m_Every > 0 && frame % m_Every == 0) {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
        shoot((std::filesystem::path(m_Dir) / name).string());
    }
}

}  // namespace platform
