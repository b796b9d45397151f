/*
 * Lets a TCP client inspect and drive the running program with JSON, one request or reply per
 * line. A separate thread runs IoLoop, which owns the socket traffic: it splits input into lines
 * for m_Inbox and sends what gathers in each client's out buffer. Once a frame Pump takes the
 * inbox, and Handle and Execute answer there, so scene objects are not touched from the socket
 * thread. Simulated input waits in m_Scheduled until PollInput hands it over, and wait requests
 * stay in m_Waits until Pump can answer them. m_Mutex guards what both threads share, and Wake
 * interrupts the poll when there is new output.
 */
#include "client/automation/automation_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/reflect/type_registry.h"
#include "platform/render/render_system.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_raycaster.h"

namespace automation {

using json = nlohmann::json;
using platform::SceneObject;
using platform::Transform;

namespace {

// 1 MiB. It is compared with the unfinished rest of a client's input, after the complete lines
// have been taken out.
constexpr std::size_t kMaxLine = 1u << 20;

// Reads the current flags first and adds O_NONBLOCK, so the others are kept. The accept and pipe
// loops in IoLoop end only because an empty descriptor returns an error instead of blocking.
void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Recurses up to the root and joins the names with slashes, the same form that FindByPath accepts.
// Siblings with equal names give equal paths, so a path need not lead back to the same object.
std::string PathOf(const Transform& t) {
    return t.parent() ? PathOf(*t.parent()) + "/" + t.sceneObject().name() : t.sceneObject().name();
}

std::vector<SceneObject*> Roots() {
    std::vector<SceneObject*> roots;
    for (Transform* t : platform::Object::FindObjectsOfType<Transform>(true))
        if (!t->parent()) roots.push_back(&t->sceneObject());
    return roots;
}

// For "A/B/C" the root must be named A, and "B/C" is then looked up below it. When several roots
// share the name, a root without the rest of the path is passed over and the next one is tried.
// Returns null when nothing matches.
SceneObject* FindByPath(const std::string& path) {
    const auto slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    for (SceneObject* root : Roots()) {
        if (root->name() != rootName) continue;
        if (slash == std::string::npos) return root;
        if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
    }
    return nullptr;
}

// Depth first, parents before children. The shell-style pattern is matched against the bare name,
// not the path, so "Btn*" finds "BtnOk" at any depth. A match does not stop the descent below it.
void FindByName(Transform& t, const std::string& pattern, std::vector<SceneObject*>& out) {
    if (fnmatch(pattern.c_str(), t.sceneObject().name().c_str(), 0) == 0) out.push_back(&t.sceneObject());
    for (Transform* c : t.children()) FindByName(*c, pattern, out);
}

// Builds the JSON form of one object. The rect and text keys appear only when the object has a
// RectTransform or a Text, so a client must test for them. With children set it recurses through
// the whole subtree.
json Describe(SceneObject& o, bool children) {
    json d;
    d["name"] = o.name();
    d["path"] = PathOf(o.transform());
    d["active"] = o.activeSelf();
    d["activeInHierarchy"] = o.activeInHierarchy();
    json components = json::array();
    for (int i = 0; i < o.componentCount(); ++i) {
        platform::Component* c = o.GetComponentAt(i);
        const platform::TypeInfo* type = platform::TypeRegistry::Instance().TypeOf(c);
        // A component whose type is not registered still gets an entry, which keeps the positions
        // in the list equal to the component indexes.
        components.push_back(type ? type->name : std::string("?"));
    }
    d["components"] = components;
    if (auto* rt = dynamic_cast<platform::RectTransform*>(&o.transform())) {
        const platform::Rect r = platform::UIRaycaster::ScreenRect(*rt);
        d["rect"] = {r.x, r.y, r.width, r.height};
    }
    if (auto* text = o.GetComponent<platform::Text>()) d["text"] = text->text();
    if (children) {
        json list = json::array();
        for (Transform* c : o.transform().children()) list.push_back(Describe(c->sceneObject(), true));
        d["children"] = list;
    }
    return d;
}

// Turns each three bytes into four characters and pads the last group with '='. A single byte 0x4D
// becomes v = 0x4D0000, whose top two six-bit groups are 19 and 16, giving "TQ==".
std::string Base64(const std::string& bytes) {
    static const char* const table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact final size, with a partial group rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char matter: where char is signed, a byte of 0x80 or more would
        // otherwise be sign-extended and spoil the higher bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += table[v >> 18], out += table[(v >> 12) & 63], out += table[(v >> 6) & 63],
            out += table[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[v >> 18], out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Thrown for a request that cannot be carried out. Handle catches it and sends the text back as
// the error, so the connection stays open.
struct RequestError {
    std::string what;
};

// An explicit pos wins over path. With a path, the point is the middle of the object's screen
// rectangle: x 100, y 50, width 200 and height 40 give (200, 70).
platform::Vector2 PointOf(const json& request) {
    if (auto it = request.find("pos"); it != request.end()) {
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            throw RequestError{"\"pos\" must be [x, y]"};
        return {(*it)[0].get<float>(), (*it)[1].get<float>()};
    }
    if (auto it = request.find("path"); it != request.end() && it->is_string()) {
        SceneObject* o = FindByPath(it->get<std::string>());
        if (!o) throw RequestError{"no object at path \"" + it->get<std::string>() + "\""};
        auto* rt = dynamic_cast<platform::RectTransform*>(&o->transform());
        if (!rt) throw RequestError{"\"" + it->get<std::string>() + "\" has no screen rectangle"};
        platform::UIRaycaster::ScreenRect(*rt);
        const platform::Rect r = platform::UIRaycaster::ScreenRect(*rt);
        return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
    }
    throw RequestError{"give \"pos\": [x, y] or \"path\" of an object"};
}

}  // namespace

// State of one connection, used by both threads under m_Mutex, except that in is touched only by
// the socket thread. Inbox entries and waits hold shared pointers, so the struct can outlive its
// place in m_Clients. Setting dead is enough to drop a client from either thread, because IoLoop
// closes the descriptor later.
struct AutomationServer::Client {
    int fd = -1;
    std::string in;
    std::string out;
    bool authed = false;
    bool closeAfterFlush = false;
    bool dead = false;
    bool subscribed = false;
};

// A wait request that has not been answered yet. Either untilFrame is set, or path with its
// limits. A value of -1 means that the limit is not in use.
struct AutomationServer::Pending {
    std::shared_ptr<Client> client;
    json id;
    int untilFrame = -1;       // reply once this frame ran
    std::string path;          // or once this object is active
    int deadlineFrame = -1;    // frames limit for the object wait
    double deadlineTime = -1;  // game-seconds limit for the object wait
};

// Accepts "host:port", a host alone or a port alone. A part that is left out keeps the value
// already in options, so "7000" and ":7000" change only the port, and empty text changes nothing.
bool AutomationServer::ParseAddress(const std::string& text, AutomationOptions& options, std::string& error) {
    std::string host = text, port;
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else if (!text.empty() && std::all_of(text.begin(), text.end(), ::isdigit)) {
        host.clear();
        port = text;
    }
    if (!host.empty()) {
        in_addr probe{};
        if (inet_pton(AF_INET, host.c_str(), &probe) != 1) {
            error = "automation address \"" + text + "\": the host must be an IPv4 address";
            return false;
        }
        options.address = host;
    }
    if (!port.empty()) {
        // The limit of five digits comes before stoi, so a long number cannot overflow it. 99999
        // passes that test and is refused by the range check.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) || std::stoi(port) > 65535) {
            error = "automation address \"" + text + "\": the port must be 0..65535";
            return false;
        }
        options.port = static_cast<std::uint16_t>(std::stoi(port));
    }
    return true;
}

// Opens everything that can fail first, and closes it by hand before each throw, because the
// destructor does not run for an object whose constructor threw. The hooks and the thread come
// after that, when the sockets and the pipe they use exist.
AutomationServer::AutomationServer(AutomationOptions options) : m_Options(std::move(options)) {
    m_ListenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (m_ListenFd < 0)
        throw std::runtime_error(std::string("automation port: socket: ") + std::strerror(errno));
    int yes = 1;
    // Allows a restart to bind the same port while old connections are still in TIME_WAIT.
    setsockopt(m_ListenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_Options.port);
    if (inet_pton(AF_INET, m_Options.address.c_str(), &addr.sin_addr) != 1) {
        close(m_ListenFd);
        throw std::runtime_error("automation port: bad address " + m_Options.address);
    }
    if (bind(m_ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(m_ListenFd, 128) != 0) {
        // Taken before close, which may overwrite errno.
        const std::string why = std::strerror(errno);
        close(m_ListenFd);
        throw std::runtime_error("automation port: cannot listen on " + m_Options.address + ":" +
                                 std::to_string(m_Options.port) + ": " + why);
    }
    socklen_t len = sizeof addr;
    // With port 0 the system picks a free port, so the real number must be read back from the
    // socket.
    getsockname(m_ListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_Port = ntohs(addr.sin_port);
    SetNonBlocking(m_ListenFd);
    if (pipe(m_WakePipe) != 0) {
        close(m_ListenFd);
        throw std::runtime_error("automation port: pipe failed");
    }
    SetNonBlocking(m_WakePipe[0]);
    SetNonBlocking(m_WakePipe[1]);

    m_World = &platform::World::Current();
    m_Hook = m_World->AddFrameHook(platform::FramePhase::Pumps, [this] { Pump(); });
    m_InputSource = platform::Input::AddSource([this] { PollInput(); });
    m_LogHook = platform::Log::AddHook(
        [this](std::string_view message, std::string_view, platform::LogType type) { OnLog(message, type); });
    m_Io = std::thread([this] { IoLoop(); });
    platform::Log::Info("automation port listening on " + m_Options.address + ":" + std::to_string(m_Port));
}

// The hooks go first, so that no callback reaches the object while it is being taken down. The
// thread is then stopped and joined before any descriptor is closed, since it could still be
// polling them.
AutomationServer::~AutomationServer() {
    platform::Log::RemoveHook(m_LogHook);
    platform::Input::RemoveSource(m_InputSource);
    // The pointer is only compared until it proves to be the current world, so a world that no
    // longer exists is not dereferenced.
    if (platform::World::CurrentOrNull() == m_World) m_World->RemoveFrameHook(m_Hook);
    m_Stop = true;
    Wake();
    if (m_Io.joinable()) m_Io.join();
    for (auto& c : m_Clients)
        if (c->fd >= 0) close(c->fd);
    close(m_ListenFd);
    close(m_WakePipe[0]);
    close(m_WakePipe[1]);
}

// Dead clients are left out because they remain in the list until the next pass of IoLoop removes
// them.
int AutomationServer::clientCount() const {
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(
        std::count_if(m_Clients.begin(), m_Clients.end(), [](const auto& c) { return !c->dead; }));
}

// Writes one byte to the pipe that IoLoop polls. The result can be ignored: if the pipe is full,
// unread bytes are already there and the poll will return anyway.
void AutomationServer::Wake() {
    const char b = 1;
    [[maybe_unused]] auto n = write(m_WakePipe[1], &b, 1);
}

// Each pass removes dead clients, builds the poll list, waits, accepts new connections and then
// reads and writes. The lock is not held during poll, so the frame side can queue output
// meanwhile.
void AutomationServer::IoLoop() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Client>> polled;
    char buffer[65536];
    while (!m_Stop) {
        fds.clear();
        polled.clear();
        fds.push_back({m_ListenFd, POLLIN, 0});
        fds.push_back({m_WakePipe[0], POLLIN, 0});
        {
            std::lock_guard lock(m_Mutex);
            // While the thread runs, this is where client descriptors are closed. Other code only
            // sets dead, so a descriptor number cannot be closed and reused by the system while
            // poll is still watching it.
            std::erase_if(m_Clients, [](const std::shared_ptr<Client>& c) {
                if (!c->dead) return false;
                if (c->fd >= 0) close(c->fd);
                c->fd = -1;
                return true;
            });
            for (auto& c : m_Clients) {
                short events = POLLIN;
                // POLLOUT is asked for only when there is something to send. An idle socket is
                // nearly always writable, so asking every time would make the loop spin.
                if (!c->out.empty()) events |= POLLOUT;
                fds.push_back({c->fd, events, 0});
                // A snapshot that keeps the clients in step with fds: client i belongs to fds[i +
                // 2], after the listener and the pipe. Connections accepted later in this pass
                // join m_Clients but not this list, so the indexes hold.
                polled.push_back(c);
            }
        }
        // Without a wake-up the wait ends after 500 ms, and m_Stop is then looked at again.
        if (poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN)
            while (read(m_WakePipe[0], buffer, sizeof buffer) > 0) {
            }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int fd = accept(m_ListenFd, nullptr, nullptr);
                if (fd < 0) break;
                SetNonBlocking(fd);
                auto c = std::make_shared<Client>();
                c->fd = fd;
                // With no token configured, a client counts as authenticated from the start.
                c->authed = m_Options.token.empty();
                std::lock_guard lock(m_Mutex);
                m_Clients.push_back(c);
            }
        }
        bool arrived = false;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            const auto& c = polled[i];
            const short re = fds[i + 2].revents;
            std::lock_guard lock(m_Mutex);
            if (c->dead) continue;
            if (re & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(c->fd, buffer, sizeof buffer, 0);
                // Zero means that the peer has closed its side, and an error other than "no data
                // yet" ends the connection as well.
                if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
                    c->dead = true;
                    continue;
                }
                if (n > 0) {
                    c->in.append(buffer, static_cast<std::size_t>(n));
                    std::size_t start = 0;
                    // One read may bring several lines or only part of one. With "a\nb\nc" the
                    // lines a and b go to the inbox, and c stays in the buffer until its newline
                    // arrives.
                    for (std::size_t nl; (nl = c->in.find('\n', start)) != std::string::npos;
                         start = nl + 1) {
                        m_Inbox.emplace_back(c, c->in.substr(start, nl - start));
                        arrived = true;
                    }
                    c->in.erase(0, start);
                    if (c->in.size() > kMaxLine) c->dead = true;  // a line without end: not a client
                }
            }
            if ((re & POLLOUT) && !c->out.empty()) {
                // May send only a part. What is left stays in out, and the next pass asks for
                // POLLOUT again. MSG_NOSIGNAL turns a closed peer into an error code instead of a
                // SIGPIPE that would end the process.
                const ssize_t n = send(c->fd, c->out.data(), c->out.size(), MSG_NOSIGNAL);
                if (n > 0)
                    c->out.erase(0, static_cast<std::size_t>(n));
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    c->dead = true;
            }
            // Checked after the send, so the last reply has been handed to the socket before the
            // client is dropped.
            if (c->closeAfterFlush && c->out.empty()) c->dead = true;
        }
        (void)arrived;
    }
}

