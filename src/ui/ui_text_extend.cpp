/*
 * Supplies the text layout with a separate anchor for one-line texts. The registration installs
 * one process-wide callback that looks up this component on the text being laid out, so the layout
 * asks for the anchor and nothing is pushed to the text.
 */
#include "ui/ui_text_extend.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/text/text_layout.h"

UITextExtend& UITextExtend::operator=(const UITextExtend& o) {
    Behaviour::operator=(o);
    m_SingleLineAlignment = o.m_SingleLineAlignment;
    return *this;
}

void UITextExtend::Awake() {
    m_TextRef = platform::Ref<platform::Text>(GetComponent<platform::Text>());
    if (!m_TextRef.Get())
        platform::Log::Warning("UITextExtend not found UI.Text Component, object=" + name());
}

void RegisterUiTextExtendTypes() {
    using namespace platform;
    TextLayout::SetSingleLineAnchor([](Text& text) -> std::optional<TextAnchor> {
        // Returning nullopt means no override, so a text without this component, or with it
        // disabled, keeps its own alignment.
        auto* e = text.GetComponent<UITextExtend>();
        if (!e || !e->isActiveAndEnabled()) return std::nullopt;
        return e->m_SingleLineAlignment;
    });
    Register<UITextExtend>("UITextExtend")
        .Base<Behaviour>()
        .Doc("Aligns a one-line text with its own anchor.")
        .Field("m_SingleLineAlignment", &UITextExtend::m_SingleLineAlignment)
        .Serialized()
        .Property("m_Text", &UITextExtend::m_Text);
}
