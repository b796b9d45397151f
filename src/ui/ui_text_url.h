#pragma once
// A clickable link inside a paragraph: the link name is kept in the paragraph (drawn transparent) and a link
// label is laid over it at the end of the frame; a click on the label opens the address.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/rect.h"
#include "platform/ui/event_handlers.h"

namespace platform {
class Text;
}

class UITextUrl : public platform::Behaviour, public platform::IPointerClickHandler {
public:
    platform::Ref<platform::Text> txtContent;
    platform::Ref<platform::Text> txtUrlName;
    std::string m_url;

    ~UITextUrl() override;
    UITextUrl& operator=(const UITextUrl& o);

    void SetTextAndUrl(const std::string& str, const std::string& url, const std::string& urlName);
    void OnPointerClick(const platform::PointerEventData& eventData) override;
    // Opens a link when clicked; the default writes "open URL <url>" to the log (the host has no browser).
    using UrlOpener = std::function<void(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);

    // The rectangle of characters [start, start + length) of a laid-out paragraph (empty when the layout
    // has fewer characters), as the link label is placed.
    static platform::Rect LinkRect(platform::Text& paragraph, int start, int length);

private:
    void PlaceLabel(const std::string& urlName);
    std::uint64_t m_Hook = 0;
};
