// The channel between running instances of the program: every instance listens on a local
// socket in a folder private to the user, and a starting instance finds the others there and
// sends them one request at a time (a code and a text), waiting for a numeric answer.
// Only processes of the same user can reach the folder, and the server checks the peer's
// user on every connection as well.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv::platform {

// The folder of the instances' sockets, with a trailing "/": "mervolin" in the user's runtime
// folder ($XDG_RUNTIME_DIR), else "mervolin-<uid>-instances" in the system temporary folder.
// Made with mode 0700; empty when it cannot be made or is not a real folder owned by this
// user with no access for others.
std::string InstanceFolder();

// The requests' texts are cut to this many bytes.
constexpr size_t MaxInstanceText = 4096;

// One listening instance. Requests are answered only when ServePending runs, on the thread
// that owns the server (the main window's, woken by a watch on Fd()).
class TInstanceServer {
public:
    using THandler = std::function<int32_t(uint32_t Code, const std::string& Text)>;

    TInstanceServer() = default;
    ~TInstanceServer();
    TInstanceServer(const TInstanceServer&) = delete;
    TInstanceServer& operator=(const TInstanceServer&) = delete;

    // Creates the socket "<pid>.sock" (a second server of one process takes "<pid>-N.sock");
    // false when the folder or the socket cannot be made.
    bool Listen();
    bool Listening() const { return FFd >= 0; }
    // The listening socket, for a readiness watch; -1 when not listening.
    int Fd() const { return FFd; }
    const std::string& Endpoint() const { return FPath; }
    // Accepts every waiting connection and answers its request with Handler. A connection
    // from another user, or a malformed request, is closed without an answer.
    void ServePending(const THandler& Handler);
    // Marks this instance as the one most recently active: a search finds it first.
    void MarkActive();
    // Stops listening and removes the socket.
    void Close();

private:
    int FFd = -1;
    std::string FPath;
};

// The sockets of the running instances, the most recently active first. Sockets left behind
// by instances that ended are removed on the way.
std::vector<std::string> ListInstanceEndpoints();

// Sends one request to an instance and waits up to TimeoutMs for its answer. False when the
// instance cannot be reached or gave no answer in time (callers count that as answer 0).
bool SendInstanceRequest(const std::string& Endpoint, uint32_t Code, const std::string& Text,
                         int32_t& Answer, int TimeoutMs);

} // namespace mv::platform
