/*
 * Checks the listener list behind UI events: order of calls, removal, changes made while running,
 * and failing listeners. Each test adds lambdas that record into local variables, invokes the
 * event and compares the record. Copies of an event refer to one list, so a listener added through
 * a copy is called through the original.
 */
#include "platform/ui/event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Event, ListenersRunInOrderAndCanBeRemoved) {
    Event<int> e;
    std::vector<std::string> seen;
    e.AddListener([&](int v) { seen.push_back("a" + std::to_string(v)); });
    const auto b = e.AddListener([&](int v) { seen.push_back("b" + std::to_string(v)); });
    e.AddListener([&](int v) { seen.push_back("c" + std::to_string(v)); });
    // An empty function is not stored; the returned 0 means no listener.
    EXPECT_EQ(e.AddListener(nullptr), 0u);
    EXPECT_EQ(e.GetListenerCount(), 3);
    e.Invoke(1);
    EXPECT_TRUE(e.RemoveListener(b));
    // Removing the same listener twice reports false the second time.
    EXPECT_FALSE(e.RemoveListener(b));
    e.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    e.RemoveAllListeners();
    e.Invoke(3);
    EXPECT_EQ(seen.size(), 5u);
}

// A listener that replaces the listeners (a dialog button re-arming itself) must not disturb the running
// invocation, and the replacement is what the next one runs.
TEST(Event, ChangesDuringInvokeApplyFromTheNextInvoke) {
    Event<> e;
    std::vector<std::string> seen;
    e.AddListener([&] {
        seen.push_back("first");
        // The second listener still runs in this invocation. This lambda goes on using its
        // captures, so it must outlive its own removal.
        e.RemoveAllListeners();
        e.AddListener([&] { seen.push_back("replacement"); });
    });
    e.AddListener([&] { seen.push_back("second"); });
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    seen.clear();
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"replacement"}));
}

TEST(Event, AThrowingListenerDoesNotStopTheOthers) {
    Event<bool> e;
    int after = 0;
    // Added first, so the exception comes before the listener that has to run anyway.
    e.AddListener([](bool) { throw std::runtime_error("listener broke"); });
    e.AddListener([&](bool on) { after += on ? 1 : 0; });
    e.Invoke(true);
    EXPECT_EQ(after, 1);
}

TEST(Event, CopiesShareTheListenerList) {
    Event<> e;
    int calls = 0;
    Event<> handle = e;  // what a script holds after reading button.onClick
    handle.AddListener([&] { ++calls; });
    e.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(handle.SameAs(e));
}

}  // namespace
}  // namespace platform
