// The clip-name popup at the caret: with "ReplaceAsYouType" on, a clip is requested by typing
// its name behind one to three asterisks ("*name" a clip of any folder, "**name" a folder,
// "***name" a clip of the current folder). This file holds the reading of the request from
// the text before the caret, the entries it lists and the list's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panels/ClipLibrary.h"

namespace mv {

// The most characters looked at before the caret.
constexpr int32_t ClipRequestReach = 260;

struct TClipRequest {
    int32_t Mode = 0;  // a TClipMatchMode; 0 when the text holds no request
    int32_t Start = 0; // offset of the first asterisk in the text (the range to replace)
    std::string Name;  // the text after the asterisks
};

// The request at the end of Text (the caret's paragraph up to the caret). Four or more
// asterisks in a row are no request; a name of fewer than 3 characters is none either, except
// after three asterisks (an empty name lists the whole current folder).
TClipRequest ReadClipRequest(std::string_view Text);

// The entries a request lists, sorted: clip paths, or folder paths ending in "/".
std::vector<std::string> ClipRequestEntries(const TClipRequest& Request, TClipLibFolder* Root);

// Rows the list shows: as many entries as fit in two fifths of the screen, at most all.
int32_t ClipPopupRows(int32_t ScreenHeight, int32_t ItemHeight, int32_t EntryCount);

} // namespace mv
