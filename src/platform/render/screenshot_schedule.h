#pragma once
// Screenshots a run takes: at given frames ("FRAME:FILE.png", repeatable) and every N frames into a folder
// ("frame-000120.png"). A screenshot that cannot be written fails the run: the error is kept, logged, and
// the world is asked to quit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class RenderSystem;
class World;

class ScreenshotSchedule {
public:
    struct At {
        int frame = 0;
        std::string path;
    };
    // "120:shots/login.png" -> {120, "shots/login.png"}; nullopt and *error for anything else.
    static std::optional<At> ParseSpec(const std::string& spec, std::string* error);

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
    int m_Every = 0;
    std::string m_Dir;
    RenderSystem* m_Renderer = nullptr;
    World* m_World = nullptr;
    std::uint64_t m_Callback = 0;
    int m_Written = 0;
    std::string m_Error;
};

}  // namespace platform