// Only queues the line; IoLoop does the sending. It takes m_Mutex itself, so callers release the
// lock first.
void AutomationServer::Send(const std::shared_ptr<Client>& client, const json& message) {
    // Without indentation, dump writes no raw line breaks, as those inside strings are escaped, so
    // the added newline marks the end of the message. Invalid UTF-8 is replaced, where the default
    // handler would throw.
    std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    {
        std::lock_guard lock(m_Mutex);
        if (client->dead) return;
        client->out += line;
        if (client->out.size() > m_Options.maxPendingBytes) client->dead = true;  // not reading: let it go
    }
    Wake();
}

// Call it after the final Send: the client goes once its out buffer is empty. The wake-up is
// needed so that a client with nothing left to send is noticed without waiting for the poll to
// time out.
void AutomationServer::Close(const std::shared_ptr<Client>& client) {
    {
        std::lock_guard lock(m_Mutex);
        client->closeAfterFlush = true;
    }
    Wake();
}

// Formats the line once, outside the lock, and appends the same text to each subscribed client.
// The size limit of Send applies here too, so a subscriber that stops reading is dropped.
void AutomationServer::OnLog(std::string_view message, platform::LogType type) {
    static const char* const names[] = {"INFO", "WARNING", "ERROR", "ASSERT", "EXCEPTION"};
    const int t = static_cast<int>(type);
    // A type outside the table is reported as INFO rather than read past its end.
    json line{{"event", "log"}, {"type", names[t >= 0 && t < 5 ? t : 0]}, {"message", std::string(message)}};
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    bool any = false;
    {
        std::lock_guard lock(m_Mutex);
        for (auto& c : m_Clients) {
            if (!c->subscribed || c->dead) continue;
            c->out += text;
            if (c->out.size() > m_Options.maxPendingBytes) c->dead = true;
            any = true;
        }
    }
    if (any) Wake();
}

