#pragma once
// Countdown timers grouped by an owner key (normally the instance id of the owning object). Each owner has
// one callback, which receives the tag of the timer that fired. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/singleton.h"

class TimerManager : public Singleton<TimerManager> {
public:
    using TimerCallback = std::function<void(int tag)>;

    struct Info {
        int id = 0;         // the tag
        float time = 0.0f;  // seconds remaining
        bool isRepeat = false;
        float cache = 0.0f;  // the period a repeating timer is reset to
    };
    struct TimerHandler {
        TimerCallback handler;
        std::vector<Info> infos;  // in creation order
    };

    // A new owner keeps the callback given here; later starts for that owner keep the first callback. A tag
    // the owner already has only gets its remaining time set (period and repeat flag stay).
    void StartTimer(int instanceID, TimerCallback callback, int tag, float duration);
    void StartTimerRepeat(int instanceID, TimerCallback callback, int tag, float duration);
    // The first timer of the owner with that tag; unknown owners and tags are ignored.
    void StopTimer(int instanceID, int tag);
    void RemoveTimer(int instanceID);
    void ClearHandler();

    // Counts every timer down by the frame's scaled time step and fires those that fall below zero.
    void Tick(float deltaTime);

    // For tests and tools.
    const TimerHandler* FindHandler(int instanceID) const;
    int OwnerCount() const { return static_cast<int>(mListAllHandler.size()); }

protected:
    void Update() override;

private:
    void Start(int instanceID, TimerCallback callback, int tag, float duration, bool repeat);
    void Fire(const TimerHandler& owner, int tag);
    std::string OwnerOf(const TimerHandler& owner) const;

    // Shared so an owner removed by a callback stays alive until the walk leaves it.
    std::vector<std::shared_ptr<TimerHandler>> mListAllHandler;  // registration order = update order
    std::unordered_map<int, std::shared_ptr<TimerHandler>> mDicAllHandler;
};
