// The clipboard manager: the program's one gateway to the system clipboard. It offers a
// document selection in every format at once (RTF, UTF-8 and UTF-16 text, a PNG picture and
// the program's marker formats), tells what the clipboard holds and what can be pasted,
// reads and checks pasted content, keeps the clip history in private temporary files and asks
// before the program exits whether large or sensitive clipboard data may stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "docwindow/DididoVori.h"
#include "files/Paste.h"
#include "platform/base/Types.h"

namespace mv::platform {
class TDataObject;
struct TClipboardItem;
} // namespace mv::platform

namespace mv {

class TDoc;

// Clipboard formats by MIME type.
namespace cf {
inline constexpr const char* Rtf = "text/rtf";
inline constexpr const char* RtfAlt = "application/rtf"; // read only
inline constexpr const char* Html = "text/html";  // with the clipboard header (ClipboardHtml.h)
inline constexpr const char* Text = "text/plain"; // UTF-8
inline constexpr const char* UnicodeText = "text/plain;charset=utf-16"; // UTF-16 LE, no BOM
inline constexpr const char* Png = "image/png";
inline constexpr const char* UriList = "text/uri-list"; // read only: dropped files
inline constexpr const char* ColumnBlock = "application/x-mervolin-column-block";
inline constexpr const char* NonWholeWords = "application/x-mervolin-non-whole-words";
// A clip dragged from the clip library: no data, the drop inserts the highlighted clip.
inline constexpr const char* ClipLib = "application/x-mervolin-VUZCLIPLIB";
} // namespace cf

// One entry of the clip history: its data in a private temporary file.
class TClipHistoryItem {
public:
    ~TClipHistoryItem(); // wipes the file
    TClipHistoryItem(const TClipHistoryItem&) = delete;
    TClipHistoryItem& operator=(const TClipHistoryItem&) = delete;

    // Makes an item of Format's data in a new file of Folder; null without data or when the
    // file cannot be written.
    static std::unique_ptr<TClipHistoryItem> Create(const std::string& Folder,
                                                    const std::string& Format,
                                                    const std::vector<uint8_t>& Data,
                                                    const WideString& Caption);
    // Reads the data back; false when the file is missing or no longer what was written.
    bool LoadData(std::vector<uint8_t>& Data) const;

    std::string FileName;
    std::string Format;
    WideString Caption;
    std::string SourceUrl;

private:
    TClipHistoryItem() = default;
    uint64_t Size = 0;
    uint64_t Hash = 0;
};

// The caption of a history item from its text ("" when none): the first 75 characters, cut
// at the first line end, trimmed, quoted, "..." after a longer text.
WideString ClipCaptionOfText(const WideString& Text);

// It is also what the Didido Vori collects the clipboard through.
class TClipboardManager : public TDididoVoriClipboard {
public:
    TClipboardManager();
    ~TClipboardManager();
    TClipboardManager(const TClipboardManager&) = delete;
    TClipboardManager& operator=(const TClipboardManager&) = delete;

    // ---- Opening and listing ----
    // Lists the formats the clipboard holds now. Calls do not nest.
    bool Open(int32_t TimeoutMs = 0);
    void Close();
    bool HasFormat(const std::string& Format) const;
    // The data of a listed format, checked: the marker formats must be one byte, UTF-16 text
    // whole characters, RTF must begin as RTF, PNG must carry a readable header. False when
    // absent or refused.
    bool GetFormatData(const std::string& Format, std::vector<uint8_t>& Data) const;
    int32_t GetPasteKind() const;
    bool CanPaste() const { return GetPasteKind() != pkNone; }
    bool IsTextContent() const { return GetPasteKind() == pkText; }
    // The text format to read ("" when none): UTF-16 preferred to UTF-8.
    std::string GetTextFormat() const;
    std::string GetBestFormat() const;
    static bool IsPictureFormat(const std::string& Format);
    // The source address that the clipboard's HTML carries ("" when none).
    std::string GetSourceURL() const;

    // ---- Copying ----
    // Puts the document's selection on the clipboard in every format it offers, HTML first
    // when Html is asked (the copy-as-HTML command) and the HTML writer makes a page. False
    // when nothing could be rendered (the clipboard is left as it was).
    bool Copy(TDoc& Doc, bool Html = false);
    // Puts plain text alone on the clipboard.
    void SetText(const WideString& Text);

