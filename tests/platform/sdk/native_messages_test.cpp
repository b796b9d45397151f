// The native-to-script message facility: messages sent from any thread arrive between frames, on the main
// thread, at the receivers of the object named; the host activity's player class holds the activity.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/device/host_activity.h"
#include "platform/device/native_messages.h"

namespace {

// Keeps what arrived and the thread it arrived on. The list has no lock: it relies on delivery
// happening inside Step, on the thread that also reads it.
struct Receiver : platform::Behaviour, platform::NativeMessageReceiver {
    std::vector<std::string> got;
    std::thread::id thread;
    bool OnNativeMessage(std::string_view method, const std::optional<std::string>& text) override {
        // False tells the sender's side that this receiver does not handle the method; nothing is
        // recorded for it.
        if (method != "OnPing") return false;
        // An absent text gets a marker of its own, so that it cannot be mistaken for an empty one.
        got.push_back(text.value_or("<none>"));
        thread = std::this_thread::get_id();
        return true;
    }
};

TEST(NativeMessagesTest, DeliveredInTheNextFrameOnTheMainThread) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    world.Start();
    // The object's name is the address that Send uses, so it has to match "Host" below.
    auto* receiver = platform::SceneObject::CreateObject("Host")->AddComponent<Receiver>();
    std::thread sender([] {
        platform::NativeMessages::Send("Host", "OnPing", "from a worker");
        platform::NativeMessages::Send("Host", "OnPing", std::nullopt);
        platform::NativeMessages::Send("Host", "OnUnknown", "dropped");
        platform::NativeMessages::Send("Nobody", "OnPing", "dropped");
    });
    // After the join all four sends are complete, so an empty list shows they were held back and
    // not merely late.
    sender.join();
    EXPECT_TRUE(receiver->got.empty()) << "nothing arrives inside the send";
    // One frame delivers both handled messages in the order sent. The unknown method and the
    // unknown object are dropped without an error.
    world.Step();
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"from a worker", "<none>"}));
    EXPECT_EQ(receiver->thread, std::this_thread::get_id());
}

TEST(NativeMessagesTest, PlayerClassHoldsTheCurrentActivityOrNothing) {
    auto activity = std::make_shared<platform::HostObject>("Activity");
    platform::HostActivity::Install(activity);
    auto playerClass = platform::HostActivity::FindClass(platform::HostActivity::kPlayerClassName);
    ASSERT_NE(playerClass, nullptr);
    EXPECT_EQ(std::get<std::shared_ptr<platform::HostObject>>(playerClass->GetField("currentActivity")),
              activity);
    // An unknown class gives null and does not throw.
    EXPECT_EQ(platform::HostActivity::FindClass("com.example.Other"), nullptr);
    // With no activity the class can still be found. Its field then holds the empty alternative
    // and not a null object pointer, so callers have to check which alternative is there.
    platform::HostActivity::Install(nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        platform::HostActivity::FindClass(platform::HostActivity::kPlayerClassName)
            ->GetField("currentActivity")));
    // The installed activity is shared by the whole process, so it is cleared for the tests that
    // follow.
    platform::HostActivity::Reset();
}

}  // namespace
