#pragma once
// A test HTTP server's listen loop on a thread of its own. Starting waits until the server listens, and
// fails the test with a message when it does not within the deadline; stopping waits for the loop to run
// before stopping it (a stop before the loop starts is lost and the join would never return).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

template <class Server>
class ListenThread {
public:
    // The server's port is bound already (bind_to_any_port); its listen loop starts here.
    explicit ListenThread(Server& server, std::chrono::milliseconds deadline = std::chrono::seconds(10))
        : m_Server(server), m_Thread([this] {
              m_Server.listen_after_bind();
              m_Ended = true;
          }) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!m_Server.is_running() && !m_Ended && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_Listening = m_Server.is_running();
        if (!m_Listening)
            ADD_FAILURE() << "the test server is not listening: "
                          << (m_Ended ? "its listen loop ended at once (was the port bound?)"
                                      : "its listen loop did not start within the deadline");
    }
    ~ListenThread() { Stop(); }
    ListenThread(const ListenThread&) = delete;
    ListenThread& operator=(const ListenThread&) = delete;

    bool listening() const { return m_Listening; }

    void Stop() {
        if (!m_Thread.joinable()) return;
        while (!m_Server.is_running() && !m_Ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_Server.stop();
        m_Thread.join();
    }

private:
    Server& m_Server;
    std::atomic<bool> m_Ended{false};
    bool m_Listening = false;
    std::thread m_Thread;  // last: it starts once the members it reads exist
};

}  // namespace testsupport
