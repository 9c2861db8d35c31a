// Linked pictures after loading and the HTTP downloader. Web pictures come from a small HTTP
// server on 127.0.0.1 that each test starts and stops; nothing reaches any other host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/LinkedPictures.h"
#include "files/LoadDocument.h"
#include "formats/images/PictureFormats.h"
#include "foundation/Options.h"
#include "platform/base/Streams.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "platform/http/HttpDownload.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using platform::THttpOutcome;

// A W x H PNG, white with a black middle third or all white.
std::string MakePng(int32_t W, int32_t H, bool Blank) {
    // With Blank false the rows where Y < H / 3 get the colour and the rest is white: rows 0 and 1
    // of a 6 x 6 picture, rows 0 to 2 of a 9 x 9 one. The band has to lie outside the middle
    // third, or IsBlankPicture would take the picture for a placeholder. A height below 3 gives no
    // coloured row at all.
    platform::TBitmap B;
    B.SetSize(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            B.SetPixel(X, Y, Blank ? 0xFFFFFF : (Y < H / 3 ? 0x0000FF : 0xFFFFFF));
    // The lookup yields a factory that is called at once, so the picture formats must be
    // registered first. SetUp does that before a test body runs, which is why servers and pictures
    // are made inside the tests.
    auto Png = platform::TPicture::FindFileFormat("png")();
    Png->Assign(B);
    platform::TMemoryStream S;
    Png->SaveToStream(S);
    return std::string(S.Bytes().begin(), S.Bytes().end());
}

// Gives two lower-case digits per byte, high half first, as \pict data in RTF expects. The loop
// variable is unsigned so that a byte such as 0x89 gives the indexes 8 and 9 and not a negative
// one.
std::string Hex(const std::string& Bytes) {
    static const char* D = "0123456789abcdef";
    std::string R;
    for (unsigned char C : Bytes) {
        R += D[C >> 4];
        R += D[C & 15];
    }
    return R;
}

// ---- A tiny HTTP server ------------------------------------------------------------------

class TTestServer {
public:
    // Initialised before the constructor body starts the acceptor thread and not changed
    // afterwards, so the workers read it without the lock.
    std::string Png = MakePng(6, 6, false);

    TTestServer() {
        Listener = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed structure leaves the port at 0, which makes the system choose a free one at
        // bind. Test runs side by side therefore don't fight over a fixed port.
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int One = 1;
        setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        EXPECT_EQ(bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
        EXPECT_EQ(listen(Listener, 16), 0);
        socklen_t Len = sizeof A;
        // Reads back the port that bind chose; Url needs it.
        getsockname(Listener, reinterpret_cast<sockaddr*>(&A), &Len);
        Port = ntohs(A.sin_port);
        // Started last, when the socket listens and all members exist, because the loop uses
        // Listener, Stop, Workers and the mutex at once.
        Acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~TTestServer() {
        // Each waiting loop of the server checks this flag, so the joins below end soon even while
        // a /slow reply is being held open.
        Stop = true;
        // The acceptor goes first because it alone adds to Workers. Once it has ended, the list
        // can be walked without the lock, and the listening socket can be closed with nobody
        // polling it.
        Acceptor.join();
        for (auto& T : Workers)
            T.join();
        close(Listener);
    }

    // Path must begin with a slash, since it follows the port number directly.
    std::string Url(const std::string& Path) const {
        return "http://127.0.0.1:" + std::to_string(Port) + Path;
    }
    // A path that was not requested yet gets a new entry of 0, so asking about it is fine. The
    // lock is needed because workers count while the test reads.
    int Hits(const std::string& Path) {
        std::lock_guard<std::mutex> L(M);
        return Counts[Path];
    }
    // Describes the latest request of any path; it is empty when that request carried no Range
    // header.
    std::string LastRange() {
        std::lock_guard<std::mutex> L(M);
        return Range;
    }
    // The length /drop claims for its resource.
    std::atomic<int> DropLength{20000};

private:
    // Polls for 20 ms at a time instead of blocking in accept, so that Stop is noticed. Each
    // connection gets a thread of its own, and a held reply does not keep other requests waiting.
    void AcceptLoop() {
        while (!Stop) {
            pollfd P{Listener, POLLIN, 0};
            if (poll(&P, 1, 20) <= 0) continue;
            const int C = accept(Listener, nullptr, nullptr);
            if (C < 0) continue;
            std::lock_guard<std::mutex> L(M);
            Workers.emplace_back([this, C] {
                Serve(C);
                close(C);
            });
        }
    }

    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
    // up into an error return instead of a SIGPIPE that would end the test program. Giving up
    // quietly is right here, as a downloader may break off a body that is too large.
    void Send(int C, const std::string& S) {
        size_t At = 0;
        while (At < S.size()) {
            const ssize_t N = send(C, S.data() + At, S.size() - At, MSG_NOSIGNAL);
            if (N <= 0) return;
            At += size_t(N);
        }
    }
    // Extra must consist of whole header lines, each with its own line end, because the blank line
    // that closes the header follows it directly.
    void Reply(int C, const std::string& Status, const std::string& Body,
               const std::string& Extra = {}) {
        Send(C, "HTTP/1.1 " + Status + "\r\nContent-Length: " + std::to_string(Body.size()) +
                    "\r\nConnection: close\r\n" + Extra + "\r\n" + Body);
    }

    // Handles one request per connection: reads up to the blank line, notes path and range, then
    // answers by path. The caller closes the socket afterwards, and for replies without a length
    // that close marks the end of the body.
    void Serve(int C) {
        std::string Req;
        char Buf[2048];
        while (Req.find("\r\n\r\n") == std::string::npos && !Stop) {
            pollfd P{C, POLLIN, 0};
            if (poll(&P, 1, 20) <= 0) continue;
            const ssize_t N = recv(C, Buf, sizeof Buf, 0);
            if (N <= 0) return;
            Req.append(Buf, size_t(N));
        }
        // Takes the text between the first two spaces. In "GET /pic.png HTTP/1.1" they are at 3
        // and 12, so 8 characters from position 4 give "/pic.png".
        const size_t Sp = Req.find(' ');
        const std::string Path = Req.substr(Sp + 1, Req.find(' ', Sp + 1) - Sp - 1);
        std::string RangeHeader;
        const size_t R = Req.find("Range: bytes=");
        // "Range: bytes=" is 13 characters long, so "Range: bytes=10000-" leaves "10000-". The
        // search is case-sensitive.
        if (R != std::string::npos) RangeHeader = Req.substr(R + 13, Req.find("\r\n", R) - R - 13);
        {
            // Counted before the reply goes out, so a test that has received its answer also sees
            // the hit.
            std::lock_guard<std::mutex> L(M);
            ++Counts[Path];
            Range = RangeHeader;
        }
        if (Path == "/pic.png" || Path == "/dir/pic.png") {
            Reply(C, "200 OK", Png, "Content-Type: image/png\r\n");
        } else if (Path == "/redirect") {
            Reply(C, "302 Found", "", "Location: /pic.png\r\n");
        } else if (Path == "/redirect-ftp") {
            // This redirect and the next lead from http to another scheme. DownloadOutcomes
            // expects the downloader not to follow them.
            Reply(C, "302 Found", "", "Location: ftp://127.0.0.1/pic.png\r\n");
        } else if (Path == "/redirect-file") {
            Reply(C, "302 Found", "", "Location: file:///etc/hostname\r\n");
        } else if (Path == "/loop") {
            Reply(C, "302 Found", "", "Location: /loop\r\n");
        } else if (Path == "/empty") {
            Reply(C, "200 OK", "");
        } else if (Path == "/nolength") {
            // Without a Content-Length the client can tell the end of the picture only by the
            // closed connection.
            Send(C, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Png);
        } else if (Path == "/big") {
            // Announces its 100,000 bytes, so the size limit can be applied from the header alone.
            Reply(C, "200 OK", std::string(100000, 'x'));
        } else if (Path == "/biglie") {
            // Claims a small body and sends a large one.
            Send(C, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100000, 'x'));
        } else if (Path == "/slow") {
            // Promises 1000 bytes, sends two and then stays silent for up to 5 seconds (500 waits
            // of 10 ms). That outlasts the stall limit of 1000 ms used by the tests, so the client
            // gives up first.
            Send(C, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nab");
            for (int I = 0; I < 500 && !Stop; ++I)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (Path == "/drop") {
            // Read once, because a test changes the value from another thread and the header and
            // body of one reply must agree.
            const int Length = DropLength;
            std::string Body(size_t(Length), 'd');
            // The content depends on the position, so a resume at the wrong offset shows up in the
            // joined file: byte 10,000 must be 'q', as 10,000 % 26 is 16.
            for (int I = 0; I < Length; ++I)
                Body[size_t(I)] = char('a' + I % 26);
            if (RangeHeader.empty()) {
                // Half of it, then the connection goes.
                Send(C, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Length) +
                            "\r\nConnection: close\r\n\r\n" + Body.substr(0, 10000));
            } else {
                // stoi stops at the dash, so "10000-" gives 10,000. With a length of 20,000 the
                // reply carries the remaining 10,000 bytes and the range 10000-19999/20000; with
                // 15,000 it carries 5,000, and the changed total tells the client that the
                // resource is a different one.
                const int From = std::stoi(RangeHeader);
                Send(C, "HTTP/1.1 206 Partial Content\r\nContent-Length: " +
                            std::to_string(Length - From) + "\r\nContent-Range: bytes " +
                            std::to_string(From) + "-" + std::to_string(Length - 1) + "/" +
                            std::to_string(Length) + "\r\nConnection: close\r\n\r\n" +
                            Body.substr(size_t(From)));
            }
        } else {
            Reply(C, "404 Not Found", "missing");
        }
    }

    int Listener = -1;
    int Port = 0;
    std::atomic<bool> Stop{false};
    std::thread Acceptor;
    std::vector<std::thread> Workers;
    // Guards Counts and Range, which worker threads write and tests read, and Workers while the
    // acceptor adds to it.
    std::mutex M;
    std::map<std::string, int> Counts;
    std::string Range;
};

// Picture formats registered and tight download limits for every test; both put back after.
class LinkedPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Downloads go through a replaceable downloader, so it has to be set before a test fetches
        // anything.
        platform::InstallHttpDownloads();
        RegisterPictureFormats();
        // The local server is reached directly, never through a configured proxy.
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        // The parameters are shared by all loads. The copy is taken before they are changed
        // through the reference below, and TearDown writes it back.
        Saved = LinkedPictureDownloadParams();
        auto& P = LinkedPictureDownloadParams();
        P.ConnectTimeoutMs = 2000;
        P.TotalTimeoutMs = 3000;
        P.StallTimeoutMs = 1000;
        SavedWeb = Options.LoadSave.DnldImgsFromWeb;
        Options.LoadSave.DnldImgsFromWeb = true;
    }
    // Runs after a failed assertion too, so a test may change Options or the download limits
    // without restoring them itself.
    void TearDown() override {
        LinkedPictureDownloadParams() = Saved;
        Options.LoadSave.DnldImgsFromWeb = SavedWeb;
        UnregisterPictureFormats();
    }
    std::string ReadFile(const fs::path& P) { return test::ReadFileBytes(P); }

    platform::THttpDownloadParams Saved;
    bool SavedWeb = true;
    test::TempDir Dir;
};

// ---- The downloader ----------------------------------------------------------------------

TEST_F(LinkedPicturesTest, DownloadOutcomes) {
    TTestServer Server;
    platform::THttpDownloadParams P;
    // Lies between the small test picture, which must pass, and the 100,000 bytes of /big, which
    // must not.
    P.MaxBytes = 50000;
    P.TotalTimeoutMs = 3000;
    P.StallTimeoutMs = 1000;
    struct TCase {
        std::string Url;
        bool Ok;
        THttpOutcome Outcome;
        std::string Body; // expected file content when Ok
    };
    // Refused is for an address whose own scheme is not accepted. A redirect to such a scheme, an
    // endless redirect and a 404 all end as NoConnection, while a transfer that began and then
    // stalled or broke off is ConnectionLost.
    const std::vector<TCase> Cases = {
        {Server.Url("/pic.png"), true, THttpOutcome::Complete, Server.Png},
        {Server.Url("/redirect"), true, THttpOutcome::Complete, Server.Png},
        {Server.Url("/empty"), true, THttpOutcome::Complete, ""},
        {Server.Url("/missing"), false, THttpOutcome::NoConnection, ""},
        {Server.Url("/nolength"), true, THttpOutcome::Complete, Server.Png}, // ends with the body
        {Server.Url("/redirect-ftp"), false, THttpOutcome::NoConnection, ""},
        {Server.Url("/redirect-file"), false, THttpOutcome::NoConnection, ""},
        {Server.Url("/loop"), false, THttpOutcome::NoConnection, ""},
        {Server.Url("/big"), false, THttpOutcome::TooLarge, ""},
        {Server.Url("/slow"), false, THttpOutcome::ConnectionLost, ""},
        {Server.Url("/drop"), false, THttpOutcome::ConnectionLost, ""},
        {"ftp://127.0.0.1/pic.png", false, THttpOutcome::Refused, ""},
        {"file:///etc/hostname", false, THttpOutcome::Refused, ""},
        {"gopher://127.0.0.1/", false, THttpOutcome::Refused, ""},
        {"http://127.0.0.1:1/pic.png", false, THttpOutcome::NoConnection, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Url);
        // The same name serves all cases on purpose. /missing comes after /empty has left a file
        // there, so a failure must also leave no file from an earlier download.
        const fs::path File = Dir.path() / "dl.tmp";
        // Starts at a value other than the expected 0, so the check below proves that the call
        // wrote it.
        uint32_t Result = 99;
        THttpOutcome Outcome = THttpOutcome::Complete;
        const bool Ok = platform::HttpDownloadUrl(C.Url, File.string(), Result, platform::hdoSilent,
                                                  P, &Outcome);
        EXPECT_EQ(Ok, C.Ok);
        EXPECT_EQ(Outcome, C.Outcome);
        EXPECT_EQ(Result, 0u);
        if (C.Ok)
            EXPECT_EQ(ReadFile(File), C.Body);
        else
            EXPECT_FALSE(fs::exists(File)) << "a failed download leaves no file";
    }
    // A body past the limit that its header did not announce is stopped too.
    uint32_t Result = 0;
    THttpOutcome Outcome{};
    // /biglie sends 100,000 bytes without a Content-Length, so the limit can only take effect
    // while the body arrives.
    P.MaxBytes = 5000;
    EXPECT_FALSE(platform::HttpDownloadUrl(Server.Url("/biglie"), (Dir.path() / "x").string(),
                                           Result, platform::hdoSilent, P, &Outcome));
    EXPECT_FALSE(fs::exists(Dir.path() / "x"));
}

// A program that links no downloader (the converter) fetches nothing: a web address ends
// without a connection and leaves no file; other addresses are still refused.
TEST_F(LinkedPicturesTest, WithoutDownloaderNothingIsFetched) {
    TTestServer Server;
    // The setter returns the downloader it replaces, which is put back at the end of the test. The
    // assertion below makes sure that there was one, otherwise the test would prove nothing.
    const platform::THttpDownloader Before = platform::SetHttpDownloader(nullptr);
    ASSERT_NE(Before, nullptr);
    const fs::path File = Dir.path() / "dl.tmp";
    uint32_t Result = 99;
    THttpOutcome Outcome = THttpOutcome::Complete;
    EXPECT_FALSE(platform::HttpDownloadUrl(Server.Url("/pic.png"), File.string(), Result,
                                           platform::hdoSilent, {}, &Outcome));
    EXPECT_EQ(Outcome, THttpOutcome::NoConnection);
    EXPECT_EQ(Result, 0u);
    EXPECT_FALSE(fs::exists(File));
    // An address with the wrong scheme is still told apart from a missing connection, so the
    // scheme is judged without help from a downloader.
    EXPECT_FALSE(platform::HttpDownloadUrl("ftp://127.0.0.1/pic.png", File.string(), Result,
                                           platform::hdoSilent, {}, &Outcome));
    EXPECT_EQ(Outcome, THttpOutcome::Refused);
    platform::SetHttpDownloader(Before);
}

TEST_F(LinkedPicturesTest, DownloadAsksOnlyWhenNotSilentAndResumesAfterRetry) {
    TTestServer Server;
    const fs::path File = Dir.path() / "dl.tmp";
    std::vector<std::string> Asked;
    platform::THttpDownloadParams P;
    P.StallTimeoutMs = 1000;
    // Answers yes to the first question only. A second failure thus ends the download instead of
    // retrying for ever.
    P.Ask = [&](const std::string& Text, bool Question) {
        Asked.push_back(Text);
        return Question && Asked.size() == 1; // Retry once
    };
    uint32_t Result = 0;
    // Silent: no question at all.
    EXPECT_FALSE(platform::HttpDownloadUrl(Server.Url("/drop"), File.string(), Result,
                                           platform::hdoSilent, P));
    // P.Ask was set during the silent call, so the empty list shows that hdoSilent takes
    // precedence over it.
    EXPECT_TRUE(Asked.empty());
    // Retry after the connection went at byte 10,000 continues there.
    EXPECT_TRUE(platform::HttpDownloadUrl(Server.Url("/drop"), File.string(), Result, 0, P));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find("has been closed"), std::string::npos);
    // The retry asked just for the part that was missing. Together with the byte check below, this
    // shows that the first 10,000 bytes were kept and joined correctly.
    EXPECT_EQ(Server.LastRange(), "10000-");
    const std::string Got = ReadFile(File);
    ASSERT_EQ(Got.size(), 20000u);
    for (size_t I = 0; I < Got.size(); ++I)
        ASSERT_EQ(Got[I], char('a' + I % 26)) << I;
    // A resource whose length changed in between starts over.
    Asked.clear();
    Server.DropLength = 20000;
    // Shortens the resource between the broken transfer and the retry. The resume at 10,000 then
    // reports a total of 15,000 instead of 20,000, the download begins again from zero, loses its
    // connection once more after 10,000 bytes, and the second question is answered with no.
    P.Ask = [&](const std::string& Text, bool Question) {
        Asked.push_back(Text);
        if (Asked.size() == 1) Server.DropLength = 15000;
        return Question && Asked.size() == 1;
    };
    EXPECT_FALSE(platform::HttpDownloadUrl(Server.Url("/drop"), File.string(), Result, 0, P));
    // The silent call made one request and the resumed one two, so a fourth must come from this
    // download.
    EXPECT_GE(Server.Hits("/drop"), 4);
    EXPECT_FALSE(fs::exists(File));
}

