/*
 * Counts Update() calls against the real-time clock, publishes the count once more than a second
 * has passed, and refreshes the label after each late update.
 */
#include "shell/fps_show.h"

#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"
#include "platform/text/immediate_gui.h"

void FPSShow::Awake() {
    style.fontSize = 20;
    // Copied once: a later change of `color` does not reach the label by itself.
    style.normalTextColor = color;
}

void FPSShow::Update() {
    if (!display) return;
    const float now = static_cast<float>(platform::Time::realtimeSinceStartup());
    // The frame on which the second elapses is not counted.
    if (now - lastTime > 1.0f) {
        // The next interval starts at this frame, so any overshoot past one second is not carried
        // over.
        lastTime = now;
        m_FPS = count;
        count = 0;
    } else {
        ++count;
    }
}

void FPSShow::LateUpdate() {
    OnGUI();
}

void FPSShow::OnGUI() {
    if (!display) {
        label.clear();
        return;
    }
    guiDepth = 50000;
    label = "FPS:" + std::to_string(m_FPS);
    platform::ImmediateGui::Label(rect, label, style.fontSize, style.normalTextColor);
}

void RegisterFpsShowTypes() {
    platform::Register<FPSShow>("FPSShow")
        .Base<platform::Behaviour>()
        .Field("color", &FPSShow::color)
        .Field("rect", &FPSShow::rect)
        .Field("display", &FPSShow::display)
        .Property("FPS", &FPSShow::FPS);
}
