/*
 * Counts down timers grouped by owner and calls the owner's callback with the tag of each timer
 * that falls below zero. Every handler is held both by a list, which sets the order of the walk,
 * and by a map for lookup by id, so the two must change together. Update passes the frame's time
 * step to Tick, which copes with callbacks that alter timers, and Fire contains what a callback
 * throws.
 */
#include "events/timer_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"
#include "shell/singleton_registration.h"

void TimerManager::Start(int instanceID, TimerCallback callback, int tag, float duration, bool repeat) {
    auto it = mDicAllHandler.find(instanceID);
    if (it == mDicAllHandler.end()) {
        auto handler = std::make_shared<TimerHandler>();
        handler->handler = std::move(callback);
        mListAllHandler.push_back(handler);
        it = mDicAllHandler.emplace(instanceID, std::move(handler)).first;
    }
    auto& infos = it->second->infos;
    for (Info& info : infos) {
        if (info.id == tag) {
            // A repeating timer with period 5 that is started again with 2 fires after about 2
            // seconds and then returns to its period of 5.
            info.time = duration;
            return;
        }
    }
    infos.push_back(Info{tag, duration, repeat, duration});
}

void TimerManager::StartTimer(int instanceID, TimerCallback callback, int tag, float duration) {
    Start(instanceID, std::move(callback), tag, duration, false);
}

void TimerManager::StartTimerRepeat(int instanceID, TimerCallback callback, int tag, float duration) {
    Start(instanceID, std::move(callback), tag, duration, true);
}

void TimerManager::StopTimer(int instanceID, int tag) {
    auto it = mDicAllHandler.find(instanceID);
    if (it == mDicAllHandler.end()) return;
    auto& infos = it->second->infos;
    auto info = std::find_if(infos.begin(), infos.end(), [tag](const Info& i) { return i.id == tag; });
    // The owner stays registered when its last timer goes, so a later start still uses its first
    // callback; RemoveTimer or ClearHandler is needed to replace it.
    if (info != infos.end()) infos.erase(info);
}

void TimerManager::RemoveTimer(int instanceID) {
    auto it = mDicAllHandler.find(instanceID);
    if (it == mDicAllHandler.end()) return;
    // The list entry is found through the map's pointer, so the map entry has to be erased second.
    std::erase(mListAllHandler, it->second);
    mDicAllHandler.erase(it);
}

void TimerManager::ClearHandler() {
    mListAllHandler.clear();
    mDicAllHandler.clear();
}

void TimerManager::Update() {
    Tick(platform::Time::deltaTime());
}

void TimerManager::Tick(float deltaTime) {
    // Indexes are read afresh at every step: a callback may start, stop or remove timers and owners.
    for (std::size_t o = 0; o < mListAllHandler.size();) {
        const std::shared_ptr<TimerHandler> owner = mListAllHandler[o];
        // The size is read again at each step, so a timer that the callback adds to this owner is
        // reached in the same pass and loses this frame's step too.
        for (std::size_t t = 0; t < owner->infos.size();) {
            Info& info = owner->infos[t];
            info.time -= deltaTime;
            // Zero does not fire yet: 0.5 remaining minus a step of 0.5 waits for one more frame.
            if (!(info.time < 0.0f)) {
                ++t;
                continue;
            }
            // The tag is copied and the timer reset or erased before Fire, because the callback
            // may change infos and leave the info reference dangling.
            const int tag = info.id;
            if (info.isRepeat) {
                // The overshoot is dropped: with period 1 and a time of -0.2, the next round
                // starts from 1, not 0.8.
                info.time = info.cache;
                ++t;
            } else {
                owner->infos.erase(owner->infos.begin() + static_cast<std::ptrdiff_t>(t));
            }
            if (owner->handler) Fire(*owner, tag);
        }
        // Go on after this owner wherever it stands now; when a callback removed it, the owner that moved
        // into its place is next, so removing one owner never makes another miss the frame.
        const auto at = std::find(mListAllHandler.begin(), mListAllHandler.end(), owner);
        // If the second of three owners removes the first, it now stands at 0, so o becomes 1 and
        // the third owner is next.
        if (at != mListAllHandler.end()) o = static_cast<std::size_t>(at - mListAllHandler.begin()) + 1;
    }
}

// A callback that raises must not stop the pass: the timers of every later owner would wait a frame, and a
// repeating one that always raises would starve them all.
void TimerManager::Fire(const TimerHandler& owner, int tag) {
    try {
        owner.handler(tag);
    } catch (const std::exception& e) {
        platform::Log::Exception(
            e.what(), "in TimerManager callback of owner " + OwnerOf(owner) + ", tag " + std::to_string(tag));
    } catch (...) {
        platform::Log::Exception("unknown exception", "in TimerManager callback of owner " + OwnerOf(owner) +
                                                          ", tag " + std::to_string(tag));
    }
}

std::string TimerManager::OwnerOf(const TimerHandler& owner) const {
    // A linear search by address is enough because only a throwing callback leads here; nothing
    // matches when the callback removed its own owner before throwing.
    for (const auto& [id, handler] : mDicAllHandler)
        if (handler.get() == &owner) return std::to_string(id);
    return "(removed)";
}

const TimerManager::TimerHandler* TimerManager::FindHandler(int instanceID) const {
    auto it = mDicAllHandler.find(instanceID);
    // The pointer is valid only until the owner is removed.
    return it == mDicAllHandler.end() ? nullptr : it->second.get();
}

void RegisterTimerManagerTypes() {
    auto b = platform::Register<TimerManager>("TimerManager");
    b.Base<platform::Behaviour>();
    RegisterSingletonMembers(b);
    b.Method("StartTimer", &TimerManager::StartTimer, {"instanceID", "callback", "tag", "duration"})
        .Method("StartTimerRepeat", &TimerManager::StartTimerRepeat,
                {"instanceID", "callback", "tag", "duration"})
        .Method("StopTimer", &TimerManager::StopTimer, {"instanceID", "tag"})
        .Method("RemoveTimer", &TimerManager::RemoveTimer, {"instanceID"})
        .Method("ClearHandler", &TimerManager::ClearHandler);
}