// Offset 0 means the next frame: scheduled during frame 100, it is due at 101. The growing
// sequence number keeps events for one frame in the order they were scheduled.
void AutomationServer::Schedule(int frameOffset, const platform::InputEvent& event) {
    m_Scheduled.push_back({platform::Time::frameCount() + 1 + frameOffset, ++m_Seq, event});
}

// Moves the events that are due into the input queue. Sorting by frame puts them at the front, so
// the loop can stop at the first later one. Events from an earlier frame that was missed are also
// taken, because the test is "at or before".
void AutomationServer::PollInput() {
    const int frame = platform::Time::frameCount();
    std::stable_sort(m_Scheduled.begin(), m_Scheduled.end(), [](const Scheduled& a, const Scheduled& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.seq < b.seq;
    });
    std::vector<platform::InputEvent> due;
    std::size_t n = 0;
    while (n < m_Scheduled.size() && m_Scheduled[n].frame <= frame) due.push_back(m_Scheduled[n++].event);
    m_Scheduled.erase(m_Scheduled.begin(), m_Scheduled.begin() + static_cast<std::ptrdiff_t>(n));
    if (!due.empty()) platform::Input::Enqueue(due);
}

// Answers the new requests first and then looks at the waits, so a wait for 0 frames is answered
// in the same call that received it.
void AutomationServer::Pump() {
    std::vector<std::pair<std::shared_ptr<Client>, std::string>> inbox;
    {
        std::lock_guard lock(m_Mutex);
        // The swap keeps the lock short and leaves it free for Handle, which locks the mutex
        // itself and calls Send.
        inbox.swap(m_Inbox);
    }
    for (auto& [client, line] : inbox) Handle(client, line);
    const int frame = platform::Time::frameCount();
    const double now = platform::Time::unscaledTime();
    // Returning true removes the wait, which must happen exactly when a reply has been sent, so
    // that each wait gets one answer. If the client has gone, Send drops the reply and the wait is
    // removed just the same.
    std::erase_if(m_Waits, [&](const std::unique_ptr<Pending>& w) {
        if (w->untilFrame >= 0) {
            if (frame < w->untilFrame) return false;
            Send(w->client, {{"id", w->id}, {"ok", true}, {"frame", frame}});
            return true;
        }
        SceneObject* o = FindByPath(w->path);
        // Tested before the limits, so an object that becomes active in the very frame of the
        // deadline still counts as found.
        if (o && o->activeInHierarchy()) {
            Send(w->client, {{"id", w->id}, {"ok", true}, {"frame", frame}, {"object", Describe(*o, false)}});
            return true;
        }
        // The two limits are independent, and whichever is reached first ends the wait.
        if ((w->deadlineFrame >= 0 && frame >= w->deadlineFrame) ||
            (w->deadlineTime >= 0 && now >= w->deadlineTime)) {
            Send(w->client,
                 {{"id", w->id}, {"ok", false}, {"error", "\"" + w->path + "\" did not appear in time"}});
            return true;
        }
        return false;
    });
}

