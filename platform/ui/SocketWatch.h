// Runs a handler on the main thread whenever a file descriptor becomes readable (a listening
// socket with a connection waiting), from the event loop, so nothing blocks waiting for it.
#pragma once

#include <functional>
#include <memory>

namespace mv::platform {

struct TSocketWatchImpl;

class TSocketWatch {
public:
    // Watches Fd (not owned) until destroyed; Fd < 0 watches nothing.
    TSocketWatch(int Fd, std::function<void()> OnReadable);
    ~TSocketWatch();
    TSocketWatch(const TSocketWatch&) = delete;
    TSocketWatch& operator=(const TSocketWatch&) = delete;

    void SetEnabled(bool Value);
    bool Enabled() const;

private:
    std::unique_ptr<TSocketWatchImpl> FImpl;
};

} // namespace mv::platform
