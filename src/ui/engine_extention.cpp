/*
 * Gives images, sprite renderers and texts operations that finish later: sprites come from the
 * resource system through callbacks, and text is corrected after a delay. The callbacks hold a Ref
 * to the component and check it first, since the component may be gone by then. SetSprite also
 * writes the requested path to the component's ResourceReference before loading, and an answer is
 * applied only while that path is still the current one. Script access goes through the
 * registration at the end.
 */
#include "ui/engine_extention.h"

#include <utf8proc.h>

#include <algorithm>
#include <functional>

#include "content/resource_reference.h"
#include "content/resource_system.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"
#include "platform/text/text_generator.h"
#include "platform/text/text_layout.h"
#include "platform/tween/tween_manager.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

// A host callable taking the object at argument `index` (null when absent).
template <class T>
platform::Callable Answer(std::size_t index, std::function<void(T*)> done) {
    return platform::Callable::FromFunction(
        [index, done = std::move(done)](std::span<const platform::Value> args) {
            T* obj = nullptr;
            // A missing argument and a nil one both reach done as null, so callbacks have one case
            // to check.
            if (args.size() > index && !args[index].IsNil()) obj = platform::FromValue<T*>(args[index]);
            done(obj);
            return platform::Value();
        });
}

// Asks the resource system for "file" or "atlas:name" and hands the answer to `done`.
void LoadSpriteFor(const std::string& path, std::function<void(platform::Sprite*)> done) {
    ResourceSystem* rs = ResourceSystem::instance();
    // The answer comes at once here, before the caller's own call returns.
    if (!rs) return done(nullptr);
    // The first colon splits the path: "ui:icon" asks atlas "ui" for "icon", while "icon" is
    // loaded as a file. The sprite is argument 1 of the file answer but argument 2 of the atlas
    // answer, hence the different indexes.
    const auto colon = path.find(':');
    if (colon == std::string::npos)
        rs->LoadSprite(path, LuaHandleLoadSprite(Answer<platform::Sprite>(1, std::move(done))));
    else
        rs->LoadAtlasSprite(path.substr(0, colon), path.substr(colon + 1),
                            LuaHandleLoadAtlasSprite(Answer<platform::Sprite>(2, std::move(done))));
}

// Owns the sprite made for a web picture, for as long as the image's object lives (the next picture replaces
// it).
class WebSpriteHolder : public platform::Component {
public:
    WebSpriteHolder() = default;
    // A copy of the object fetches its own picture.
    WebSpriteHolder& operator=(const WebSpriteHolder&) { return *this; }
    std::unique_ptr<platform::Sprite> sprite;
};

}  // namespace

void EngineExtention::SetReferenceName(platform::Component* obj, const std::string& key) {
    if (ResourceReference* r = ResourceReference::Get(obj)) r->key = key;
}

// A component without a reference gives the empty string, which never equals the non-empty path of
// a running load, so such an answer is dropped.
std::string EngineExtention::GetReferenceName(platform::Component* obj) {
    ResourceReference* r = ResourceReference::Get(obj);
    return r ? r->key : std::string();
}

void EngineExtention::SetSprite(platform::Image* image, const std::string& path, bool withNativePivot) {
    if (!image) return;
    // Must come before the load, because the answer is compared with this key and may arrive at
    // once. It also runs for an empty path, so that a load still under way cannot bring back a
    // sprite that was just cleared.
    SetReferenceName(image, path);
    if (path.empty()) {
        image->SetSprite(nullptr);
        image->SetEnabled(false);
        return;
    }
    const platform::Ref<platform::Image> ref(image);
    LoadSpriteFor(path, [ref, path, withNativePivot](platform::Sprite* s) {
        platform::Image* img = ref.Get();
        // A later request for the same image wins.
        if (!img || GetReferenceName(img) != path) return;
        img->SetSprite(s);
        // A failed load hides the image, and a later successful one shows it again.
        img->SetEnabled(s != nullptr);
        if (withNativePivot) SetNativePivot(img);
    });
}