// Takes one line through parsing, authentication and execution. Blank lines, including a lone
// carriage return, get no reply. Each other line from a live client gets one, at once or later
// through m_Waits.
void AutomationServer::Handle(const std::shared_ptr<Client>& client, const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    {
        std::lock_guard lock(m_Mutex);
        if (client->dead || client->closeAfterFlush) return;  // dropped or closing: its requests go unheard
    }
    json request;
    try {
        request = json::parse(line);
    } catch (const json::exception& e) {
        // This reply has no id, since none could be read from the line.
        Send(client, {{"ok", false}, {"error", std::string("malformed JSON: ") + e.what()}});
        return;
    }
    // Copied back into the reply unchanged, so a client can match answers to requests. This
    // matters because a wait is answered after requests that were sent later. Without an id the
    // reply carries null.
    const json id = request.is_object() && request.contains("id") ? request["id"] : json();
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        Send(client, {{"id", id}, {"ok", false}, {"error", "a request is an object with \"cmd\""}});
        return;
    }
    bool authed;
    {
        std::lock_guard lock(m_Mutex);
        authed = client->authed;
    }
    // Handled before the check of authed, or a new client could never authenticate.
    if (request["cmd"] == "auth") {
        const bool good = request.contains("token") && request["token"].is_string() &&
                          request["token"].get<std::string>() == m_Options.token;
        if (!good) {
            Send(client, {{"id", id}, {"ok", false}, {"error", "wrong token"}});
            // Follows the Send, so the error still reaches the client before the connection ends.
            Close(client);
            return;
        }
        {
            std::lock_guard lock(m_Mutex);
            client->authed = true;
        }
        Send(client, {{"id", id}, {"ok", true}});
        return;
    }
    if (!authed) {
        Send(client, {{"id", id},
                      {"ok", false},
                      {"error", "authenticate first: {\"cmd\": \"auth\", \"token\": ...}"}});
        Close(client);
        return;
    }
    bool deferred = false;
    json reply;
    try {
        reply = Execute(client, request, deferred);
    } catch (const RequestError& e) {
        reply = {{"ok", false}, {"error", e.what}};
    } catch (const json::exception& e) {
        // Reached when a field has the wrong type, such as a number for path: the JSON getters in
        // Execute throw, and the client receives an error reply.
        reply = {{"ok", false}, {"error", std::string("bad request: ") + e.what()}};
    }
    // The request was stored in m_Waits, and Pump will send its only reply.
    if (deferred) return;
    reply["id"] = id;
    // Execute leaves ok out on success, while the error replies above have already set it to
    // false.
    if (!reply.contains("ok")) reply["ok"] = true;
    Send(client, reply);
}