// ---- Addresses and arguments -------------------------------------------------------------

TEST(LinkedPictureAddressTest, SplitAndResolve) {
    // The field name is dropped, quotes keep the space inside one argument, and a doubled
    // backslash within them becomes a single one. Switches come back as arguments of their own
    // with their backslash.
    EXPECT_EQ(SplitFieldArguments("INCLUDEPICTURE \"a b\\\\c.png\" \\d  \\* MERGEFORMAT"),
              (std::vector<std::string>{"a b\\c.png", "\\d", "\\*", "MERGEFORMAT"}));
    EXPECT_EQ(SplitFieldArguments(" INCLUDEPICTURE  "), std::vector<std::string>{});
    struct TCase {
        std::string Base, Link, Address, Scheme, Host, Path;
    };
    // Covers relative links, "..", root links and links that take only the scheme from the base.
    // Parts.Scheme is lower case while Address keeps its spelling, as with FTP. Path has no
    // leading slash and its %20 stays encoded. A drive letter is split off as the scheme "c", so
    // callers must tell it from a real one.
    const std::vector<TCase> Cases = {
        {"", "pics/a.png", "pics/a.png", "", "", "pics/a.png"},
        {"", "http://h.example/x/y.png", "http://h.example/x/y.png", "http", "h.example",
         "x/y.png"},
        {"http://h.example/dir/page.html", "img/a.png", "http://h.example/dir/img/a.png", "http",
         "h.example", "dir/img/a.png"},
        {"http://h.example/dir/sub/page.html", "../a.png", "http://h.example/dir/a.png", "http",
         "h.example", "dir/a.png"},
        {"https://h.example/dir/page.html", "/root.png", "https://h.example/root.png", "https",
         "h.example", "root.png"},
        {"https://h.example/dir/page.html", "//cdn.example/c.png", "https://cdn.example/c.png",
         "https", "cdn.example", "c.png"},
        {"http://h.example", "a.png", "http://h.example/a.png", "http", "h.example", "a.png"},
        {"http://h.example/p.html", "FTP://f.example/a.png", "FTP://f.example/a.png", "ftp",
         "f.example", "a.png"},
        {"", "file:///home/u/a%20b.png", "file:///home/u/a%20b.png", "file", "",
         "home/u/a%20b.png"},
        {"", "C:\\pics\\a.png", "C:\\pics\\a.png", "c", "", "\\pics\\a.png"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Base + " + " + C.Link);
        TAddressParts Parts;
        std::string Address;
        ResolveAddress(C.Base, C.Link, Parts, Address);
        EXPECT_EQ(Address, C.Address);
        EXPECT_EQ(Parts.Scheme, C.Scheme);
        EXPECT_EQ(Parts.Host, C.Host);
        EXPECT_EQ(Parts.Path, C.Path);
    }
}

