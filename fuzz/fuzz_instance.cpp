// A request on the channel between running instances (platform/system/InstanceChannel): the
// input is the bytes another process sends. The listening instance accepts the connection and
// answers whatever request it can read; checked: a request it answers carries the code and
// the text the bytes say, and a malformed one gets no answer.
#include <cstring>
#include <string>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "platform/system/InstanceChannel.h"

using namespace mv;

namespace {

platform::TInstanceServer& Server() {
    static platform::TInstanceServer* S = [] {
        // The sockets go to the scratch folder, never to the user's runtime folder.
        setenv("XDG_RUNTIME_DIR", fuzz::ScratchFolder().c_str(), 1);
        auto* New = new platform::TInstanceServer;
        if (!New->Listen()) fuzz::Fail("fuzz_instance", "the server cannot listen");
        return New;
    }();
    return *S;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 8192) return 0;
    platform::TInstanceServer& S = Server();
    int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return 0;
    sockaddr_un Addr{};
    Addr.sun_family = AF_UNIX;
    std::strncpy(Addr.sun_path, S.Endpoint().c_str(), sizeof Addr.sun_path - 1);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) != 0) {
        close(Fd);
        return 0;
    }
    if (Size > 0 && send(Fd, Data, Size, MSG_NOSIGNAL) != ssize_t(Size)) {
        close(Fd);
        return 0;
    }
    shutdown(Fd, SHUT_WR);
    bool Answered = false;
    uint32_t Code = 0;
    std::string Text;
    S.ServePending([&](uint32_t C, const std::string& T) {
        Answered = true;
        Code = C;
        Text = T;
        return int32_t(C ^ 0x5A5A);
    });
    // What a well-formed request says: the magic, the code, the length, then the text.
    const bool WellFormed = Size >= 12 && std::memcmp(Data, "MVI1", 4) == 0;
    uint32_t SaidCode = 0, SaidSize = 0;
    if (WellFormed)
        for (int i = 0; i < 4; ++i) {
            SaidCode |= uint32_t(Data[4 + i]) << (8 * i);
            SaidSize |= uint32_t(Data[8 + i]) << (8 * i);
        }
    const bool Complete =
        WellFormed && SaidSize <= platform::MaxInstanceText && Size - 12 >= SaidSize;
    if (Answered != Complete)
        fuzz::Fail("fuzz_instance", "answered a malformed request, or not a good one");
    if (Answered) {
        if (Code != SaidCode) fuzz::Fail("fuzz_instance", "the code changed on the way");
        if (Text != std::string(reinterpret_cast<const char*>(Data) + 12, SaidSize))
            fuzz::Fail("fuzz_instance", "the text changed on the way");
        unsigned char In[4];
        if (recv(Fd, In, sizeof In, MSG_WAITALL) != 4)
            fuzz::Fail("fuzz_instance", "no answer came back");
        uint32_t Answer = 0;
        for (int i = 0; i < 4; ++i)
            Answer |= uint32_t(In[i]) << (8 * i);
        if (Answer != (SaidCode ^ 0x5A5A)) fuzz::Fail("fuzz_instance", "a wrong answer came back");
    }
    close(Fd);
    return 0;
}
