// The HTML form of a copy: the page that the HTML writer makes of a range in its clipboard
// mode, with the clipboard header in front that gives the offsets of the page and of the
// copied fragment in it; and the source address that pasted HTML data carries.
#pragma once

#include <string>

#include "foundation/DocPos.h"

namespace mv {

class TDoc;

// The HTML writer in clipboard mode, installed through TDocWindowServices::ClipboardHtml.
class TClipboardHtmlWriter {
public:
    virtual ~TClipboardHtmlWriter() = default;
    // Writes Range of Doc as the page HtmlClipFileName into Folder (which ends with a slash),
    // the range between HtmlStartFragment and HtmlEndFragment, its pictures beside it. False
    // when no page was written; then no HTML is offered (the default).
    virtual bool SaveDocAsWebPage(TDoc& /*Doc*/, const TDocRange& /*Range*/,
                                  const std::string& /*Folder*/) {
        return false;
    }
};

// The installed writer, or the default that writes nothing.
TClipboardHtmlWriter& ClipboardHtmlWriter();

inline constexpr const char* HtmlClipFolderName = "VuzHTMLClip";
inline constexpr const char* HtmlClipFileName = "clip.htm";
inline constexpr const char* HtmlStartFragment = "<!--StartFragment-->\r\n";
inline constexpr const char* HtmlEndFragment = "<!--EndFragment-->\r\n";

// The folder of the HTML rendering: the temporary folder's HtmlClipFolderName, with a slash.
std::string HtmlClipFolder();

// The clipboard data of a page: the header "Version:0.9", StartHTML, EndHTML, StartFragment
// and EndFragment (ten-digit byte offsets into the data) and the page. False when the page
// lacks a fragment marker.
bool HtmlClipboardData(const std::string& Page, std::string& Data);

// Renders Range of Doc as HTML clipboard data through the writer: the page is written into
// the HTML folder, read and its file wiped (its pictures stay). False when there is no page.
bool RenderHtmlClip(TDoc& Doc, const TDocRange& Range, std::string& Data);

// The source address that HTML clipboard data carries after "SourceURL:", up to the first
// control character, bracket, brace, bar, caret, grave accent or typographic quote; blanks
// kept inside, trimmed at both ends. "" when absent.
std::string HtmlSourceUrl(const std::string& Data);

} // namespace mv
