#include "ui/confirmation_dialogs.h"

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
    int shownFrame = 0;
};

// An object of the world the hook was installed in: a handle to it resolves in that world only, so a later
// world (even at the same address) is recognised as new.
class WorldToken : public platform::Object {};

struct State {
    bool autoConfirm = false;
    std::vector<Pending> pending;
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

void Answer() {
    State& s = S();
    const int frame = platform::Time::frameCount();
    std::vector<Pending> due;
    std::erase_if(s.pending, [&](const Pending& p) {
        if (p.shownFrame >= frame) return false;
        due.push_back(p);
        return true;
    });
    for (const Pending& p : due) {
        platform::Button* button = p.button.Get();
        if (!button || button->IsDestroyed() || !button->sceneObject().activeInHierarchy()) continue;
        platform::Log::Info("auto-confirm: " + PathOf(button->transform()));
        button->Click();
    }
}

// Marks the current world as the one the state belongs to; pending dialogs of an earlier world are dropped.
void Adopt() {
    State& s = S();
    if (s.InCurrentWorld() || !platform::World::CurrentOrNull()) return;
    s.pending.clear();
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

void ConfirmationDialogs::Shown(platform::Button* confirm) {
    if (!confirm) return;
    State& s = S();
    Adopt();
    s.pending.push_back({platform::Ref<platform::Button>(confirm), platform::Time::frameCount()});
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
}
