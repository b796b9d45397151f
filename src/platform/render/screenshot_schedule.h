#pragma once
// Screenshots a run takes: at given frames ("FRAME:FILE.png", repeatable), a time after a scene first became
// the active one ("SCENE+SECONDS:FILE.png": frame numbers differ between runs under the real clock, scenes do
// not; skipped with a warning when the scene is no longer active then) and every N frames into a folder
// ("frame-000120.png"). A screenshot that cannot be written fails the
// run: the error is kept, logged, and the world is asked to quit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace platform {

class RenderSystem;
class World;

class ScreenshotSchedule {
public:
    struct At {
        int frame = 0;  // -1 when the shot follows a scene
        std::string path;
        std::string scene;   // first time it is the active scene ...
        double after = 0.0;  // ... plus this much game time
        std::string describe() const;
    };
    // "120:shots/login.png" -> {120, "shots/login.png"}; "Login+1.5:login.png" -> {-1, "login.png", "Login",
    // 1.5}; an error for anything else.
    static Result<At> ParseRequest(const std::string& request);

    void Add(At at) { m_At.push_back(std::move(at)); }
    void SetEvery(int frames, std::string dir);

    void Attach(RenderSystem& renderer, World& world);
    void Detach();
    ~ScreenshotSchedule() { Detach(); }

    int written() const { return m_Written; }
    bool failed() const { return !m_Error.empty(); }
    const std::string& error() const { return m_Error; }
    // Frames asked for that the run ended before.
    std::vector<At> pending() const;

private:
    void OnFrame(int frame);

    std::vector<At> m_At;
    std::vector<bool> m_Done;
    std::vector<double> m_SceneSince;  // game time the shot's scene was first seen active, or < 0
    int m_Every = 0;
    std::string m_Dir;
    RenderSystem* m_Renderer = nullptr;
    World* m_World = nullptr;
    std::uint64_t m_Callback = 0;
    int m_Written = 0;
    std::string m_Error;
};

}  // namespace platform
