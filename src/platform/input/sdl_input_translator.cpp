/*
 * Turns one SDL event into zero or more input events, which Feed passes on to the input queue.
 * Positions become frame pixels with y counted upwards, while SDL counts it downwards. The held
 * left button, the pinch anchor and the finger map live on between calls, so events must arrive in
 * the order they happened. A release or touch movement whose press was not seen yields nothing.
 */
#include "platform/input/sdl_input_translator.h"

#include "platform/input/input.h"
#include "platform/sdl/sdl_api.h"

namespace platform {
namespace {

using K = InputEvent::Kind;

// The range tests rely on SDL numbering letters, digits and F1 to F5 consecutively. SDLK_F3 gives
// 282 + 2 = 284, the code the key table lists for F3. Unmapped keys come back as None, which
// Translate drops.
KeyCode KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>('a' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(48 + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F5) return static_cast<KeyCode>(282 + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back key
            return KeyCode::Escape;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        default:
            return KeyCode::None;
    }
}

}  // namespace

// Each dimension is checked by itself, and a zero or negative one leaves the last good value.
// ToScreen falls back on these as divisors, so they must stay positive.
void SdlInputTranslator::SetFrameSize(int width, int height) {
    if (width > 0) m_Width = width;
    if (height > 0) m_Height = height;
}

// Scales by frame size over window size and flips y. With a 1920x1080 frame in a 960x540 window,
// (240, 135) becomes x = 240 * 1920 / 960 = 480 and y = (540 - 135) * 1080 / 540 = 810.
Vector2 SdlInputTranslator::ToScreen(int windowId, float x, float y) const {
    int ww = m_Width, wh = m_Height;
    // Without SDL or a window for this id, the size stays that of the frame, so the scale is 1 and
    // only y is flipped.
    if (const sdl::Api* sdl = sdl::Loaded())
        if (SDL_Window* w = sdl->GetWindowFromID(static_cast<Uint32>(windowId)))
            sdl->GetWindowSize(w, &ww, &wh);
    // A window reporting no area would cause a division by zero below.
    if (ww <= 0 || wh <= 0) ww = m_Width, wh = m_Height;
    return {x * static_cast<float>(m_Width) / static_cast<float>(ww),
            (static_cast<float>(wh) - y) * static_cast<float>(m_Height) / static_cast<float>(wh)};
}

// SDL gives touch positions as fractions of the window from its top-left corner, so no window size
// is needed: y = 0.25 in a 1080-pixel frame is 0.75 * 1080 = 810.
Vector2 SdlInputTranslator::FromNormalized(float x, float y) const {
    return {x * static_cast<float>(m_Width), (1.0f - y) * static_cast<float>(m_Height)};
}

std::vector<InputEvent> SdlInputTranslator::Translate(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    // The keyboard and the mouse exist only for a window, which loaded SDL2; events made without one
    // (tests, replays) read as no modifier held.
    const sdl::Api* sdl = sdl::Loaded();
    const auto modifiers = [sdl] { return sdl ? sdl->GetModState() : KMOD_NONE; };
    std::vector<InputEvent> out;
    // Reflects a point through the anchor: with the anchor at (500, 300), a mouse at (520, 310)
    // puts the second finger at (480, 290). The fingers are thus twice as far apart as the mouse
    // has moved.
    auto mirror = [this](Vector2 p) {
        return Vector2{2.0f * m_PinchAnchor.x - p.x, 2.0f * m_PinchAnchor.y - p.y};
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry touches
            const Vector2 p = ToScreen(static_cast<int>(e.button.windowID), static_cast<float>(e.button.x),
                                       static_cast<float>(e.button.y));
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down) {
                    m_MouseDown = true;
                    // Ctrl is sampled only at the press, so letting go of it during the drag does
                    // not end the pinch.
                    m_Pinching = (modifiers() & KMOD_CTRL) != 0;
                    m_PinchAnchor = p;
                    out.push_back(InputEvent::Pointer(K::PointerDown, 0, p));
                    // Both fingers start on the anchor, which is its own mirror image.
                    if (m_Pinching) out.push_back(InputEvent::Pointer(K::PointerDown, 1, p));
                } else if (m_MouseDown) {
                    m_MouseDown = false;
                    out.push_back(InputEvent::Pointer(K::PointerUp, 0, p));
                    if (m_Pinching) out.push_back(InputEvent::Pointer(K::PointerUp, 1, mirror(p)));
                    // Cleared only after the second finger's release has been sent.
                    m_Pinching = false;
                }
            } else {
                const int button = e.button.button == SDL_BUTTON_RIGHT    ? 1
                                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                          : -1;
                // Buttons other than right and middle map to -1 and are dropped here.
                if (button > 0) out.push_back({down ? K::MouseDown : K::MouseUp, button, p});
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const Vector2 p = ToScreen(static_cast<int>(e.motion.windowID), static_cast<float>(e.motion.x),
                                       static_cast<float>(e.motion.y));
            // With the left button up, motion is plain hovering; with it down, it moves finger 0.
            if (!m_MouseDown) {
                out.push_back({K::MouseMove, 0, p});
                break;
            }
            out.push_back(InputEvent::Pointer(K::PointerMove, 0, p));
            if (m_Pinching) out.push_back(InputEvent::Pointer(K::PointerMove, 1, mirror(p)));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // During a left drag finger 0 is already in use, so ctrl+wheel then counts as an
            // ordinary wheel turn.
            if ((modifiers() & KMOD_CTRL) && !m_MouseDown) {
                // A short two-finger pinch around the mouse: one notch up spreads the fingers.
                int mx = 0, my = 0;
                if (sdl) sdl->GetMouseState(&mx, &my);
                const Vector2 c = ToScreen(static_cast<int>(e.wheel.windowID), static_cast<float>(mx),
                                           static_cast<float>(my));
                // One notch up makes `to` 120, moving the fingers from 50 to 60 pixels either side
                // of the mouse; one notch down makes it 80.
                const float from = 100.0f, to = from + kWheelPinchStep * static_cast<float>(e.wheel.y);
                // The whole gesture goes out in one batch, with both releases included, so no
                // finger stays down after a notch.
                out.push_back(InputEvent::Pointer(K::PointerDown, 0, {c.x - from / 2, c.y}));
                out.push_back(InputEvent::Pointer(K::PointerDown, 1, {c.x + from / 2, c.y}));
                out.push_back(InputEvent::Pointer(K::PointerMove, 0, {c.x - to / 2, c.y}));
                out.push_back(InputEvent::Pointer(K::PointerMove, 1, {c.x + to / 2, c.y}));
                out.push_back(InputEvent::Pointer(K::PointerUp, 0, {c.x - to / 2, c.y}));
                out.push_back(InputEvent::Pointer(K::PointerUp, 1, {c.x + to / 2, c.y}));
                break;
            }
            // The position field carries the scroll amounts here, not a point on the screen.
            out.push_back({K::Wheel, 0, {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)}});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vector2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            auto it = m_Fingers.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                // A new finger takes the next number: 10 for the first, 11 for the second. A
                // repeated press of a known finger keeps its number.
                if (it == m_Fingers.end()) it = m_Fingers.emplace(e.tfinger.fingerId, m_NextFinger++).first;
                out.push_back(InputEvent::Pointer(K::PointerDown, it->second, p));
            } else if (it != m_Fingers.end()) {
                out.push_back(InputEvent::Pointer(e.type == SDL_FINGERUP ? K::PointerUp : K::PointerMove,
                                                  it->second, p));
                // Erased only after the event is built, because erasing invalidates `it`.
                if (e.type == SDL_FINGERUP) m_Fingers.erase(it);
            }
            // Numbering restarts only once no finger is down, so a held finger's number is not
            // given out twice. If 10 lifts while 11 stays, the next finger is 12.
            if (m_Fingers.empty()) m_NextFinger = 10;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so holding a key does not produce a stream of presses.
            if (e.key.repeat) break;
            const KeyCode key = KeyOf(e.key.keysym.sym);
            if (key != KeyCode::None) out.push_back(InputEvent::Key(e.type == SDL_KEYDOWN, key));
            break;
        }
        default:
            break;
    }
    return out;
}

void SdlInputTranslator::Feed(const void* sdlEvent) {
    const auto events = Translate(sdlEvent);
    if (!events.empty()) Input::Enqueue(events);
}

}  // namespace platform
