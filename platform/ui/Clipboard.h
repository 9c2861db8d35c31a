// The system clipboard: the program's data offered in several formats at once, each format
// named by its MIME type, and the formats and data that the clipboard holds now (whoever put
// them there).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv::platform {

// One format of clipboard data.
struct TClipboardItem {
    std::string Mime;
    std::vector<uint8_t> Data;
};

// Replaces the clipboard's content with Items, all offered at once (nothing is rendered
// later). An empty list empties the clipboard. False without a clipboard (no application).
bool SetClipboardItems(const std::vector<TClipboardItem>& Items);
// Empties the clipboard when the program's own data is on it (data of another program stays).
void ClearClipboard();
// The MIME types the clipboard offers, in its own order; empty when it holds nothing.
std::vector<std::string> ClipboardFormats();
// The data of one format; false when the clipboard does not offer it.
bool GetClipboardData(const std::string& Mime, std::vector<uint8_t>& Data);
// The program's own data is on the clipboard (the last content set came from here).
bool OwnsClipboard();
// Grows whenever the clipboard's content changes (ours or another program's).
uint32_t ClipboardChangeCount();
// Called after every change of the clipboard's content (ours or another program's), from the
// event loop or from the call that set it; an empty function removes the handler.
void SetClipboardChangeHandler(std::function<void()> Handler);

} // namespace mv::platform
