/*
 * Parses screenshot requests and takes the shots from a callback the renderer runs after each
 * drawn frame. Requests are added first, then Attach sizes the per-shot state and registers
 * OnFrame, which works out what is due and saves it. The first failed save stores an error, asks
 * the world to quit and turns later callbacks into no-ops.
 */
#include "platform/render/screenshot_schedule.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"

namespace platform {

// A plus sign before the first colon selects the scene form. In "Login+1.5:login.png" the plus is
// at 5 and the colon at 9, giving scene "Login" and 1.5 seconds. In "120:a+b.png" the plus belongs
// to the file name, so it is read as frame 120.
Result<ScreenshotSchedule::At> ScreenshotSchedule::ParseRequest(const std::string& request) {
    const auto colon = request.find(':');
    At at;
    const auto plus = request.find('+');
    if (colon != std::string::npos && plus != std::string::npos && plus < colon) {
        const std::string seconds = request.substr(plus + 1, colon - plus - 1);
        char* stop = nullptr;
        at.after = std::strtod(seconds.c_str(), &stop);
        // The empty test is needed because strtod on an empty string also stops at the terminator.
        // Writing the range as !(x >= 0) rejects NaN as well, and the upper bound rejects
        // infinity.
        if (plus == 0 || seconds.empty() || *stop != '\0' || !(at.after >= 0.0) || at.after > 1e6 ||
            colon + 1 >= request.size()) {
            return Status::Error(
                "screenshot \"" + request +
                "\": expected SCENE+SECONDS:FILE.png (SECONDS of game time from 0 after the scene loads)");
        }
        at.frame = -1;
        at.scene = request.substr(0, plus);
        at.path = request.substr(colon + 1);
        return at;
    }
    // With no colon the range is empty, so from_chars has nothing to read and the request is
    // refused below.
    const char* end = request.data() + (colon == std::string::npos ? 0 : colon);
    auto [ptr, ec] = std::from_chars(request.data(), end, at.frame);
    // The ptr check refuses trailing characters, as in "12x:a.png". Negative numbers are refused
    // because a negative frame marks a scene shot.
    if (colon == std::string::npos || colon == 0 || ec != std::errc() || ptr != end || at.frame < 0 ||
        colon + 1 >= request.size()) {
        return Status::Error(
            "screenshot \"" + request +
            "\": expected FRAME:FILE.png (FRAME a frame number from 0) or SCENE+SECONDS:FILE.png");
    }
    at.path = request.substr(colon + 1);
    return at;
}

std::string ScreenshotSchedule::At::describe() const {
    if (frame >= 0) return "frame " + std::to_string(frame);
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%g", after);
    return std::string(seconds) + " s into scene \"" + scene + "\"";
}

void ScreenshotSchedule::SetEvery(int frames, std::string dir) {
    m_Every = frames > 0 ? frames : 0;
    m_Dir = std::move(dir);
}

// Shots must be added before this call: the two per-shot arrays are sized here and OnFrame indexes
// them by position in m_At. The callback holds this object's address, so the object must stay in
// place until Detach.
void ScreenshotSchedule::Attach(RenderSystem& renderer, World& world) {
    Detach();
    m_Renderer = &renderer;
    m_World = &world;
    m_Done.assign(m_At.size(), false);
    m_SceneSince.assign(m_At.size(), -1.0);
    if (m_Every > 0 && !m_Dir.empty()) {
        std::error_code ec;
        // The error code is dropped; a folder that could not be made shows up when the first save
        // into it fails.
        std::filesystem::create_directories(m_Dir, ec);
    }
    m_Callback = renderer.AddFrameDrawn([this](int frame) { OnFrame(frame); });
}

void ScreenshotSchedule::Detach() {
    // The pointer is compared with the current renderer before use, so one that has already been
    // destroyed is not called.
    if (m_Renderer && RenderSystem::Current() == m_Renderer) m_Renderer->RemoveFrameDrawn(m_Callback);
    m_Renderer = nullptr;
    m_World = nullptr;
}

// Before the first Attach m_Done is empty, so every shot counts as pending. Shots skipped because
// their scene was left count as done and are not listed.
std::vector<ScreenshotSchedule::At> ScreenshotSchedule::pending() const {
    std::vector<At> out;
    for (std::size_t i = 0; i < m_At.size(); ++i)
        if (i >= m_Done.size() || !m_Done[i]) out.push_back(m_At[i]);
    return out;
}

void ScreenshotSchedule::OnFrame(int frame) {
    if (failed()) return;
    auto shoot = [&](const std::string& path) {
        if (Status saved = m_Renderer->SaveScreenshot(path); !saved) {
            m_Error = "screenshot of frame " + std::to_string(frame) + ": " + saved.message();
            Log::Error(m_Error);
            if (m_World) m_World->Quit();
            return false;
        }
        ++m_Written;
        return true;
    };
    const std::string active = SceneManager::GetActiveScene().name();
    const double now = Time::unscaledTime();
    for (std::size_t i = 0; i < m_At.size(); ++i) {
        if (m_Done[i]) continue;
        bool due = m_At[i].frame == frame;
        if (m_At[i].frame < 0) {
            // Recorded once, so leaving the scene and coming back does not restart the clock. A
            // scene first seen at 10.0 with a delay of 1.5 is due on the first frame at or after
            // 11.5.
            if (m_SceneSince[i] < 0.0 && active == m_At[i].scene) m_SceneSince[i] = now;
            due = m_SceneSince[i] >= 0.0 && now - m_SceneSince[i] >= m_At[i].after;
        }
        if (due && m_At[i].frame < 0 && active != m_At[i].scene) {
            // A picture of whatever came next would be filed under the wrong scene.
            m_Done[i] = true;
            Log::Warning("screenshot at " + m_At[i].describe() + " (" + m_At[i].path +
                         ") not taken: the scene was left first");
            continue;
        }
        if (due) {
            // Marked before saving, so a shot is tried only once even when the save fails.
            m_Done[i] = true;
            if (!shoot(m_At[i].path)) return;
        }
    }
    // Frame 0 counts too: with an interval of 30 the shots fall on 0, 30, 60 and so on.
    if (m_Every > 0 && frame % m_Every == 0) {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
        shoot((std::filesystem::path(m_Dir) / name).string());
    }
}

}  // namespace platform
