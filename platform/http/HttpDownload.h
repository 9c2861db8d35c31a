// The HTTP downloader over the system's transfer library, in a target of its own: only a
// program that fetches web resources links it (and the transfer library's chain of network,
// security and directory libraries); tools that only convert files do without it.
#pragma once

#include "platform/system/HttpDownload.h"

namespace mv::platform {

// Makes HttpDownload and HttpDownloadUrl fetch over the network.
void InstallHttpDownloads();

} // namespace mv::platform
