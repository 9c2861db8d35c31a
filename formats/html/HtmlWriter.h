// The HTML writer: a document, or the paragraphs of a range of it, as one HTML page in UTF-8,
// with its pictures and symbol glyphs as files beside it, footnotes and endnotes at the end,
// and in clipboard mode the fragment markers the clipboard's HTML header points at.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Types.h"

namespace mv {

class TSaveState;
class TDoc;
struct TDocRange;

// What the page says of itself (the web-page dialog fills it; without one the writer takes
// the document's properties).
struct TSaveAsWeb_Info {
    WideString Title, Keywords, Author;
    int32_t PictureCount = 0;
    std::string BackgroundFile; // set by the writer: the background picture's file name
};

// The settings of one page.
struct THtmlWriteSettings {
    TSaveAsWeb_Info Info;
    std::string PageFile;       // the page's file (its folder takes the pictures); may be empty
    bool ClipboardMode = false; // fragment markers, "file://" paths
    bool SeparateFolder = true; // pictures in "<page name>_files"
    TColor BackgroundColor = static_cast<TColor>(0x80000000u); // none
    std::string BackgroundPicture; // a picture file written beside the page; empty: none
    int BackgroundFormat = 1;      // the format it is converted to (THtmlPictureFormat)
    bool SmartColors = false;
    std::string WebAddress; // the program's web address in the Generator element
};

// The settings of a save: the web-page options, the document's properties, the save's file
// and the command manager's clipboard mode.
THtmlWriteSettings HtmlSettingsForSave(TSaveState& State);

// Writes the page of State's range with Settings; 0 on success, 2 on a failure.
uint8_t WriteHtmlPage(TSaveState& State, const THtmlWriteSettings& Settings);

// The save pipeline's HTML writer (TFilesHooks::HtmlWriter).
uint8_t WriteHtml(TSaveState& State);

// The HTML writer's clipboard mode for the document windows (TDocWindowServices::
// ClipboardHtml): the range as the clipboard page in a folder.
class TClipboardHtmlWriter;
TClipboardHtmlWriter& HtmlClipboardWriter();

} // namespace mv
