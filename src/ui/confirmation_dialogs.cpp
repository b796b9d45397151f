#include "ui/confirmation_dialogs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"

namespace {

struct Pending {
    platform::Ref<platform::Button> button;
    std::string message;
    int shownFrame = 0;
    double dueTime = 0.0;  // unscaled game time before which it is not answered
};

// Automatic answers to the same dialog (button and text) shown again and again: a retry that keeps failing
// would otherwise hammer the CDN every frame. The wait doubles from 1 s up to 60 s between answers; a
// dialog not answered for five minutes starts over.
struct Repeats {
    int answered = 0;
    double lastAnswer = 0.0;
};
constexpr double kFirstWait = 1.0;
constexpr double kLongestWait = 60.0;
constexpr double kForgetAfter = 300.0;

// An object of the world the hook was installed in: a handle to it resolves in that world only, so a later
// world (even at the same address) is recognised as new.
class WorldToken : public platform::Object {};

struct State {
    bool autoConfirm = false;
    std::vector<Pending> pending;
    std::map<std::pair<int, std::string>, Repeats> repeats;
    std::unique_ptr<WorldToken> token;
    platform::Ref<platform::Object> tokenRef;
    platform::World::HookId hook = 0;

    bool InCurrentWorld() const { return tokenRef.Get() != nullptr; }
};

State& S() {
    static State state;
    return state;
}

std::string PathOf(const platform::Transform& t) {
    std::string path = t.sceneObject().name();
    for (const platform::Transform* p = t.parent(); p; p = p->parent())
        path = p->sceneObject().name() + "/" + path;
    return path;
}

bool IsOpen(const Pending& p) {
    const platform::Button* button = p.button.Get();
    return button && !button->IsDestroyed() && button->sceneObject().activeInHierarchy();
}

// The wait before answering a dialog that was already answered `answered` times in a row.
double WaitAfter(int answered) {
    if (answered <= 0) return 0.0;
    double wait = kFirstWait;
    for (int i = 1; i < answered && wait < kLongestWait; ++i) wait *= 2.0;
    return std::min(wait, kLongestWait);
}

void Answer() {
    State& s = S();
    const int frame = platform::Time::frameCount();
    const double now = static_cast<double>(platform::Time::unscaledTime());
    std::vector<Pending> due;
    std::erase_if(s.pending, [&](const Pending& p) {
        if (!IsOpen(p)) return true;  // closed before its answer: nothing to do
        if (p.shownFrame >= frame || p.dueTime > now) return false;
        due.push_back(p);
        return true;
    });
    for (const Pending& p : due) {
        platform::Button* button = p.button.Get();
        if (!IsOpen(p)) continue;
        Repeats& r = s.repeats[{button->GetInstanceID(), p.message}];
        ++r.answered;
        r.lastAnswer = now;
        platform::Log::Info("auto-confirm: " + PathOf(button->transform()));
        button->Click();
    }
}

// Marks the current world as the one the state belongs to; pending dialogs of an earlier world are dropped.
void Adopt() {
    State& s = S();
    if (s.InCurrentWorld() || !platform::World::CurrentOrNull()) return;
    s.pending.clear();
    s.repeats.clear();
    s.hook = 0;
    s.token = std::make_unique<WorldToken>();
    s.tokenRef = platform::Ref<platform::Object>(s.token.get());
}

void EnsureHook() {
    State& s = S();
    platform::World* world = platform::World::CurrentOrNull();
    if (!world) return;
    Adopt();
    if (s.hook == 0) s.hook = world->AddFrameHook(platform::FramePhase::Input, &Answer);
}

}  // namespace

void ConfirmationDialogs::Shown(platform::Button* confirm, std::string_view message) {
    if (!confirm) return;
    State& s = S();
    Adopt();
    // Entries go with their dialog: closed ones, and an earlier showing of this one, are dropped here, so
    // the list holds the open dialogs only, also when nobody answers them automatically.
    std::erase_if(s.pending, [&](const Pending& p) { return !IsOpen(p) || p.button.Get() == confirm; });
    const double now = static_cast<double>(platform::Time::unscaledTime());
    std::erase_if(s.repeats, [&](const auto& entry) { return now - entry.second.lastAnswer > kForgetAfter; });
    double due = now;
    if (auto it = s.repeats.find({confirm->GetInstanceID(), std::string(message)}); it != s.repeats.end()) {
        due = it->second.lastAnswer + WaitAfter(it->second.answered);
        if (s.autoConfirm && due > now)
            platform::Log::Info("auto-confirm: the same dialog again; answering in " +
                                std::to_string(static_cast<int>(due - now + 0.5)) + " s");
    }
    s.pending.push_back(
        {platform::Ref<platform::Button>(confirm), std::string(message), platform::Time::frameCount(), due});
    if (s.autoConfirm) EnsureHook();
}

void ConfirmationDialogs::SetAutoConfirm(bool on) {
    State& s = S();
    s.autoConfirm = on;
    if (on) {
        EnsureHook();
    } else if (s.hook != 0 && s.InCurrentWorld()) {
        platform::World::Current().RemoveFrameHook(s.hook);
        s.hook = 0;
    }
}

bool ConfirmationDialogs::AutoConfirm() {
    return S().autoConfirm;
}

int ConfirmationDialogs::PendingCount() {
    return static_cast<int>(S().pending.size());
}

void ConfirmationDialogs::Clear() {
    S().pending.clear();
    S().repeats.clear();
}
