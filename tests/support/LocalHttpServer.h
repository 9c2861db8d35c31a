// A small HTTP server on 127.0.0.1 for tests: it serves fixed answers by path, one connection
// at a time, from a thread the test starts (constructor) and stops (destructor). Tests of
// downloads use it so that they never reach an outside host.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mv::test {

// Answers HTTP requests on a loopback port from a background thread. The constructor opens the
// socket and starts Serve, which accepts one connection at a time and hands it to Answer; that
// reads the request head, records the path and sends the stored answer, or a 404 for an unknown
// path. The test's thread and the server thread share the answers and the request list under
// FLock. The destructor stops the loop and waits for the thread.
class TLocalHttpServer {
public:
    struct TAnswer {
        int Status = 200;
        std::string Body;
        bool Chunked = false; // sent without a length, in chunks
    };

    TLocalHttpServer() {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // sin_port stays 0, so the system picks a free port and getsockname reads it back; test
        // runs side by side do not collide.
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Len = sizeof A;
        // On any failure FPort stays 0 and no thread starts. Tests should check Running() before
        // they use Root().
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&A), Len) != 0 ||
            ::listen(FListen, 8) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &Len) != 0)
            return;
        FPort = ntohs(A.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLocalHttpServer() {
        FStop = true;
        // Join before closing, since Serve uses FListen until it returns. An idle server notices
        // FStop within about 50 ms; a connection being answered is finished first.
        if (FThread.joinable()) FThread.join();
        if (FListen >= 0) ::close(FListen);
    }
    TLocalHttpServer(const TLocalHttpServer&) = delete;
    TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

    bool Running() const { return FPort != 0; }
    // "http://127.0.0.1:<port>/"
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }
    // Path must equal the request's target exactly, with leading slash and query: "/a" does not
    // answer "/a?x=1". A second call for the same path replaces the answer.
    void Set(const std::string& Path, TAnswer Answer) {
        std::lock_guard<std::mutex> G(FLock);
        FAnswers[Path] = std::move(Answer);
    }
    // The paths asked for, in order (with their query).
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> G(FLock);
        return FRequests;
    }

private:
    void Serve() {
        while (!FStop) {
            pollfd P{FListen, POLLIN, 0};
            // The short timeout lets the loop look at FStop even when nobody connects.
            if (::poll(&P, 1, 50) <= 0) continue;
            const int C = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (C < 0) continue;
            Answer(C);
            ::close(C);
        }
    }
    void Answer(int C) {
        std::string Request;
        char Buf[4096];
        // The head may arrive in pieces, so reading goes on until its blank line or 64 KB. A
        // client that is silent for two seconds or hangs up gets no answer, and its request is not
        // recorded.
        while (Request.find("\r\n\r\n") == std::string::npos && Request.size() < 65536) {
            pollfd P{C, POLLIN, 0};
            if (::poll(&P, 1, 2000) <= 0) return;
            const ssize_t N = ::recv(C, Buf, sizeof Buf, 0);
            if (N <= 0) return;
            Request.append(Buf, size_t(N));
        }
        // The path lies between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and 6,
        // which gives "/a".
        const size_t Sp1 = Request.find(' '), Sp2 = Request.find(' ', Sp1 + 1);
        const std::string Path = Request.substr(Sp1 + 1, Sp2 - Sp1 - 1);
        TAnswer A{404, "not here", false};
        {
            // The answer is copied under the lock and sent after its release, so a slow client
            // does not block Set or Requests.
            std::lock_guard<std::mutex> G(FLock);
            FRequests.push_back(Path);
            if (auto It = FAnswers.find(Path); It != FAnswers.end()) A = It->second;
        }
        std::string Out = "HTTP/1.1 " + std::to_string(A.Status) + " X\r\nConnection: close\r\n";
        if (A.Chunked) {
            Out += "Transfer-Encoding: chunked\r\n\r\n";
            // A body of 2500 bytes goes out as chunks of 1000, 1000 and 500, with the sizes in
            // hex: 3e8, 3e8, 1f4. An empty body skips the loop, leaving just the zero chunk that
            // ends every chunked answer.
            for (size_t At = 0; At < A.Body.size(); At += 1000) {
                const std::string Part = A.Body.substr(At, 1000);
                char Size[32];
                std::snprintf(Size, sizeof Size, "%zx\r\n", Part.size());
                Out += Size + Part + "\r\n";
            }
            Out += "0\r\n\r\n";
        } else {
            Out += "Content-Length: " + std::to_string(A.Body.size()) + "\r\n\r\n" + A.Body;
        }
        for (size_t At = 0; At < Out.size();) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return; otherwise SIGPIPE could end the test process.
            const ssize_t N = ::send(C, Out.data() + At, Out.size() - At, MSG_NOSIGNAL);
            if (N <= 0) return;
            At += size_t(N);
        }
    }

    int FListen = -1;
    uint16_t FPort = 0;
    // Atomic because the destructor sets it while the server thread reads it without FLock.
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FLock;
    std::map<std::string, TAnswer> FAnswers;
    std::vector<std::string> FRequests;
};

} // namespace mv::test
