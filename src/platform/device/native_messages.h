#pragma once
// The native-to-script message facility: the host (an SDK inside the activity) sends a method name and one
// text to a scene object named by the host; the message is delivered between frames, on the main thread,
// to every component of that object that receives native messages.
//
//   NativeMessages::Send("__Boot__", "OnSDKInitNotify", "ok");   // any thread
//
// Delivery runs in the pumps phase of the frame after the send (World::Post). A message for an object
// that does not exist, or whose components do not know the method, is logged and dropped, as a message
// to a missing receiver is on the device.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class NativeMessageReceiver {
public:
    virtual ~NativeMessageReceiver() = default;
    // True when the method is known. `text` is none for messages without an argument.
    virtual bool OnNativeMessage(std::string_view method, const std::optional<std::string>& text) = 0;
};

class NativeMessages {
public:
    static void Send(std::string objectName, std::string method, std::optional<std::string> text);
    // Delivers at once (inside the frame loop's pumps phase or a test). Returns the receivers that took it.
    static int Deliver(const std::string& objectName, std::string_view method,
                       const std::optional<std::string>& text);
    // Messages sent so far in this process (diagnostics and tests).
    static int sentCount();
};

}  // namespace platform