// ---- The fix-up --------------------------------------------------------------------------

// An RTF document of INCLUDEPICTURE fields, one per link; an empty result gives the reader's
// white placeholder, Result (hex PNG) a picture of its own.
std::string LinkRtf(const std::vector<std::pair<std::string, std::string>>& Fields) {
    std::string R = "{\\rtf1\\ansi ";
    for (const auto& [Link, ResultPng] : Fields) {
        std::string Escaped;
        for (char C : Link) {
            // A backslash starts a control word in RTF, so a link must have it doubled to reach
            // the field code as one. Braces and quotes are not escaped, so links passed in must
            // not contain them.
            if (C == '\\') Escaped += '\\';
            Escaped += C;
        }
        R += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + Escaped +
             "\" \\\\* MERGEFORMAT}{\\fldrslt ";
        // The size is fixed at 6 x 6, which fits the pictures that the tests pass in.
        if (!ResultPng.empty()) R += "{\\pict\\pngblip\\picw6\\pich6 " + Hex(ResultPng) + "}";
        // The paragraph end after each field puts field N at the start of paragraph N, counted
        // from 0. TFixup::PictureOf depends on that.
        R += "}} x\\par ";
    }
    // The closing brace must stay the last character; PastedWebPageResolvesRelativeLinks inserts
    // another field just before it.
    return R + "}";
}

