// Socket threads broadcast while the main thread delivers: nothing is lost, nothing arrives twice, and
// each thread's events arrive in the order it raised them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "events_test_support.h"

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 5000;

// Each event carries its sender's index and a running number, and next[thread] holds the number
// expected from that sender. The fields are plain ints that the test loops read between frames, so
// this relies on OnEvent running on the main thread inside world.Step().
class Counter : public platform::Behaviour {
public:
    std::vector<int> next = std::vector<int>(kThreads, 0);
    int received = 0;
    int outOfOrder = 0;
    void OnEvent(int thread, int seq) {
        // Resuming from seq + 1 makes one slip count once. With 5 expected, a jump to 6 adds one
        // and sets next to 7, so 7 then passes; a repeated 4 also adds one and leaves 5 expected.
        if (next[thread] != seq) ++outOfOrder;
        next[thread] = seq + 1;
        ++received;
    }
};

void RegisterCounter() {
    // Both tests call this, and the static initialiser keeps the type from being registered twice
    // in one process.
    static const bool registered = [] {
        platform::Register<Counter>("EventsConcurrencyCounter")
            .Base<platform::Behaviour>()
            .Method("OnEvent", &Counter::OnEvent);
        return true;
    }();
    (void)registered;
}

TEST(EventDispatcherConcurrencyTest, FourThreadsBroadcastWhileTheMainThreadDelivers) {
    RegisterCounter();
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    EventDispatcher* dispatcher = EventDispatcher::CreateInstance();
    auto* counter = platform::SceneObject::CreateObject("counter")->AddComponent<Counter>();
    // Asserted before any thread starts, because returning early with joinable std::threads would
    // call std::terminate.
    ASSERT_TRUE(dispatcher->AddListener("net", counter, "OnEvent"));

    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it. The other locals are captured by reference, so
        // the threads must be joined before the test ends.
        threads.emplace_back([&, t] {
            // Each worker spins until all four have arrived, so their broadcasts overlap instead
            // of running one thread after another.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                dispatcher->Broadcast("net", {platform::Value(t), platform::Value(i)});
        });
    }
    int frames = 0;
    // The frame limit turns a lost event into a failed count instead of an endless loop.
    while (counter->received < kThreads * kPerThread && frames < 1000000) {
        world.Step();
        ++frames;
    }
    for (auto& th : threads) th.join();
    // One more frame after the joins gives a surplus delivery the chance to push the count past
    // 20000.
    world.Step();
    EXPECT_EQ(counter->received, kThreads * kPerThread);
    EXPECT_EQ(counter->outOfOrder, 0);
    EXPECT_EQ(dispatcher->core().QueuedCount(), 0u);
}

// Workers broadcast while the main thread keeps adding and removing listeners (as scripts do when screens
// open and close): the listener map is the dispatcher's lock, so nothing races, and a listener that stays
// registered throughout hears every event exactly once.
TEST(EventDispatcherConcurrencyTest, WorkersBroadcastWhileTheMainThreadAddsAndRemovesListeners) {
    RegisterCounter();
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    EventDispatcher* dispatcher = EventDispatcher::CreateInstance();
    auto* steady = platform::SceneObject::CreateObject("steady")->AddComponent<Counter>();
    auto* coming = platform::SceneObject::CreateObject("coming")->AddComponent<Counter>();
    ASSERT_TRUE(dispatcher->AddListener("net", steady, "OnEvent"));

    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                dispatcher->Broadcast("net", {platform::Value(t), platform::Value(i)});
        });
    }
    int frames = 0;
    while (steady->received < kThreads * kPerThread && frames < 1000000) {
        // The second listener is added on even frames and removed on odd ones, so the table
        // changes while workers broadcast.
        if (frames % 2 == 0)
            dispatcher->AddListener("net", coming, "OnEvent");
        else
            dispatcher->RemoveListener("net", coming, "OnEvent");
        world.Step();
        ++frames;
    }
    for (auto& th : threads) th.join();
    world.Step();
    EXPECT_EQ(steady->received, kThreads * kPerThread);
    EXPECT_EQ(steady->outOfOrder, 0);
    // Only an upper bound holds here, since events raised while this listener is unregistered pass
    // it by, and how many do depends on thread timing.
    EXPECT_LE(coming->received, kThreads * kPerThread);
}

}  // namespace
