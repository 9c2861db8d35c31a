#include "platform/http/HttpDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include <unistd.h>

#include "platform/base/FileSystem.h"

namespace mv::platform {

namespace {

constexpr const char* ConnectFailedText =
    "Cannot connect to the remote host %s.\rIf you are not connected to the Internet, please "
    "connect and click Retry.";
constexpr const char* ConnectionClosedText =
    "The Internet connection to the remote host %s has been closed.\rMervolin is unable to "
    "proceed with the updating.\r\rPlease log into the Internet again, then click Retry in "
    "this dialog.\rMervolin will resume downloading automatically.";
constexpr const char* CanceledText =
    "You just canceled updating because of connection problems. You can always choose the "
    "\"Help | Check for Updates\" menu command at a later stage when you have restored your "
    "Internet connection.";
constexpr const char* WriteErrorText = "Error writing file \"%s\"";

// The access types tried in order: the configured proxy settings, then a direct connection.
constexpr int AccessPreconfigured = 0;
constexpr int AccessDirect = 1;

std::string Format1(const char* Pattern, const std::string& Arg) {
    std::string S = Pattern;
    const size_t At = S.find("%s");
    if (At != std::string::npos) S.replace(At, 2, Arg);
    return S;
}

void EnsureCurl() {
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Empties the file and puts the writing position at its start.
bool TruncateFile(std::FILE* File) {
    return std::fflush(File) == 0 && ftruncate(fileno(File), 0) == 0 &&
           std::fseek(File, 0, SEEK_SET) == 0;
}

struct TCurlDeleter {
    void operator()(CURL* C) const { curl_easy_cleanup(C); }
};

// How one request ended.
enum class TAttempt {
    Complete,
    NoHandle,  // no connection (the next access type may still reach the server)
    BadAnswer, // the server answered, but with an error status
    Lost,      // the body broke off after the answer began
    Restart,   // the resource changed (or the server ignored the range): start over
    TooLarge,
    WriteFailed,
    Cancelled,
};

struct TTransfer {
    std::FILE* File = nullptr;
    const THttpDownloadParams* Params = nullptr;
    CURL* Curl = nullptr;
    int64_t Done = 0;                   // bytes of the resource in the file
    int64_t Length = 0;                 // the resource's whole length; -1 when not named
    int64_t RangeTotal = -1;            // the whole length a partial answer names
    bool Checked = false;               // the answer's status and length were looked at
    TAttempt Stop = TAttempt::Complete; // why a callback stopped the transfer
    bool Stopped = false;
};

size_t HeaderCallback(char* Data, size_t Size, size_t Count, void* User) {
    auto& T = *static_cast<TTransfer*>(User);
    const size_t N = Size * Count;
    std::string Line(Data, N);
    std::string Lower = Line;
    std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                   [](char C) { return char(std::tolower(uint8_t(C))); });
    if (Lower.rfind("http/", 0) == 0) {
        T.RangeTotal = -1; // a new answer (after a redirect)
    } else if (Lower.rfind("content-range:", 0) == 0) {
        const size_t Slash = Lower.find('/');
        if (Slash != std::string::npos) {
            int64_t V = 0;
            bool Digits = false;
            for (size_t I = Slash + 1; I < Lower.size() && Lower[I] >= '0' && Lower[I] <= '9';
                 ++I) {
                if (V > (int64_t(1) << 50)) break;
                V = V * 10 + (Lower[I] - '0');
                Digits = true;
            }
            if (Digits) T.RangeTotal = V;
        }
    }
    return N;
}

bool Fail(TTransfer& T, TAttempt Why) {
    T.Stop = Why;
    T.Stopped = true;
    return false;
}

// Looks at the final answer's status and length once, before its first byte is kept.
bool CheckAnswer(TTransfer& T) {
    if (T.Checked) return true;
    T.Checked = true;
    long Status = 0;
    curl_easy_getinfo(T.Curl, CURLINFO_RESPONSE_CODE, &Status);
    curl_off_t ContentLength = -1;
    curl_easy_getinfo(T.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &ContentLength);
    if (Status < 200 || Status > 299) return Fail(T, TAttempt::BadAnswer);
    // A server may send the resource without naming its length (a chunked answer): it is
    // complete when the transfer ends without an error.
    int64_t Whole = ContentLength < 0 ? -1 : ContentLength;
    if (T.Done > 0) {
        if (Status != 206) {
            // The server sends the whole resource again: it replaces what the file holds.
            T.Done = 0;
            if (!TruncateFile(T.File)) return Fail(T, TAttempt::WriteFailed);
        } else {
            Whole = T.RangeTotal >= 0                     ? T.RangeTotal
                    : ContentLength >= 0 && T.Length >= 0 ? T.Done + ContentLength
                                                          : -1;
            // Without a length on both sides nothing shows the resource is unchanged.
            if (Whole < 0 || Whole != T.Length) return Fail(T, TAttempt::Restart);
        }
    }
    if (Whole > T.Params->MaxBytes) return Fail(T, TAttempt::TooLarge);
    T.Length = Whole;
    if (T.Params->Progress) T.Params->Progress(T.Done, T.Length);
    return true;
}

size_t WriteCallback(char* Data, size_t Size, size_t Count, void* User) {
    auto& T = *static_cast<TTransfer*>(User);
    const size_t N = Size * Count;
    if (!CheckAnswer(T)) return 0;
    if (T.Params->Cancelled && T.Params->Cancelled()) {
        Fail(T, TAttempt::Cancelled);
        return 0;
    }
    if (T.Done + int64_t(N) > T.Params->MaxBytes) {
        Fail(T, TAttempt::TooLarge);
        return 0;
    }
    if (N > 0 && std::fwrite(Data, 1, N, T.File) != N) {
        Fail(T, TAttempt::WriteFailed);
        return 0;
    }
    T.Done += int64_t(N);
    if (T.Params->Progress) T.Params->Progress(T.Done, T.Length);
    return N;
}

// One request for the resource from byte T.Done on, into the open file.
TAttempt Request(const std::string& Url, int Access, TTransfer& T) {
    std::unique_ptr<CURL, TCurlDeleter> Curl(curl_easy_init());
    if (!Curl) return TAttempt::NoHandle;
    CURL* C = Curl.get();
    T.Curl = C;
    T.Checked = false;
    T.Stopped = false;
    T.RangeTotal = -1;
    const THttpDownloadParams& P = *T.Params;
    curl_easy_setopt(C, CURLOPT_URL, Url.c_str());
    // Outside addresses reach no scheme but these two, redirects included.
    curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(C, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(C, CURLOPT_MAXREDIRS, long(std::max(0, P.MaxRedirects)));
    curl_easy_setopt(C, CURLOPT_USERAGENT, HttpAgentText);
    curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, P.ConnectTimeoutMs)));
    curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, long(std::max(1, P.TotalTimeoutMs)));
    curl_easy_setopt(C, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(C, CURLOPT_LOW_SPEED_TIME, long(std::max(1, P.StallTimeoutMs / 1000)));
    curl_easy_setopt(C, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(P.MaxBytes));
    if (Access == AccessDirect) curl_easy_setopt(C, CURLOPT_NOPROXY, "*");
    if (T.Done > 0) curl_easy_setopt(C, CURLOPT_RESUME_FROM_LARGE, curl_off_t(T.Done));
    curl_easy_setopt(C, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(C, CURLOPT_HEADERDATA, &T);
    curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(C, CURLOPT_WRITEDATA, &T);
    const CURLcode Code = curl_easy_perform(C);
    if (T.Stopped) return T.Stop;
    if (Code == CURLE_OK) {
        // An empty answer never reached the write callback.
        if (!CheckAnswer(T)) return T.Stop;
        if (T.Length >= 0 && T.Done != T.Length) return TAttempt::Lost;
        return std::fflush(T.File) == 0 ? TAttempt::Complete : TAttempt::WriteFailed;
    }
    if (Code == CURLE_FILESIZE_EXCEEDED) return TAttempt::TooLarge;
    // A redirect to another scheme, or too many of them: the server did answer.
    if (Code == CURLE_UNSUPPORTED_PROTOCOL || Code == CURLE_TOO_MANY_REDIRECTS)
        return TAttempt::BadAnswer;
    // Before the answer began nothing usable came back; after it the body broke off.
    return T.Checked ? TAttempt::Lost : TAttempt::NoHandle;
}

std::string HostOf(const std::string& Url) {
    size_t At = Url.find("://");
    At = At == std::string::npos ? 0 : At + 3;
    const size_t End = Url.find_first_of("/?#", At);
    return Url.substr(At, End == std::string::npos ? std::string::npos : End - At);
}

// Fetches an http or https address (HttpDownloadUrl has checked it) into FileName.
bool CurlDownload(const std::string& Url, const std::string& FileName, uint32_t Options,
                  const THttpDownloadParams& Params, THttpOutcome& Out) {
    EnsureCurl();
    const bool Silent = Options & hdoSilent;
    const std::string Host = HostOf(Url);
    auto Ask = [&](const std::string& Text, bool Question) {
        return !Silent && Params.Ask && Params.Ask(Text, Question);
    };

    std::FILE* File = std::fopen(FileName.c_str(), "w+b");
    if (!File) {
        Out = THttpOutcome::WriteFailed;
        return false;
    }
    TTransfer T;
    T.File = File;
    T.Params = &Params;
    int Access = AccessPreconfigured, Worked = -1;
    bool Complete = false;
    for (;;) {
        // Writing goes on at the end of what the file holds.
        if (std::fseek(File, 0, SEEK_END) != 0) {
            Out = THttpOutcome::WriteFailed;
            break;
        }
        const TAttempt A = Request(Url, Access, T);
        if (A == TAttempt::Complete) {
            Complete = true;
            Out = THttpOutcome::Complete;
            break;
        }
        if (A == TAttempt::NoHandle || A == TAttempt::BadAnswer) {
            if (A == TAttempt::NoHandle && Worked < 0 && Access == AccessPreconfigured) {
                Access = AccessDirect;
                continue;
            }
            // An answer that cannot be used counts as a failed connection of a working access.
            if (A == TAttempt::BadAnswer) Worked = Access;
            Out = THttpOutcome::NoConnection;
            if (Ask(Format1(ConnectFailedText, Host), true)) {
                Access = Worked < 0 ? AccessPreconfigured : Worked;
                continue;
            }
            Ask(CanceledText, false);
            break;
        }
        Worked = Access;
        if (A == TAttempt::Restart) {
            T.Done = 0;
            if (!TruncateFile(File)) {
                Out = THttpOutcome::WriteFailed;
                break;
            }
            continue;
        }
        if (A == TAttempt::TooLarge) {
            Out = THttpOutcome::TooLarge;
            break;
        }
        if (A == TAttempt::Cancelled) {
            Out = THttpOutcome::Cancelled;
            break;
        }
        if (A == TAttempt::WriteFailed) {
            Out = THttpOutcome::WriteFailed;
            if (Ask(Format1(WriteErrorText, FileName), true)) continue;
            break;
        }
        // The connection was lost: a Retry resumes where it stopped.
        Out = THttpOutcome::ConnectionLost;
        if (Ask(Format1(ConnectionClosedText, Host), true)) continue;
        Ask(CanceledText, false);
        break;
    }
    std::fclose(File);
    if (!Complete) {
        // An incomplete download never leaves a partial file behind.
        ZeroFileData(FileName);
        RemoveFile(FileName);
    }
    return Complete;
}

} // namespace

void InstallHttpDownloads() {
    SetHttpDownloader(&CurlDownload);
}

} // namespace mv::platform
