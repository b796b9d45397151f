#pragma once
// Frame-rate overlay: counts the frames of each second while `display` is on and keeps the label it shows.
// OnGUI runs after each frame's late update, keeps its label in `label` (with the drawing depth in
// `guiDepth`) and draws it through the platform's immediate-mode label when a renderer is on.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"

class FPSShow : public platform::Behaviour {
public:
    struct LabelStyle {
        int fontSize = 0;
        platform::Color normalTextColor;
    };

    platform::Color color{1.0f, 0.0f, 0.0f, 1.0f};
    platform::Rect rect{40.0f, 40.0f, 160.0f, 50.0f};
    LabelStyle style;
    bool display = false;

    int FPS() const { return m_FPS; }
    // "FPS:" and the last second's count, drawn while display is on; empty otherwise.
    std::string label;
    int guiDepth = 0;

    void OnGUI();

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    float lastTime = 0.0f;
    int m_FPS = 0;
    int count = 0;
};
