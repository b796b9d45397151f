/*
 * Shows a link inside a paragraph by means of a second text laid over it. SetTextAndUrl writes the
 * paragraph at once and leaves a one-shot hook for the end of the frame; the hook calls
 * PlaceLabel, which measures the name with LinkRect and moves the label there. Clicks go through a
 * single opener shared by all instances.
 */
#include "ui/ui_text_url.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "platform/text/text_generator.h"
#include "platform/text/text_layout.h"
#include "platform/ui/pointer_event_data.h"
#include "platform/ui/text.h"

namespace {
// The function-local static is built on first use, so an opener can be installed before this
// file's other statics exist.
UITextUrl::UrlOpener& Opener() {
    static UITextUrl::UrlOpener opener = [](const std::string& url) {
        platform::Log::Info("open URL " + url);
    };
    return opener;
}
}  // namespace

UITextUrl::~UITextUrl() {
    // The world may already be gone when the component dies, so it is asked for without insisting
    // on one.
    if (m_Hook)
        if (platform::World* w = platform::World::CurrentOrNull()) w->RemoveFrameHook(m_Hook);
}

UITextUrl& UITextUrl::operator=(const UITextUrl& o) {
    Behaviour::operator=(o);
    txtContent = o.txtContent;
    txtUrlName = o.txtUrlName;
    m_url = o.m_url;
    return *this;
}

void UITextUrl::SetUrlOpener(UrlOpener opener) {
    // An empty function brings back the logging default, so Opener never holds something that
    // cannot be called.
    Opener() =
        opener ? std::move(opener) : [](const std::string& url) { platform::Log::Info("open URL " + url); };
}

void UITextUrl::SetTextAndUrl(const std::string& str, const std::string& url, const std::string& urlName) {
    platform::Text* content = txtContent.Get();
    if (!content) return;
    platform::Text* label = txtUrlName.Get();
    // A link needs both an address and a name. Without either, the paragraph is shown plain, the
    // label is hidden and the cleared m_url makes clicks do nothing.
    if (url.empty() || urlName.empty()) {
        m_url.clear();
        content->SetText(str);
        if (label) label->sceneObject().SetActive(false);
        return;
    }
    if (label) label->sceneObject().SetActive(true);
    m_url = url;
    // The name stays in the paragraph, transparent (seven digits: alpha 0), and the label shows it on top.
    const std::string wrapped = "<color=#0000000>" + urlName + "</color>";
    std::string out;
    // Every occurrence of the name is wrapped, and the search goes on behind it. The name is not
    // empty here; an empty one would match at the same position forever.
    for (std::size_t pos = 0;;) {
        const std::size_t hit = str.find(urlName, pos);
        if (hit == std::string::npos) {
            out += str.substr(pos);
            break;
        }
        out += str.substr(pos, hit - pos) + wrapped;
        pos = hit + urlName.size();
    }
    content->SetText(out);
    // A second call in the same frame drops the pending hook, so only the latest name is placed.
    if (m_Hook) platform::World::Current().RemoveFrameHook(m_Hook);
    // The hook holds a Ref rather than this, so a component destroyed before the frame ends is
    // noticed.
    const platform::Ref<UITextUrl> self(this);
    m_Hook = platform::World::Current().AddFrameHook(platform::FramePhase::EndOfFrame, [self, urlName] {
        UITextUrl* u = self.Get();
        if (!u) return;
        // Removing the hook from within itself makes it run once; the zero tells the destructor
        // and the next call that none is pending.
        platform::World::Current().RemoveFrameHook(u->m_Hook);
        u->m_Hook = 0;
        u->PlaceLabel(urlName);
    });
}

platform::Rect UITextUrl::LinkRect(platform::Text& paragraph, int start, int length) {
    platform::TextGenerator gen;
    gen.Populate(paragraph.text(), platform::TextLayout::GetGenerationSettings(paragraph));
    const auto& chars = gen.characters();
    // The generator must have produced every requested character, or the loop would read past its
    // end.
    if (static_cast<int>(chars.size()) < start + length || length <= 0) return {};
    float left = 1e30f, right = -1e30f, top = -1e30f, bottom = 1e30f;
    const float size = static_cast<float>(paragraph.fontSize());
    for (int i = start; i < start + length; ++i) {
        const auto& c = chars[i];
        left = std::min(left, c.cursorPos.x);
        right = std::max(right, c.cursorPos.x + c.charWidth);
        // Y grows upwards and cursorPos.y is taken as the top of a character, its bottom one font
        // size lower. At size 20, a name from x 10 to 50 with y 0 gives x 10, y 0, width 40,
        // height 20. A name wrapped over two lines gets one box around both.
        top = std::max(top, c.cursorPos.y);
        bottom = std::min(bottom, c.cursorPos.y - size);
    }
    return platform::Rect(left, bottom + size, right - left, top - bottom);
}

void UITextUrl::PlaceLabel(const std::string& urlName) {
    platform::Text* content = txtContent.Get();
    platform::Text* label = txtUrlName.Get();
    if (!content) return;
    if (label) label->SetText(urlName);
    const std::string& text = content->text();
    const std::size_t hit = text.find(urlName);
    if (hit == std::string::npos) {
        platform::Log::Error("UITextUrl: the link \"" + urlName + "\" is not in the text of " +
                             content->name());
        return;
    }
    // The byte offset is turned into a character count that includes markup. For "see here" with
    // the name "here", start is 4 plus the 16 characters of the opening tag, so 20, and length is
    // 4. Only the first occurrence gets the label.
    const int start = static_cast<int>(platform::TextGenerator::Decode(text.substr(0, hit)).size());
    const int length = static_cast<int>(platform::TextGenerator::Decode(urlName).size());
    const platform::Rect r = LinkRect(*content, start, length);
    if (!label) return;
    if (platform::RectTransform* rt = label->rectTransform()) {
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
    }
}

void UITextUrl::OnPointerClick(const platform::PointerEventData& eventData) {
    platform::SceneObject* hit = eventData.pointerCurrentRaycast.gameObject.Get();
    // Only a hit on the object named "txtUrl" counts, so renaming the label object in the scene
    // would disable the link.
    if (!hit || hit->name() != "txtUrl" || m_url.empty()) return;
    Opener()(m_url);
}

void RegisterUiTextUrlTypes() {
    using namespace platform;
    Register<UITextUrl>("UITextUrl")
        .Base<Behaviour>()
        .Doc("A clickable link inside a paragraph.")
        .Field("m_url", &UITextUrl::m_url)
        .Serialized()
        .Method("SetTextAndUrl", &UITextUrl::SetTextAndUrl, {"str", "url", "urlName"})
        .Method("OnPointerClick", &UITextUrl::OnPointerClick, {"eventData"});
}