    // ---- Pasting ----
    // Reads the clipboard (or the current history item) into Content: the text format when
    // PlainText is asked, else Format when listed, else the best format. False when nothing
    // pasteable is there.
    bool ReadContent(bool PlainText, const std::string& Format, TPasteContent& Content);
    // The paste command: reads the content and inserts it at the document's selection.
    bool Paste(TDoc& Doc, bool AsText = false, const std::string& Format = {});

    // ---- History and change detection ----
    // The clipboard's content differs from the content seen last, which it then becomes. The
    // clipboard's change counter spares reading its data while nothing changed.
    bool ContentChanged() override;
    // Collecting into the Didido Vori: the Paste command into the bank.
    bool PasteInto(TDoc& Doc, bool PlainText) override { return Paste(Doc, PlainText); }
    // The clipboard still holds what Copy put there from Doc.
    bool IsOwnCopyFrom(const TDoc* Doc) override;
    bool HoldsText() override;
    // Keeps the clipboard's best format as the newest history item, unless the Didido Vori
    // collects the clipboard.
    void AddHistoryItem();
    // Pastes history item Index into Doc and moves it to the front. A missing or damaged
    // item file drops the item; false then.
    bool PasteHistoryItem(TDoc& Doc, int32_t Index);
    const std::vector<std::unique_ptr<TClipHistoryItem>>& History() const { return FHistory; }
    // Drops every history item, wiping its file (ClipHistoryClear.cpp).
    void ClearHistory();
    // The history keeps Size items (0: none); the oldest beyond it go.
    void SetHistorySize(int32_t Size);
    // The private folder of the history files (made on first use, mode 0700).
    const std::string& HistoryFolder();

    // ---- Exit ----
    // The exit questions; false cancels the exit.
    bool QueryExit();

    // The source address of the content being pasted (from its HTML or its history item);
    // the loader resolves linked pictures against it (TLoadHost::ClipboardBaseAddress).
    const std::string& PasteSourceUrl() const { return FPasteSourceUrl; }

    // Format code of the document the last copy came from (4: an encrypted document).
    int32_t LastCopyFormat = -1;
    // Items the clip history keeps (0: no history).
    int32_t HistorySize = 20;

private:
    bool FOpened = false;
    // The document the last copy came from; only compared, never read (it may be closed).
    const TDoc* FLastCopySource = nullptr;
    uint32_t FLastCopyCount = 0; // the clipboard's change count right after that copy
    std::vector<std::string> FFormats;
    uint32_t FFormatsCount = 0; // the clipboard's change count when FFormats was read
    std::string FSeenFormat;
    std::vector<uint8_t> FSeenData;
    bool FSeenAny = false;
    uint32_t FSeenCount = 0;
    std::vector<std::unique_ptr<TClipHistoryItem>> FHistory;
    TClipHistoryItem* FCurrentItem = nullptr;
    std::string FHistoryFolder;
    int32_t FClipCounter = 0;

    // ---- DragDrop.cpp: the data of a drag in place of the clipboard ----
public:
    // Reads Data in place of the clipboard until called again with null (the next Open lists
    // its formats; pasting reads it).
    void OpenDataObject(const platform::TDataObject* Data);
    const platform::TDataObject* DataObject() const { return FDataObject; }
    // Renders the selection into Items as Copy would offer it; the clipboard stays as it was.
    bool RenderSelection(TDoc& Doc, std::vector<platform::TClipboardItem>& Items);

private:
    const platform::TDataObject* FDataObject = nullptr;
    std::vector<platform::TClipboardItem>* FRenderTarget = nullptr;
    std::string FPasteSourceUrl;
};

// The one instance (made on first use).
TClipboardManager& ClipboardManager();

// The main window's idle pass: collects new clipboard content into the standing Didido Vori
// through the clipboard manager when the option is on, else into the clipboard history.
// ActiveDoc: the document being edited (its own copies are not collected). True when
// something was collected into the bank.
bool CollectClipboardIntoDididoVori(const TDoc* ActiveDoc, bool MainWindowEnabled);

// New clipboard content joins the clipboard history (while the history keeps items and the
// Didido Vori does not collect). The main window calls it on every change notice, so that
// each copy reaches the history even when the next one follows before the idle pass.
void CollectClipboardIntoHistory();

} // namespace mv
