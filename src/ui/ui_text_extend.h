#pragma once
// Aligns a text that fits on one line with its own anchor (default middle centre); texts of several lines
// keep the text component's alignment.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/text.h"

class UITextExtend : public platform::Behaviour {
public:
    platform::TextAnchor m_SingleLineAlignment = platform::TextAnchor::MiddleCenter;

    UITextExtend& operator=(const UITextExtend& o);
    platform::Text* m_Text() const { return m_TextRef.Get(); }

protected:
    void Awake() override;

private:
    platform::Ref<platform::Text> m_TextRef;
};