// Works like the image overload, but the renderer's enabled state is left alone: an empty path or
// a failed load only removes the sprite.
void EngineExtention::SetSprite(platform::SpriteRenderer* renderer, const std::string& path) {
    if (!renderer) return;
    SetReferenceName(renderer, path);
    if (path.empty()) {
        renderer->SetSprite(nullptr);
        return;
    }
    const platform::Ref<platform::SpriteRenderer> ref(renderer);
    LoadSpriteFor(path, [ref, path](platform::Sprite* s) {
        platform::SpriteRenderer* r = ref.Get();
        if (!r || GetReferenceName(r) != path) return;
        r->SetSprite(s);
    });
}

void EngineExtention::SetWebSprite(platform::Image* image, const std::string& path) {
    if (!image) return;
    if (path.empty()) {
        image->SetSprite(nullptr);
        image->SetEnabled(false);
        return;
    }
    // The image is enabled before the picture arrives and keeps its present sprite until then; if
    // no texture comes, that stays so.
    image->SetEnabled(true);
    ResourceSystem* rs = ResourceSystem::instance();
    if (!rs) return;
    const platform::Ref<platform::Image> ref(image);
    rs->LoadWebSprite(
        path, LuaHandleLoadWebSprite(Answer<platform::Texture2D>(1, [ref](platform::Texture2D* tex) {
            platform::Image* img = ref.Get();
            if (!img || !tex) return;
            const platform::RectTransform* rt = img->rectTransform();
            const platform::Rect r = rt ? rt->rect() : platform::Rect();
            // The sprite covers at most the image's own size, so a larger picture is cropped, not
            // scaled: a 256x256 texture on a 100x50 image gives a 100x50 region starting at (0,
            // 0).
            const float w = std::min(r.width, static_cast<float>(tex->width()));
            const float h = std::min(r.height, static_cast<float>(tex->height()));
            // The sprite lives as long as the texture's owner keeps it; images refer to it weakly.
            static std::vector<std::unique_ptr<platform::Sprite>> made;
            made.push_back(platform::Sprite::Create(tex->name(), platform::Rect(0, 0, w, h), {0.5f, 0.5f}));
            made.back()->SetTexture(tex);
            img->SetSprite(made.back().get());
        })));
}

// Turns the sprite's pivot into the 0 to 1 pivot of the RectTransform by dividing it by the
// sprite's size. With pixelsPerUnit 1, a 64x64 sprite with pivot (32, 16) gives (0.5, 0.25).
void EngineExtention::SetNativePivot(platform::Image* image) {
    if (!image || !image->sprite()) return;
    platform::RectTransform* rt = image->rectTransform();
    if (!rt) return;
    image->SetUseSpriteMesh(true);
    const platform::Sprite* s = image->sprite();
    const float ppu = image->pixelsPerUnit();
    const platform::Vector2 size(s->rect().width * ppu, s->rect().height * ppu);
    // A zero size would divide by zero, so the pivot is left as it was.
    if (size.x == 0 || size.y == 0) return;
    rt->SetPivot({s->pivot().x / size.x, s->pivot().y / size.y});
}

// Like SetNativePivot, but the pivot comes from the caller and is divided by sizeDelta, so no
// sprite is needed. With pixelsPerUnit 1 and sizeDelta (100, 50), a pixelPivot of (50, 0) gives
// (0.5, 0).
void EngineExtention::SetPivot(platform::Image* image, const platform::Vector2& pixelPivot) {
    if (!image) return;
    platform::RectTransform* rt = image->rectTransform();
    if (!rt) return;
    image->SetUseSpriteMesh(true);
    const float ppu = image->pixelsPerUnit();
    const platform::Vector2 d = rt->sizeDelta();
    if (d.x * ppu == 0 || d.y * ppu == 0) return;
    rt->SetPivot({pixelPivot.x / (d.x * ppu), pixelPivot.y / (d.y * ppu)});
}