// Loads the RTF and runs the fix-up within the constructor, so hooks and options that should
// affect either must be set before one is created. FileName is assigned between the two steps
// because relative links are resolved against it.
struct TFixup {
    explicit TFixup(const std::string& Rtf, const std::string& FileName = {}) : Load(Rtf) {
        EXPECT_TRUE(Load.Ok);
        Load.Doc->FileName = FileName;
        ResolveLinkedPictures(Load.State);
    }
    int Fields() const { return int(Load.Doc->Fields.size()); }
    // The picture at the start of paragraph Par.
    TDocObject* PictureOf(int32_t Par) { return Load.Doc->GetObjectAt(TDocPos{Par, 0, 0, 0}); }
    test::TRtfLoad Load;
};

TEST_F(LinkedPicturesTest, BlankPlaceholderTest) {
    const std::string Blank = MakePng(9, 9, true), Real = MakePng(9, 9, false);
    // A picture that shows something only in its middle third is still a placeholder.
    platform::TBitmap Mid;
    Mid.SetSize(9, 9);
    for (int32_t Y = 0; Y < 9; ++Y)
        for (int32_t X = 0; X < 9; ++X)
            Mid.SetPixel(X, Y, Y >= 3 && Y <= 5 ? 0 : 0xFFFFFF);
    auto Png = platform::TPicture::FindFileFormat("png")();
    Png->Assign(Mid);
    platform::TMemoryStream S;
    Png->SaveToStream(S);
    TDoc Doc(true);
    TDocPicture P(&Doc);
    // Kind is 1 while Packed holds PNG data and 0 for the metafiles further down; it has to change
    // together with the bytes.
    P.Image->Kind = 1;
    for (const auto& [Bytes, IsBlank] :
         std::vector<std::pair<std::vector<uint8_t>, bool>>{{{Blank.begin(), Blank.end()}, true},
                                                            {{Real.begin(), Real.end()}, false},
                                                            {S.Bytes(), true},
                                                            {{1, 2, 3}, false}}) {
        // The last entry, three bytes that form no picture, must count as not blank.
        P.Image->Packed = Bytes;
        EXPECT_EQ(IsBlankPicture(P), IsBlank);
    }
    // Metafile placeholders, enhanced and old: a white frame with a label in the middle is
    // blank, a bar at the top is not.
    for (const bool Bar : {false, true}) {
        platform::TMetafileRecorder Rec(90, 90);
        Rec.FillRect(TRect{0, 0, 90, 90}, 0xFFFFFF);
        // The label covers rows 40 to 50, inside the middle third of 30 to 60, and is ignored. The
        // bar covers rows 0 to 10, outside it, and makes the picture count as real.
        Rec.FillRect(TRect{20, 40, 70, 50}, 0);
        if (Bar) Rec.FillRect(TRect{0, 0, 90, 10}, 0xFF0000);
        const std::unique_ptr<platform::TEnhMetaFile> Meta = Rec.Close();
        ASSERT_TRUE(Meta);
        P.Image->Kind = 0;
        P.Image->IsWinMetafile = 0;
        P.Image->Packed = Meta->Bits();
        EXPECT_EQ(IsBlankPicture(P), !Bar);
        P.Image->IsWinMetafile = 1;
        // The same drawing converted to the old format. IsWinMetafile must match the bytes, since
        // Kind is 0 for both formats.
        P.Image->Packed = platform::GetWinMetaFileBits(*Meta);
        EXPECT_EQ(IsBlankPicture(P), !Bar);
    }
}