// Runs one command and returns the reply without its id and ok. Failures are thrown, as
// RequestError or by the JSON getters. Setting deferred tells Handle to send nothing now.
json AutomationServer::Execute(const std::shared_ptr<Client>& client, const json& request, bool& deferred) {
    const std::string cmd = request["cmd"];
    const json id = request.contains("id") ? request["id"] : json();
    if (cmd == "status") {
        return {{"frame", platform::Time::frameCount()},
                {"time", platform::Time::unscaledTime()},
                {"scene", platform::SceneManager::GetActiveScene().name()}};
    }
    if (cmd == "hierarchy") {
        json roots = json::array();
        if (request.contains("path")) {
            SceneObject* o = FindByPath(request["path"].get<std::string>());
            if (!o) throw RequestError{"no object at path \"" + request["path"].get<std::string>() + "\""};
            roots.push_back(Describe(*o, true));
        } else {
            for (SceneObject* root : Roots()) roots.push_back(Describe(*root, true));
        }
        return {{"objects", roots}};
    }
    // Returns a flat list without children, unlike hierarchy. A path gives at most one object, and
    // a name pattern gives every match below all roots.
    if (cmd == "find") {
        json found = json::array();
        if (request.contains("path")) {
            if (SceneObject* o = FindByPath(request["path"].get<std::string>()))
                found.push_back(Describe(*o, false));
        } else if (request.contains("name")) {
            std::vector<SceneObject*> hits;
            for (SceneObject* root : Roots())
                FindByName(root->transform(), request["name"].get<std::string>(), hits);
            for (SceneObject* o : hits) found.push_back(Describe(*o, false));
        } else {
            throw RequestError{"give \"path\" or a \"name\" pattern"};
        }
        // Serves both branches: a path that leads nowhere adds nothing to the list and ends here
        // as well.
        if (found.empty()) throw RequestError{"no object matches"};
        return {{"objects", found}};
    }
    if (cmd == "tap" || cmd == "press" || cmd == "move" || cmd == "release" || cmd == "drag" ||
        cmd == "pinch" || cmd == "key") {
        // The same actions as an input script line, starting next frame.
        json line = request;
        // These keys belong to the port's own protocol and are removed before the rest is read as
        // a script line. A path is still honoured, since PointOf reads it from the untouched
        // request.
        line.erase("cmd");
        line.erase("id");
        line.erase("path");
        line["action"] = cmd;
        line["frame"] = 1;
        json reply;
        if (cmd == "tap" || cmd == "press" || cmd == "move" || cmd == "release") {
            const platform::Vector2 p = PointOf(request);
            // Written even when the client gave a pos, so that a path request reaches the parser
            // as plain coordinates.
            line["pos"] = {p.x, p.y};
            reply["pos"] = {p.x, p.y};
            if (platform::EventSystem* es = platform::EventSystem::current()) {
                // Reports what lies under the point now. The input itself runs in a later frame,
                // so the scene may have changed by then.
                const auto hits = es->RaycastAll(p);
                if (!hits.empty() && hits[0].gameObject.Get())
                    reply["hit"] = PathOf(hits[0].gameObject.Get()->transform());
            }
        }
        platform::InputScript script;
        std::string error;
        if (!platform::InputScript::Parse(line.dump(), "request", script, error))
            throw RequestError{error.substr(error.find(": ") + 2)};
        // A single line was parsed, so action 0 is the whole request. Its steps may spread over
        // several frames, and the reply does not wait for them.
        for (const auto& step : script.actions()[0].steps) Schedule(step.frameOffset, step.event);
        reply["frame"] = platform::Time::frameCount() + 1;
        return reply;
    }
    // Stores the request and leaves the answer to Pump. A path takes priority: frames is then an
    // upper limit, and without a path it is the number of frames to let pass.
    if (cmd == "wait") {
        auto w = std::make_unique<Pending>();
        w->client = client;
        w->id = id;
        if (request.contains("path")) {
            w->path = request["path"].get<std::string>();
            if (request.contains("frames"))
                w->deadlineFrame = platform::Time::frameCount() + request["frames"].get<int>();
            // An object wait always gets a time limit, 10 seconds of unscaled time unless the
            // request says otherwise, so it cannot stay in the list for good.
            w->deadlineTime = platform::Time::unscaledTime() + request.value("timeout", 10.0);
        } else if (request.contains("frames")) {
            const int frames = request["frames"].get<int>();
            if (frames < 0) throw RequestError{"\"frames\" must be at least 0"};
            // Asked in frame 100 with frames 3, the reply comes from the Pump of frame 103.
            w->untilFrame = platform::Time::frameCount() + frames;
        } else {
            throw RequestError{"give \"frames\" or the \"path\" of an object to wait for"};
        }
        m_Waits.push_back(std::move(w));
        deferred = true;
        return {};
    }
    if (cmd == "log") {
        // Held until the reply is built, because OnLog reads the flag under the same lock. The
        // guard also releases it if value throws on a wrong type.
        std::lock_guard lock(m_Mutex);
        client->subscribed = request.value("subscribe", true);
        return {{"subscribed", client->subscribed}};
    }
    if (cmd == "screenshot") {
        platform::RenderSystem* renderer = platform::RenderSystem::Current();
        // Before the first drawn frame there is no picture to read back.
        if (!renderer || renderer->framesDrawn() == 0)
            throw RequestError{"screenshots need the renderer: run with --render offscreen or --window"};
        // The PNG travels in the reply; the port never writes files where a client asks.
        const int w = renderer->width(), h = renderer->height();
        std::vector<std::uint8_t> pixels = renderer->ReadPixels();
        std::string png;
        stbi_flip_vertically_on_write(1);  // the frame comes bottom row first
        // The encoder hands its output to the callback, which appends it to png. Four bytes per
        // pixel make the row stride w * 4, so a frame 640 wide has rows of 2560 bytes.
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                           static_cast<std::size_t>(size));
            },
            &png, w, h, 4, pixels.data(), w * 4);
        if (png.empty()) throw RequestError{"the frame could not be encoded"};
        // JSON text cannot hold raw bytes, hence Base64, which makes the image about a third
        // larger. The whole reply must fit within maxPendingBytes, or Send drops the client.
        return {{"width", w}, {"height", h}, {"frame", renderer->framesDrawn()}, {"png", Base64(png)}};
    }
    throw RequestError{"unknown command \"" + cmd + "\""};
}

}  // namespace automation