bool EngineExtention::IsBreakPunctuation(std::uint32_t c) {
    // These opening marks may begin a line, so they are let through before the category test.
    if (c == 0x300A /*《*/ || c == 0x201C /*“*/ || c == '(') return false;
    const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    // The utf8proc punctuation categories are consecutive, from PC (connector) to PO (other), so
    // one range covers them: a comma passes, a letter does not.
    return cat >= UTF8PROC_CATEGORY_PC && cat <= UTF8PROC_CATEGORY_PO;
}

void EngineExtention::SetText(platform::Text* text, const std::string& str) {
    if (!text) return;
    // Hidden through alpha until SetEnumeratorText has moved the line breaks, so the uncorrected
    // wrapping is not seen. That call sets alpha to 1, whatever it was before.
    text->SetAlpha(0.0f);
    text->SetText(str);
    const platform::Ref<platform::Text> ref(text);
    platform::TweenManager::Instance().DelayedCall(
        0.5f,
        [ref, str] {
            if (platform::Text* t = ref.Get()) SetEnumeratorText(t, str);
        },
        true);
}

// Keeps punctuation from starting a line by breaking earlier, so that the character before it
// moves down too. It reads the text the component holds now and ignores the string argument, so
// after two quick SetText calls both delayed runs work on the newer text.
void EngineExtention::SetEnumeratorText(platform::Text* text, const std::string&) {
    if (!text) return;
    using platform::TextGenerator;
    std::vector<std::uint32_t> cps = TextGenerator::Decode(text->text());
    // The line starts of the last layout, taken once.
    std::vector<int> starts;
    for (const auto& l : platform::TextLayout::Cached(*text).lines()) starts.push_back(l.startCharIdx);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        int s = starts[k];
        // Index 0 has no character before it to take along, and a start at or past the end has no
        // character to test.
        if (s <= 0 || s >= static_cast<int>(cps.size()) || !IsBreakPunctuation(cps[s])) continue;
        // Walks back over a run of punctuation to the character it follows. For "ab,c" with a line
        // starting at the comma (index 2), i stops at 1 and the result is "a\nb,c".
        int i = s - 1;
        while (i > 0 && IsBreakPunctuation(cps[i])) --i;
        cps.insert(cps.begin() + i, '\n');
        text->SetText(TextGenerator::Encode(cps));
        // The inserted break shifts the later starts by one.
        for (std::size_t j = k + 1; j < starts.size(); ++j) ++starts[j];
    }
    text->SetText(TextGenerator::Encode(cps));
    text->SetAlpha(1.0f);
}

void RegisterEngineExtentionTypes() {
    using namespace platform;
    // Both SetSprite overloads share one script name, so Overload picks each by its signature;
    // withNativePivot defaults to false.
    Register<EngineExtention>("EngineExtention")
        .Static()
        .Doc("Extension operations on images, sprite renderers and texts.")
        .StaticMethod("SetReferenceName", &EngineExtention::SetReferenceName, {"obj", "key"})
        .StaticMethod("GetReferenceName", &EngineExtention::GetReferenceName, {"obj"})
        .StaticMethod("SetSprite",
                      Overload<void(Image*, const std::string&, bool)>(&EngineExtention::SetSprite),
                      {"image", "path", {"withNativePivot", false}})
        .StaticMethod("SetSprite",
                      Overload<void(SpriteRenderer*, const std::string&)>(&EngineExtention::SetSprite),
                      {"self", "path"})
        .StaticMethod("SetWebSprite", &EngineExtention::SetWebSprite, {"image", "path"})
        .StaticMethod("SetNativePivot", &EngineExtention::SetNativePivot, {"image"})
        .StaticMethod("SetPivot", &EngineExtention::SetPivot, {"image", "pixelPivot"})
        .StaticMethod("SetText", &EngineExtention::SetText, {"text", "str"})
        .StaticMethod("SetEnumeratorText", &EngineExtention::SetEnumeratorText, {"text", "str"});
}
