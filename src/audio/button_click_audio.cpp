/*
 * Connects a button's click to an effect sound: Start finds the button on the same object and adds
 * a listener, which calls PlayClickAudio on each click.
 */
#include "audio/button_click_audio.h"

#include "audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/button.h"

// Copies the settings only. No click listener is added here, since that happens in Start.
ButtonClickAudio& ButtonClickAudio::operator=(const ButtonClickAudio& o) {
    platform::Behaviour::operator=(o);
    clickAudioName = o.clickAudioName;
    clickNotAudioName = o.clickNotAudioName;
    m_ClickFlag = o.m_ClickFlag;
    return *this;
}

void ButtonClickAudio::Start() {
    auto* button = GetComponent<platform::Button>();
    if (!button) {
        platform::Log::Error("没有Button组件：" + name());
        return;
    }
    // The listener holds a Ref instead of a bare this and tests it on each click, so a click after
    // the component is gone does nothing.
    platform::Ref<ButtonClickAudio> self(this);
    button->onClick().AddListener([self] {
        if (ButtonClickAudio* b = self.Get()) b->PlayClickAudio();
    });
}

// The flag is read at the time of the click, so SetClickFlag takes effect from the next click
// without a new listener.
void ButtonClickAudio::PlayClickAudio() {
    AudioSystem::instance()->PlayEffect(m_ClickFlag ? clickAudioName : clickNotAudioName);
}

void RegisterButtonClickAudioTypes() {
    platform::Register<ButtonClickAudio>("ButtonClickAudio")
        .Base<platform::Behaviour>()
        .Doc("Plays a click sound on the effect track when the button on its object is clicked.")
        .Field("clickAudioName", &ButtonClickAudio::clickAudioName)
        .Serialized()
        .Field("clickNotAudioName", &ButtonClickAudio::clickNotAudioName)
        .Serialized()
        .Property("clickFlag", &ButtonClickAudio::clickFlag, &ButtonClickAudio::SetClickFlag)
        .Serialized()
        .Method("PlayClickAudio", &ButtonClickAudio::PlayClickAudio);
}
