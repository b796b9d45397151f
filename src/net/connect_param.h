#pragma once
// The parameters and the outcome of one connect attempt.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/tcp_socket.h"

struct ConnectParam {
    std::string ip;  // the address actually connected to
    std::int32_t port = 0;
    std::uint64_t account = 0;
    std::string user;
    std::function<void(bool)> callback;
    std::shared_ptr<platform::TcpSocket> socket;
    std::string error;   // empty when the connect succeeded
    std::thread caller;  // the worker-thread connect routine
    std::string url;     // the address as the caller gave it

    // Set by the worker once error is final and the outcome has been raised.
    std::atomic<bool> finished{false};

    ConnectParam() = default;
    ConnectParam(const ConnectParam&) = delete;
    ConnectParam& operator=(const ConnectParam&) = delete;
    ~ConnectParam() {
        if (!caller.joinable()) return;
        if (caller.get_id() == std::this_thread::get_id())
            caller.detach();  // the routine itself let go of the last reference
        else
            caller.join();
    }
};
