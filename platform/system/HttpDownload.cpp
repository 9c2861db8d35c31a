/*
 * Checks a web address and passes the download to whichever downloader is installed; no network
 * code runs here. HttpDownload only builds an address and goes on to HttpDownloadUrl, which does
 * the checks. The installed function is a process-wide atomic pointer, null at the start.
 */
#include "platform/system/HttpDownload.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace mv::platform {

namespace {

std::atomic<THttpDownloader> Downloader{nullptr};

} // namespace

THttpDownloader SetHttpDownloader(THttpDownloader Fetch) {
    // Swapped in one step, so a caller can keep the returned pointer and put it back later.
    return Downloader.exchange(Fetch);
}

bool IsHttpAddress(const std::string& Url) {
    const size_t Colon = Url.find("://");
    if (Colon == std::string::npos) return false;
    std::string Scheme = Url.substr(0, Colon);
    std::transform(Scheme.begin(), Scheme.end(), Scheme.begin(),
                   [](char C) { return char(std::tolower(uint8_t(C))); });
    return (Scheme == "http" || Scheme == "https") && Colon + 3 < Url.size();
}

bool HttpDownload(const std::string& Host, const std::string& Path, const std::string& FileName,
                  uint32_t& Result, uint32_t Options, const THttpDownloadParams& Params,
                  THttpOutcome* Outcome) {
    const std::string Url =
        (Host.find("://") != std::string::npos ? Host : "http://" + Host) + "/" + Path;
    return HttpDownloadUrl(Url, FileName, Result, Options, Params, Outcome);
}

bool HttpDownloadUrl(const std::string& Url, const std::string& FileName, uint32_t& Result,
                     uint32_t Options, const THttpDownloadParams& Params, THttpOutcome* Outcome) {
    Result = 0;
    THttpOutcome Dummy;
    THttpOutcome& Out = Outcome ? *Outcome : Dummy;
    if (!IsHttpAddress(Url) || Url.find_first_of(" \r\n\t") != std::string::npos) {
        Out = THttpOutcome::Refused;
        return false;
    }
    // There is no offline cache to serve from, and without a downloader no network.
    const THttpDownloader Fetch = Downloader.load();
    // Fetch is a local copy, so the pointer tested is the one called even if another thread swaps
    // the downloader.
    if ((Options & hdoCacheOnly) || !Fetch) {
        Out = THttpOutcome::NoConnection;
        return false;
    }
    return Fetch(Url, FileName, Options, Params, Out);
}

} // namespace mv::platform
