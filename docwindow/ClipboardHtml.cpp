/*
 * Turns a web page written to disk into clipboard data, and finds the source address in pasted
 * data. RenderHtmlClip makes the temporary folder, has the installed writer put its page there,
 * reads that page into memory, wipes the file and hands the text to HtmlClipboardData, which puts
 * the offset header in front. Data is assigned in that last step, so a failed call leaves it as it
 * was. HtmlSourceUrl stands apart from this path and works on the data alone.
 */
#include "docwindow/ClipboardHtml.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "docwindow/Hooks.h"
#include "foundation/Files.h"
#include "foundation/Links.h"

namespace mv {

namespace {

// Each offset of the header is written with ten digits, so the header's length is fixed.
constexpr const char* HtmlHeaderPattern = "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\n"
                                          "StartFragment:%010zu\r\nEndFragment:%010zu\r\n";

std::string HtmlHeader(size_t StartHtml, size_t EndHtml, size_t StartFragment, size_t EndFragment) {
    char Buffer[128];
    // Four ten-digit offsets bring the text to 105 characters, so it fits the buffer with its
    // closing zero.
    const int N = std::snprintf(Buffer, sizeof Buffer, HtmlHeaderPattern, StartHtml, EndHtml,
                                StartFragment, EndFragment);
    return std::string(Buffer, size_t(N));
}

bool EndsSourceUrl(unsigned char C) {
    switch (C) {
    case '[':
    case ']':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case 132:
    case 147:
    case 148:
    case 171:
    case 187:
        return true;
    default:
        return C < 32;
    }
}

} // namespace

TClipboardHtmlWriter& ClipboardHtmlWriter() {
    static TClipboardHtmlWriter Default;
    TClipboardHtmlWriter* Installed = DocWindowServices().ClipboardHtml;
    return Installed ? *Installed : Default;
}

std::string HtmlClipFolder() {
    std::string Temp;
    GetTempFolder(Temp);
    if (!Temp.empty() && Temp.back() != '/') Temp += '/';
    return Temp + HtmlClipFolderName + "/";
}

bool HtmlClipboardData(const std::string& Page, std::string& Data) {
    const std::string Start = HtmlStartFragment, End = HtmlEndFragment;
    const size_t StartAt = Page.find(Start);
    if (StartAt == std::string::npos) return false;
    const size_t EndAt = Page.find(End, StartAt + Start.size());
    if (EndAt == std::string::npos) return false;
    const size_t HeaderSize = HtmlHeader(0, 0, 0, 0).size();
    // Offsets count from the start of the header. A start marker at 50 gives 105 + 50 + 22 = 177,
    // and an end marker at 100 gives 105 + 100 - 2 = 203. When the markers touch, the maximum
    // below yields an empty fragment instead of an end before its start.
    const size_t FragmentStart = HeaderSize + StartAt + Start.size();
    // The line end in front of the end marker is not part of the fragment.
    const size_t FragmentEnd = std::max(FragmentStart, HeaderSize + EndAt - 2);
    Data = HtmlHeader(HeaderSize, HeaderSize + Page.size(), FragmentStart, FragmentEnd) + Page;
    return true;
}

bool RenderHtmlClip(TDoc& Doc, const TDocRange& Range, std::string& Data) {
    const std::string Folder = HtmlClipFolder();
    std::error_code Ec;
    std::filesystem::create_directories(Folder, Ec);
    if (Ec) return false;
    if (!ClipboardHtmlWriter().SaveDocAsWebPage(Doc, Range, Folder)) return false;
    const std::string File = Folder + HtmlClipFileName;
    std::string Page;
    {
        std::ifstream In(File, std::ios::binary);
        if (!In) return false;
        Page.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    // The inner block has closed the stream by now, so the file is no longer held open here.
    WipeFile(File);
    return HtmlClipboardData(Page, Data);
}

std::string HtmlSourceUrl(const std::string& Data) {
    static const std::string Key = "SourceURL:";
    const size_t At = Data.find(Key);
    if (At == std::string::npos) return {};
    size_t From = At + Key.size(), To = From;
    // With "SourceURL: a b " and a line end, the scan stops at the carriage return and the two
    // trims leave "a b".
    while (To < Data.size() && !EndsSourceUrl(static_cast<unsigned char>(Data[To])))
        ++To;
    while (From < To && Data[From] == ' ')
        ++From;
    while (To > From && Data[To - 1] == ' ')
        --To;
    return Data.substr(From, To - From);
}

} // namespace mv
