/*
 * Fades the splash canvas in and out and then loads scene "Update", all as one tween sequence.
 * Before that, it turns grey mode on if the marker file exists.
 */
#include "client/splash.h"

#include <filesystem>

#include "platform/core/scene_manager.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "platform/tween/tween_manager.h"
#include "platform/ui/ui_tweens.h"
#include "shell/app_config.h"

void Splash::Start() {
    const auto settings = platform::Settings::Current();
    std::error_code ec;
    // With the error_code overload a failed check does not throw and counts as no marker.
    if (settings->HasPersistentDataDir() &&
        std::filesystem::exists(settings->PersistentDataDir() / kGreyModeMarker, ec))
        AppConfig::G_GREY_MODE = true;

    auto& tweens = platform::TweenManager::Instance();
    m_Sequence = tweens.CreateSequence();
    if (platform::CanvasGroup* group = canvas.Get()) {
        group->SetAlpha(0.0f);
        // 2 seconds in, 1.5 held and 0.5 out make 4, the same length as the branch without a
        // canvas.
        m_Sequence.Append(platform::UITweens::DOFade(*group, 1.0f, 2.0f))
            .AppendInterval(1.5f)
            .Append(platform::UITweens::DOFade(*group, 0.0f, 0.5f));
    } else {
        m_Sequence.AppendInterval(4.0f);  // nothing to fade: the splash still lasts its 4 seconds
    }
    m_Sequence.AppendCallback([] { platform::SceneManager::LoadScene("Update"); });
}

void RegisterSplashTypes() {
    platform::Register<Splash>("Splash").Base<platform::Behaviour>().Field("canvas", &Splash::canvas);
}
