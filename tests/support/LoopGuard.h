// A guard for tests that run a walk over a document to its end (find, spelling, the
// overused-words searches, ...): a walk that stands still would keep the test busy for good,
// so when the guarded scope has not ended within its limit the guard names the walk on the
// error stream and ends the test program with a failure. The limit is far above the time
// the walk needs: it bounds a hang, it does not time the work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace mv::test {

class TLoopGuard {
public:
    explicit TLoopGuard(std::string Walk, std::chrono::seconds Limit = std::chrono::seconds(120))
        : FWalk(std::move(Walk)), FWatch([this, Limit] {
              std::unique_lock<std::mutex> Lock(FMutex);
              if (!FEnded.wait_for(Lock, Limit, [this] { return FDone; })) {
                  std::fprintf(stderr, "FAILED: %s did not end: the walk stands still\n",
                               FWalk.c_str());
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          }) {}
    ~TLoopGuard() {
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FDone = true;
        }
        FEnded.notify_one();
        FWatch.join();
    }
    TLoopGuard(const TLoopGuard&) = delete;
    TLoopGuard& operator=(const TLoopGuard&) = delete;

private:
    std::string FWalk;
    std::mutex FMutex;
    std::condition_variable FEnded;
    bool FDone = false;
    std::thread FWatch;
};

} // namespace mv::test
