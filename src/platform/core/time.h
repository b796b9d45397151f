#pragma once
// Frame time of the current world. Inside FixedUpdate, deltaTime is fixedDeltaTime.
namespace platform {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    // Wall time since the world was made under the real clock; the virtual clock's own time under it.
    static double realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);  // clamped to >= 0
    static float fixedDeltaTime();          // 0.02 unless changed
    static void SetFixedDeltaTime(float seconds);
    // A frame longer than this (scaled) is cut to it, so a stall does not run a burst of fixed steps.
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static int frameCount();  // 1 in the first frame
    static bool inFixedTimeStep();
    // Frames per second the real clock paces to; -1 (the default) runs unpaced.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace platform