TEST_F(LinkedPicturesTest, LocalFilesRelativeAndAbsolute) {
    const std::string Png = MakePng(6, 6, false);
    fs::create_directories(Dir.path() / "pics");
    // The stream is a temporary, so the file is written out and closed at the end of the
    // statement, before the load reads it.
    std::ofstream(Dir.path() / "pics" / "a.png", std::ios::binary) << Png;
    // A picture file with a misleading name is found by its content.
    std::ofstream(Dir.path() / "pics" / "b.dat", std::ios::binary) << Png;
    const std::string Abs = (Dir.path() / "pics" / "a.png").string();
    const std::string DocName = (Dir.path() / "doc.rtf").string();
    TFixup F(LinkRtf({{"pics/a.png", ""},
                      {Abs, ""},
                      {"file://" + (Dir.path() / "pics" / "b.dat").string(), ""},
                      {"pics/none.png", ""}}),
             DocName);
    // Three resolved fields are gone; the missing file's field stays with its placeholder.
    ASSERT_EQ(F.Fields(), 1);
    // The field that stays has its code written anew: the link is quoted again and the MERGEFORMAT
    // switch from LinkRtf is gone.
    EXPECT_EQ(F.Load.Doc->Fields[0]->Code,
              "INCLUDEPICTURE \"" + QuoteFieldText("pics/none.png") + "\"");
    for (int32_t Par = 0; Par < 3; ++Par) {
        TDocObject* O = F.PictureOf(Par);
        ASSERT_TRUE(O) << Par;
        // Equal bytes mean that the file's content was stored as it is, not decoded and encoded
        // again.
        EXPECT_EQ(O->Image->Packed, std::vector<uint8_t>(Png.begin(), Png.end())) << Par;
        EXPECT_FALSE(IsBlankPicture(*O));
    }
    ASSERT_TRUE(F.PictureOf(3));
    EXPECT_TRUE(IsBlankPicture(*F.PictureOf(3)));
    // Old placeholders left the object list: one picture per paragraph.
    EXPECT_EQ(F.Load.Doc->Objects.size(), 4u);
    // Without a document file a relative link has nothing to resolve against.
    TFixup NoFile(LinkRtf({{"pics/a.png", ""}}));
    EXPECT_EQ(NoFile.Fields(), 1);
}

