// HTTP downloads: fetches one web resource into a local file. This is the program's stand-in
// for the system's internet library: only http and https addresses are fetched (redirects
// included), with limits on size, time and redirects, so that addresses from documents and
// other outside data can never reach another scheme or fill the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mv::platform {

// Download option bits.
constexpr uint32_t hdoSilent = 0x1;    // no questions or notices; failures end quietly
constexpr uint32_t hdoTryCache = 0x2;  // when the online request fails, try the offline cache
constexpr uint32_t hdoCacheOnly = 0x4; // never go online (only the cache, with hdoTryCache)
// Result bit: the offline cache served the file.
constexpr uint32_t hdrFromCache = 0x1;

// Why a download ended.
enum class THttpOutcome {
    Complete,
    Refused,        // not an http or https address
    NoConnection,   // no answer, or an HTTP error status
    ConnectionLost, // the transfer broke off (a stall or the time limit included)
    TooLarge,       // the resource is larger than the size limit
    WriteFailed,    // the local file could not be written
    Cancelled,      // the caller's Cancelled said so
};

// The limits and the caller's side of a download. The defaults suit pictures and updates.
struct THttpDownloadParams {
    int64_t MaxBytes = int64_t(64) << 20;
    int32_t ConnectTimeoutMs = 15000;
    int32_t TotalTimeoutMs = 120000;
    // No byte for this long ends the transfer.
    int32_t StallTimeoutMs = 30000;
    int32_t MaxRedirects = 5;
    // Shows a question (Retry wanted when true) or, with Question false, a notice. Not called
    // with hdoSilent; empty: every question is answered "no".
    std::function<bool(const std::string& Text, bool Question)> Ask;
    // Bytes written so far against the content length (Total -1 while the server names none).
    std::function<void(int64_t Done, int64_t Total)> Progress;
    // Asked after every block; true stops the download (the partial file goes).
    std::function<bool()> Cancelled;
};

// What fetches an http or https address into a file once HttpDownloadUrl has checked it
// (platform/http installs the network one; without one every download ends NoConnection).
using THttpDownloader = bool (*)(const std::string& Url, const std::string& FileName,
                                 uint32_t Options, const THttpDownloadParams& Params,
                                 THttpOutcome& Outcome);
// Installs the downloader (null: none) and returns the one before.
THttpDownloader SetHttpDownloader(THttpDownloader Fetch);

// The agent text sent with every request.
constexpr const char* HttpAgentText = "Mervolin 1.6";

// Fetches "http://" + Host + "/" + Path (Host may carry a scheme of its own: "https://host")
// into FileName. True when the whole resource was written; an incomplete download never
// leaves the file behind. Result is set to 0 first (hdrFromCache when the cache served the
// file; there is no offline cache here, so it stays 0). Outcome (when given) says why it ended.
bool HttpDownload(const std::string& Host, const std::string& Path, const std::string& FileName,
                  uint32_t& Result, uint32_t Options, const THttpDownloadParams& Params = {},
                  THttpOutcome* Outcome = nullptr);

// The same for a whole address ("http://host/path" or "https://host/path").
bool HttpDownloadUrl(const std::string& Url, const std::string& FileName, uint32_t& Result,
                     uint32_t Options, const THttpDownloadParams& Params = {},
                     THttpOutcome* Outcome = nullptr);

// True for an address whose scheme is http or https (any case).
bool IsHttpAddress(const std::string& Url);

} // namespace mv::platform