TEST_F(LinkedPicturesTest, RealPictureLosesItsFieldWithoutReadingAnything) {
    TTestServer Server;
    const std::string Png = MakePng(6, 6, false);
    TFixup F(LinkRtf({{Server.Url("/pic.png"), Png}, {"\\d", ""}}));
    // The real picture stays as a plain picture; the field of "\d" alone (no link) stays.
    EXPECT_EQ(F.Fields(), 1);
    EXPECT_EQ(F.PictureOf(0)->Image->Packed, std::vector<uint8_t>(Png.begin(), Png.end()));
    // The link does lead to a working picture, so zero hits show that the fetch was skipped and
    // did not merely fail.
    EXPECT_EQ(Server.Hits("/pic.png"), 0);
}

TEST_F(LinkedPicturesTest, WebPicturesDownloadedOncePerLoad) {
    TTestServer Server;
    // Results are remembered by the link's address, failures included. /redirect is a different
    // address from /pic.png, so the same picture is fetched a second time behind it.
    TFixup F(LinkRtf({{Server.Url("/pic.png"), ""},
                      {Server.Url("/redirect"), ""},
                      {Server.Url("/pic.png"), ""},
                      {Server.Url("/missing"), ""},
                      {Server.Url("/missing"), ""},
                      {"ftp://127.0.0.1/pic.png", ""}}));
    EXPECT_EQ(Server.Hits("/pic.png"), 2); // once itself, once behind the redirect
    EXPECT_EQ(Server.Hits("/missing"), 1);
    // The two missing pictures and the ftp link stay fields.
    EXPECT_EQ(F.Fields(), 3);
    const std::vector<uint8_t> Png(Server.Png.begin(), Server.Png.end());
    for (int32_t Par : {0, 1, 2})
        EXPECT_EQ(F.PictureOf(Par)->Image->Packed, Png) << Par;
    EXPECT_NE(F.PictureOf(0), F.PictureOf(2)) << "each field gets a picture of its own";
    for (int32_t Par : {3, 4, 5})
        EXPECT_TRUE(IsBlankPicture(*F.PictureOf(Par))) << Par;
    // No temporary file of the downloads is left.
    for (const auto& E : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_EQ(E.path().filename().string().rfind("~Vuz", 0), std::string::npos) << E.path();
}

// A download shows "Retrieving ..." with the load's progress put aside and brought back
// around it; a document loaded without progress display shows nothing.
TEST_F(LinkedPicturesTest, DownloadsShowTheirProgressUnlessTheLoadShowsNone) {
    TTestServer Server;
    struct TRecorder : TProgressReport {
        std::vector<std::string> Log;
        void BeginProgress(int32_t Total, const std::string& Message) override {
            Log.push_back("begin " + std::to_string(Total) + " " + Message);
        }
        void EndProgress(bool Complete) override {
            Log.push_back(Complete ? "end complete" : "end incomplete");
        }
        void SaveProgress() override { Log.push_back("aside"); }
        void RestoreProgress() override { Log.push_back("back"); }
    } Recorder;
    const std::string Rtf = LinkRtf(
        {{Server.Url("/pic.png"), ""}, {Server.Url("/missing"), ""}, {Server.Url("/pic.png"), ""}});
    std::vector<std::vector<std::string>> Logs;
    for (const bool Quiet : {false, true}) {
        // Each pass needs a fresh document, as the fix-up replaces the fields it resolves.
        test::TRtfLoad Load(Rtf);
        DocFiles(*Load.Doc).NoProgress = Quiet;
        Recorder.Log.clear();
        // The hook outlives this test while Recorder is a local object, so the old value is put
        // back right after the call.
        TProgressReport* const SavedReport = DocumentHooks().ProgressReport;
        test::SetDocumentHook(&TDocumentHooks::ProgressReport, &Recorder);
        ResolveLinkedPictures(Load.State);
        test::SetDocumentHook(&TDocumentHooks::ProgressReport, SavedReport);
        Logs.push_back(Recorder.Log);
    }
    // Builds the expected line from the resolved parts, since the message shows host and path
    // without the scheme.
    const auto Shown = [&](const std::string& Path) {
        TAddressParts Parts;
        std::string Address;
        ResolveAddress("", Server.Url(Path), Parts, Address);
        return "begin 0 Retrieving \"" + Parts.Host + "/" + Parts.Path + "\" ...";
    };
    // Fields are visited last to first; the picture named twice is fetched once. Once the
    // download names the picture's size (when the downloader reports the length the server
    // gave), the bar starts again with that total.
    const std::string Png = std::to_string(Server.Png.size());
    std::vector<std::string> Shown0 = Logs[0];
    // substr(8) cuts off "begin 0 ", which is 8 characters, so the same message can be looked for
    // with the picture's size as total.
    const auto Sized =
        std::find(Shown0.begin(), Shown0.end(), "begin " + Png + " " + Shown("/pic.png").substr(8));
    if (Sized != Shown0.end()) {
        // Position 2 comes after "aside" and the first "begin 0". The line is then removed, so one
        // expected list serves whether or not a length was reported.
        EXPECT_EQ(Sized - Shown0.begin(), 2) << "the total follows the first display";
        Shown0.erase(Sized);
    }
    // Field 2 fetches the picture, field 1 fails on /missing, and field 0 reuses the first result
    // without any display. That makes two groups of four entries for three fields.
    EXPECT_EQ(Shown0,
              (std::vector<std::string>{"aside", Shown("/pic.png"), "end complete", "back", "aside",
                                        Shown("/missing"), "end incomplete", "back"}));
    EXPECT_EQ(Logs[1], std::vector<std::string>{});
}

TEST_F(LinkedPicturesTest, OptionOffKeepsWebLinks) {
    TTestServer Server;
    Options.LoadSave.DnldImgsFromWeb = false;
    TFixup F(LinkRtf({{Server.Url("/pic.png"), ""}}));
    EXPECT_EQ(F.Fields(), 1);
    EXPECT_EQ(Server.Hits("/pic.png"), 0);
}

// The load runs the fix-up: a document file whose linked picture lies beside it.
TEST_F(LinkedPicturesTest, LoadingAFileResolvesItsLinks) {
    TTestServer Server;
    const std::string Png = MakePng(6, 6, false);
    test::WriteFileBytes(Dir.path() / "a.png", Png);
    const fs::path DocFile = Dir.path() / "doc.rtf";
    // The first link is relative and resolves only because LoadDocument is given the document's
    // file name; the second needs the download option that SetUp turned on.
    test::WriteFileBytes(DocFile, LinkRtf({{"a.png", ""}, {Server.Url("/pic.png"), ""}}));
    test::TFakeServices Services;
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.Source = 0;
    O.Format = dfmtRtf;
    O.FileName = DocFile.string();
    ASSERT_TRUE(LoadDocument(Doc, O));
    int32_t Pictures = 0;
    // A link that failed would leave its blank placeholder among the objects, so only pictures
    // that really arrived are counted.
    for (const auto& Obj : Doc.Objects)
        if (!IsBlankPicture(*Obj)) ++Pictures;
    EXPECT_EQ(Pictures, 2);
    EXPECT_TRUE(Doc.Fields.empty());
    EXPECT_EQ(Server.Hits("/pic.png"), 1);
}

// Supplies the address of the page a paste came from, which takes the place of the document file
// name when relative links are resolved.
class TBaseHost : public TLoadHost {
public:
    std::string Base;
    std::string ClipboardBaseAddress() override { return Base; }
};

TEST_F(LinkedPicturesTest, PastedWebPageResolvesRelativeLinks) {
    TTestServer Server;
    TBaseHost Host;
    Host.Base = Server.Url("/dir/page.html");
    TFilesHooks Saved = FilesHooks();
    TFilesHooks H = Saved;
    // Only the Load hook is replaced in the copy; the others stay as they were. Host must live for
    // as long as the hooks point to it.
    H.Load = &Host;
    SetFilesHooks(H);
    std::string Rtf = LinkRtf({{"pic.png", ""}, {"gone.png", ""}});
    // Inserted before the closing brace, so the hyperlink becomes part of the document's last
    // paragraph.
    Rtf.insert(Rtf.size() - 1, "{\\field{\\*\\fldinst HYPERLINK \"sub/page2.html\" \\\\l \"top\"}"
                               "{\\fldrslt link}}\\par ");
    TFixup F(Rtf);
    // Can be put back already, since the load and the fix-up both ran in the TFixup constructor.
    SetFilesHooks(Saved);
    EXPECT_EQ(Server.Hits("/dir/pic.png"), 1);
    // The picture that was found lost its field; the missing picture and the hyperlink remain.
    EXPECT_EQ(F.Fields(), 2);
    // The field that stays holds the absolute address; so does the hyperlink.
    std::vector<std::string> Codes;
    for (const auto& Fld : F.Load.Doc->Fields)
        Codes.push_back(Fld->Code);
    EXPECT_NE(std::find(Codes.begin(), Codes.end(),
                        "INCLUDEPICTURE \"" + Server.Url("/dir/gone.png") + "\""),
              Codes.end());
    // The relative page address became absolute, and the place "top" within it was kept as a
    // separate argument.
    EXPECT_NE(std::find(Codes.begin(), Codes.end(),
                        BuildHyperlinkCode(Server.Url("/dir/sub/page2.html"), "top", "")),
              Codes.end());
}

} // namespace
} // namespace mv
