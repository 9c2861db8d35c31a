/*
 * Moves data between documents, the system clipboard, drags and a file-backed history through one
 * shared manager. Reading starts with Open, which takes a list of formats; HasFormat, GetPasteKind
 * and the other queries answer from that list, and ReadContent turns the chosen format into the
 * content that Paste inserts. Three pointers redirect these same paths: FDataObject makes a drag
 * the source of formats and data, FCurrentItem makes ReadContent load a history item, and
 * FRenderTarget takes what Copy has built. Each must be null again when its use ends, or later
 * copies and pastes would follow it. Change counts tell new clipboard content from what was
 * already seen or copied from here.
 */
#include "docwindow/Clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PictureImages.h"
#include "document/Services.h"
#include "document/Words.h"
#include "docwindow/ClipboardHtml.h"
#include "docwindow/DididoVori.h"
#include "docwindow/Hooks.h"
#include "files/DocFileServices.h"
#include "files/DocFiles.h"
#include "files/LoadState.h"
#include "files/WriterOutput.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/base/SafeSave.h"
#include "platform/gdi/Graphic.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragDrop.h"

namespace mv {

namespace {

// Characters of history captions; longer texts get "...".
constexpr size_t CaptionLength = 75;
// Clipboard data beyond this (pictures, text and RTF together) asks before the exit.
constexpr size_t LargeClipboardBytes = 262144;
// The optional questions of the exit.
constexpr uint8_t omLargeClipboard = 11, omEncryptedClipboard = 12;
constexpr int32_t FilesPastedSoundEvent = 2340;

const char* const EncryptedClipboardQuestion =
    "The Windows clipboard contains uncoded data copied from an encrypted document. Do you "
    "want to leave that data available to other applications?";
const char* const LargeClipboardQuestion =
    "Mervolin has put a large object to the clipboard. Leave this object available to other "
    "applications?";

// Reading accepts both spellings of the UTF-8 type, while Copy and SetText offer the plain one
// only.
bool IsUtf8TextFormat(const std::string& F) {
    return F == cf::Text || F == "text/plain;charset=utf-8";
}
bool IsRtfFormat(const std::string& F) {
    return F == cf::Rtf || F == cf::RtfAlt;
}

// Xor comes before the multiplication, so the order of the bytes counts as well as their values;
// the product wraps modulo 2^64. The result is only compared with another result of this function,
// to notice a changed history file.
uint64_t Fnv1a(const uint8_t* P, size_t N) {
    uint64_t H = 1469598103934665603ull;
    for (size_t i = 0; i < N; ++i)
        H = (H ^ P[i]) * 1099511628211ull;
    return H;
}

std::vector<uint8_t> ToBytes(const TMemory& M) {
    return std::vector<uint8_t>(M.Data, M.Data + M.Size);
}
// The low byte goes first whatever the byte order of the machine: 0x20AC becomes AC 20. No
// terminator is added.
std::vector<uint8_t> WideBytes(const WideString& W) {
    std::vector<uint8_t> B(W.size() * 2);
    for (size_t i = 0; i < W.size(); ++i) {
        B[2 * i] = uint8_t(W[i] & 0xFF);
        B[2 * i + 1] = uint8_t(W[i] >> 8);
    }
    return B;
}
// UTF-16 LE bytes as text, cut at the first NUL.
WideString WideOfBytes(const std::vector<uint8_t>& B) {
    WideString W;
    // The bound i + 1 leaves out an odd last byte instead of reading past the end.
    for (size_t i = 0; i + 1 < B.size(); i += 2) {
        const char16_t C = char16_t(B[i] | B[i + 1] << 8);
        if (C == 0) break;
        W += C;
    }
    return W;
}
// Data without a NUL is taken whole, as find then returns the end.
std::string CutAtNul(const std::vector<uint8_t>& B) {
    const auto End = std::find(B.begin(), B.end(), uint8_t(0));
    return std::string(B.begin(), End);
}

// The UTF-16 text of a range (the plain-text writer); false on failure.
bool RangeText(TDoc& Doc, const TDocRange& Range, WideString& Text) {
    TMemory Out;
    TDocSavingOptions S;
    S.ToMemory = true;
    S.Range = Range;
    S.Format = dfmtText;
    S.Target = &Out;
    S.Flags = dsfCopy | dsfUtf16;
    try {
        if (DocFiles(Doc).SaveToFile(S) != 0) return false;
    } catch (...) {
        return false;
    }
    Text = WideOfBytes(ToBytes(Out));
    return true;
}

// The range starts and ends at word boundaries.
bool IsWholeWords(TDoc& Doc, const TDocRange& R) {
    TWordScanner A(Doc.Par(R.From.Par), TWordMode::Normal, false);
    const bool StartOk = !A.IsAlnum(R.From.Char - 1) || !A.IsAlnum(R.From.Char);
    TWordScanner B(Doc.Par(R.To.Par), TWordMode::Normal, false);
    const bool EndOk = !B.IsAlnum(R.To.Char - 1) || !B.IsAlnum(R.To.Char);
    return StartOk && EndOk;
}

// The object a range of exactly one object character holds, or null.
TDocObject* SingleObjectOf(TDoc& Doc, const TDocRange& R) {
    return Doc.IsSingleObjectRange(R) ? Doc.GetObjectAt(R.From) : nullptr;
}

// The local path of a "file:" address (percent escapes decoded); false for anything else.
bool FilePathOfUri(const std::string& Uri, std::string& Path) {
    std::string Rest;
    if (Uri.rfind("file:///", 0) == 0)
        Rest = Uri.substr(7);
    else if (Uri.rfind("file://localhost/", 0) == 0)
        Rest = Uri.substr(16);
    else
        return false;
    Path.clear();
    for (size_t i = 0; i < Rest.size(); ++i) {
        // A percent sign without two hex digits after it is kept as an ordinary character.
        if (Rest[i] == '%' && i + 2 < Rest.size() && std::isxdigit(uint8_t(Rest[i + 1])) &&
            std::isxdigit(uint8_t(Rest[i + 2]))) {
            const char Hex[3] = {Rest[i + 1], Rest[i + 2], 0};
            const char C = char(std::strtol(Hex, nullptr, 16));
            // An encoded NUL refuses the whole address, since a path used as a C string would end
            // there.
            if (C == 0) return false;
            Path += C;
            i += 2;
        } else {
            Path += Rest[i];
        }
    }
    return !Path.empty();
}

} // namespace

// ---- TClipHistoryItem -----------------------------------------------------------------------

TClipHistoryItem::~TClipHistoryItem() {
    // The item owns its file, so erasing it from the history is enough to wipe the data. An item
    // that never got a name has nothing to wipe.
    if (!FileName.empty()) WipeFile(FileName);
}

std::unique_ptr<TClipHistoryItem> TClipHistoryItem::Create(const std::string& Folder,
                                                           const std::string& Format,
                                                           const std::vector<uint8_t>& Data,
                                                           const WideString& Caption) {
    if (Data.empty() || Folder.empty()) return nullptr;
    // The name is appended directly, so Folder must end with a separator; HistoryFolder supplies
    // one.
    const std::string Name = platform::CreateUniqueFile(Folder + "clipXXXXXX"); // mode 0600
    if (Name.empty()) return nullptr;
    const bool Written =
        platform::SaveFileSafely(
            Name, std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()),
            0600) == 0;
    // The constructor is private, which std::make_unique could not reach. The name is set before
    // the result of the write is looked at, so that a failed item still knows its file.
    std::unique_ptr<TClipHistoryItem> Item(new TClipHistoryItem);
    Item->FileName = Name;
    if (!Written) return nullptr; // the item's destructor removes the file
    Item->Format = Format;
    Item->Caption = Caption;
    Item->Size = Data.size();
    Item->Hash = Fnv1a(Data.data(), Data.size());
    return Item;
}

bool TClipHistoryItem::LoadData(std::vector<uint8_t>& Data) const {
    // The length is compared before the hash is computed, and Data is emptied on any mismatch, so
    // that a caller never holds partial or altered bytes.
    bool Ok = platform::ReadWholeFile(FileName, Data, Size) && Data.size() == Size;
    Ok = Ok && Fnv1a(Data.data(), Data.size()) == Hash;
    if (!Ok) Data.clear();
    return Ok;
}

WideString ClipCaptionOfText(const WideString& Text) {
    WideString S = Text.substr(0, std::min(Text.size(), CaptionLength));
    const size_t Nul = S.find(u'\0');
    if (Nul != WideString::npos) S.resize(Nul);
    // Tells whether the whole text exceeds the limit, not whether this line does: a text of 80
    // characters with a line end after the tenth gives those ten followed by "...". A NUL within
    // the first 75 characters ends the text, so nothing longer is reported then.
    const bool Longer = Nul == WideString::npos && Text.size() > CaptionLength;
    size_t Lead = 0;
    // Leading blanks and line ends go before the search for a line end; otherwise a text that
    // starts with an empty line would get no caption. "\r\n  Hello\r\nWorld" becomes "Hello" in
    // quotes.
    while (Lead < S.size() && S[Lead] <= 32)
        ++Lead;
    S.erase(0, Lead);
    size_t Cut = S.find(u'\r');
    if (Cut == WideString::npos) Cut = S.find(u'\n');
    if (Cut != WideString::npos) S.resize(Cut);
    while (!S.empty() && S.back() <= 32)
        S.pop_back();
    if (S.empty()) return S;
    if (Longer) S += u"...";
    return u"\"" + S + u"\"";
}

// ---- TClipboardManager ----------------------------------------------------------------------

TClipboardManager::TClipboardManager() = default;

TClipboardManager::~TClipboardManager() {
    // The items go first because their destructors wipe the files inside the folder, which can be
    // removed only once they are gone. The error code overload keeps a failure from throwing out
    // of the destructor.
    FCurrentItem = nullptr;
    FHistory.clear();
    if (!FHistoryFolder.empty()) {
        std::error_code Ec;
        std::filesystem::remove(FHistoryFolder, Ec); // only when empty
    }
}

bool TClipboardManager::Open(int32_t /*TimeoutMs*/) {
    // The toolkit's clipboard is never locked by another program: one try suffices.
    // Open already: the formats are read again when the clipboard changed since, so that the
    // change notice of the program's own copy, which comes while the copy holds it open, sees
    // what the copy put there.
    if (FOpened && (FDataObject || FFormatsCount == platform::ClipboardChangeCount())) return true;
    // The list is a snapshot of format names; the data itself is fetched later by GetFormatData.
    // For a drag the names come from the data object, and the clipboard's change count does not
    // cause a new reading while it is open.
    FFormats = FDataObject ? FDataObject->Formats() : platform::ClipboardFormats();
    FFormatsCount = platform::ClipboardChangeCount();
    FOpened = true;
    return true;
}

void TClipboardManager::Close() {
    // The list in FFormats stays as it was; clearing the flag makes the next Open read it again.
    FOpened = false;
}

bool TClipboardManager::HasFormat(const std::string& Format) const {
    return std::find(FFormats.begin(), FFormats.end(), Format) != FFormats.end();
}

// Data is empty whenever this returns false, and a format that is present but has no bytes counts
// as absent. ReadContent, ContentChanged and AddHistoryItem build their fallbacks on that.
bool TClipboardManager::GetFormatData(const std::string& Format, std::vector<uint8_t>& Data) const {
    Data.clear();
    if (!HasFormat(Format) || !(FDataObject ? FDataObject->GetData(Format, Data)
                                            : platform::GetClipboardData(Format, Data)))
        return false;
    bool Valid = true;
    // Only the length of a marker is checked; its presence is the message, and callers ignore the
    // value of the byte.
    if (Format == cf::ColumnBlock || Format == cf::NonWholeWords) {
        Valid = Data.size() == 1;
    } else if (Format == cf::UnicodeText) {
        Valid = Data.size() % 2 == 0;
    } else if (IsRtfFormat(Format)) {
        Valid = Data.size() >= 5 && std::memcmp(Data.data(), "{\\rtf", 5) == 0;
    } else if (Format == cf::Png) {
        int32_t W = 0, H = 0;
        Valid = PngImageSize(Data, W, H);
    }
    if (!Valid) Data.clear();
    return Valid && !Data.empty();
}

int32_t TClipboardManager::GetPasteKind() const {
    // RTF wins wherever it stands in the list. Otherwise the first text or picture format decides,
    // so PNG listed before text gives pkPicture. Files count only when neither is there: a file
    // list together with plain text pastes as text. HTML alone gives pkNone.
    if (HasFormat(cf::Rtf) || HasFormat(cf::RtfAlt)) return pkRtf;
    bool Files = false;
    for (const std::string& F : FFormats) {
        if (IsUtf8TextFormat(F) || F == cf::UnicodeText) return pkText;
        if (IsPictureFormat(F)) return pkPicture;
        if (F == cf::UriList) Files = true;
    }
    return Files ? pkFiles : pkNone;
}

std::string TClipboardManager::GetTextFormat() const {
    std::vector<uint8_t> Data;
    // The data is really read, not just looked up, so an empty or refused UTF-16 entry gives way
    // to a UTF-8 one.
    if (GetFormatData(cf::UnicodeText, Data)) return cf::UnicodeText;
    for (const std::string& F : FFormats)
        if (IsUtf8TextFormat(F) && GetFormatData(F, Data)) return F;
    return {};
}

// For RTF and PNG only the name is known to be listed, and reading the data can still fail. Text
// can also give "" when it is listed but empty, so callers must test both the name and the data.
std::string TClipboardManager::GetBestFormat() const {
    switch (GetPasteKind()) {
    case pkText:
        return GetTextFormat();
    case pkRtf:
        return HasFormat(cf::Rtf) ? cf::Rtf : cf::RtfAlt;
    case pkPicture:
        return cf::Png;
    case pkFiles:
        return cf::UriList;
    default:
        return {};
    }
}

bool TClipboardManager::IsPictureFormat(const std::string& Format) {
    return Format == cf::Png;
}

namespace {

// The text formats of a range: UTF-16 and UTF-8.
bool AddTextItems(TDoc& Doc, const TDocRange& R, std::vector<platform::TClipboardItem>& Items) {
    WideString Text;
    // Nothing is added to Items when the text cannot be written, so the two text formats are
    // offered together or not at all.
    if (!RangeText(Doc, R, Text)) return false;
    Items.push_back({cf::UnicodeText, WideBytes(Text)});
    const std::string Utf8 = platform::WideToUtf8(Text);
    Items.push_back({cf::Text, std::vector<uint8_t>(Utf8.begin(), Utf8.end())});
    return true;
}

// Smart cut and paste off for a scope (a temporary bank collects the ranges as they are).
class TNoWiseCutPaste {
public:
    // The destructor restores the setting on an early return or an exception too. Copies are
    // deleted because a second object would restore it a second time.
    TNoWiseCutPaste() : Old(Options.Edit.WiseCutPaste) { Options.Edit.WiseCutPaste = false; }
    ~TNoWiseCutPaste() { Options.Edit.WiseCutPaste = Old; }
    TNoWiseCutPaste(const TNoWiseCutPaste&) = delete;
    TNoWiseCutPaste& operator=(const TNoWiseCutPaste&) = delete;

private:
    bool Old;
};

} // namespace

// Everything is rendered into Items before the clipboard is touched, so a failure half way leaves
// the old content there. A single range, several ranges and a column block are rendered in
// different ways, and only the single range can give HTML or a picture.
bool TClipboardManager::Copy(TDoc& Doc, bool Html) {
    if (!Doc.HasSelection()) return false;
    const TCompoundFragment& Sel = *Doc.Selection;
    std::vector<platform::TClipboardItem> Items;
    // Several ranges or a column block never count as whole words; a single range is tested at
    // both its ends.
    bool NonWhole = Sel.ColumnBlock || Sel.Count() > 1;
    if (Doc.HasSingleSelection()) {
        const TDocRange R = *Sel.First();
        NonWhole = NonWhole || !IsWholeWords(Doc, R);
        if (std::string Page; Html && RenderHtmlClip(Doc, R, Page)) {
            // Programs on this desktop read text/html as the page itself: the header with
            // its offsets stays out, the page starts at its StartHTML offset.
            size_t At = Page.find("StartHTML:");
            // The 10 is the length of "StartHTML:", and strtoul reads the decimal digits after it:
            // "StartHTML:0000000105" starts the page at byte 105. Without the label, or with an
            // offset beyond the page, the whole page is kept.
            size_t Start =
                At == std::string::npos ? 0 : std::strtoul(Page.c_str() + At + 10, nullptr, 10);
            if (Start > Page.size()) Start = 0;
            Items.push_back({cf::Html, std::vector<uint8_t>(Page.begin() + Start, Page.end())});
        }
        TMemory Rtf;
        if (!FileDocServices().SaveRange(Doc, R, dfmtRtf, Rtf)) return false;
        Items.push_back({cf::Rtf, ToBytes(Rtf)});
        // A single object with an image is offered as RTF and, when it converts, PNG, without any
        // text format. Other objects go through the text writer like ordinary content.
        if (TDocObject* Object = SingleObjectOf(Doc, R); Object && Object->Image) {
            TAllowPictureDecoding Decode;
            platform::TBitmap Bitmap;
            try {
                if (PictureAsBitmap(*Object->Image, Bitmap))
                    Items.push_back({cf::Png, EncodePicturePng(Bitmap)});
            } catch (...) {
                // No picture format: RTF still carries the picture.
            }
        } else if (!AddTextItems(Doc, R, Items)) {
            return false;
        }
    } else if (!Sel.ColumnBlock) {
        // Several ranges: a temporary bank collects them, and its content without its final
        // paragraph end is what goes on the clipboard, formats and all.
        TDididoVori Bank(&Doc);
        {
            TNoWiseCutPaste Plain;
            if (!Bank.AppendSelection(Doc)) return false;
        }
        TDoc& B = Bank.Doc();
        const int32_t Last = B.StoryLastPar(stBody);
        TDocRange R;
        // The end of the range stops one short of the last paragraph's count: with 6 characters it
        // is 5, which leaves the final paragraph end out. The lower bound keeps an empty paragraph
        // from giving -1.
        MakeRange(0, 0, Last, std::max(0, B.Par(Last).CharCount() - 1), R);
        TMemory Rtf;
        if (!FileDocServices().SaveRange(B, R, dfmtRtf, Rtf)) return false;
        Items.push_back({cf::Rtf, ToBytes(Rtf)});
        if (!AddTextItems(B, R, Items)) return false;
    } else {
        // A column block goes as its lines of text, which the paste puts in line by line.
        WideString Text;
        for (int32_t i = 0; i < Sel.Count(); ++i) {
            WideString Part;
            if (!RangeText(Doc, *Sel.Ranges(i), Part)) return false;
            // Line ends stand between the parts only, so the pieces "ab" and "cd" give "ab\r\ncd"
            // with no empty line at the end.
            if (i) Text += u"\r\n";
            Text += Part;
        }
        Items.push_back({cf::UnicodeText, WideBytes(Text)});
        const std::string Utf8 = platform::WideToUtf8(Text);
        Items.push_back({cf::Text, std::vector<uint8_t>(Utf8.begin(), Utf8.end())});
    }
    // The markers need one byte of data, since GetFormatData refuses any other length.
    if (Sel.ColumnBlock) Items.push_back({cf::ColumnBlock, {1}});
    if (NonWhole) Items.push_back({cf::NonWholeWords, {1}});
    // The return comes before the fields of the last copy are set, so rendering a drag does not
    // change what IsOwnCopyFrom and QueryExit know about the clipboard.
    if (FRenderTarget) { // DragDrop.cpp: rendered for a drag, not for the clipboard
        *FRenderTarget = std::move(Items);
        return true;
    }
    if (!platform::SetClipboardItems(Items)) return false;
    // These are set only after the clipboard took the items. The count must be read after that as
    // well, so that it includes the change made by this copy.
    LastCopyFormat = Doc.FormatCode;
    FLastCopySource = &Doc;
    FLastCopyCount = platform::ClipboardChangeCount();
    return true;
}

bool TClipboardManager::HoldsText() {
    // Closes only what it opened itself, so it can be called while a caller has the clipboard
    // open. ContentChanged, AddHistoryItem and QueryExit do the same.
    const bool WasOpen = FOpened;
    Open(0);
    const bool Text = IsTextContent();
    if (!WasOpen) Close();
    return Text;
}

bool TClipboardManager::IsOwnCopyFrom(const TDoc* Doc) {
    // Any later change of the clipboard, the program's own included, replaced that copy.
    return Doc && Doc == FLastCopySource && platform::OwnsClipboard() &&
           platform::ClipboardChangeCount() == FLastCopyCount;
}

void TClipboardManager::SetText(const WideString& Text) {
    const std::string Utf8 = platform::WideToUtf8(Text);
    platform::SetClipboardItems({{cf::Text, std::vector<uint8_t>(Utf8.begin(), Utf8.end())}});
}

// The clipboard must be open, because the formats are looked up in the list that Open made.
// Content is reset first but may be partly filled on failure, so use it only after true.
bool TClipboardManager::ReadContent(bool PlainText, const std::string& Format,
                                    TPasteContent& Content) {
    Content = TPasteContent{};
    std::string F;
    std::vector<uint8_t> Data;
    FPasteSourceUrl = FCurrentItem ? FCurrentItem->SourceUrl : GetSourceURL();
    // A history item overrides both PlainText and Format: it holds one format, and that is what
    // gets pasted. The column and word markers are not kept with it, so they stay at their
    // defaults.
    if (FCurrentItem) {
        F = FCurrentItem->Format;
        if (!FCurrentItem->LoadData(Data)) return false;
    } else {
        if (PlainText)
            F = GetTextFormat();
        else if (!Format.empty() && HasFormat(Format))
            F = Format;
        else
            F = GetBestFormat();
        if (F.empty()) return false;
        // RTF that cannot be had (or is refused) falls back to the text.
        if (!GetFormatData(F, Data) && IsRtfFormat(F)) {
            F = GetTextFormat();
            if (F.empty() || !GetFormatData(F, Data)) return false;
        }
        if (Data.empty()) return false;
        std::vector<uint8_t> Marker;
        Content.ColumnBlock = GetFormatData(cf::ColumnBlock, Marker);
        Content.NonWholeWords = GetFormatData(cf::NonWholeWords, Marker);
    }
    // History data arrives here without passing through GetFormatData, which is why RTF, UTF-16
    // and PNG are checked again in their branches.
    if (IsRtfFormat(F)) {
        Content.Kind = pkRtf;
        Content.Rtf = CutAtNul(Data);
        if (Content.Rtf.rfind("{\\rtf", 0) != 0) return false;
    } else if (F == cf::UnicodeText) {
        if (Data.size() % 2 != 0) return false;
        Content.Kind = pkText;
        Content.Text = WideOfBytes(Data);
    } else if (IsUtf8TextFormat(F)) {
        Content.Kind = pkText;
        Content.Text = platform::Utf8ToWide(CutAtNul(Data));
    } else if (F == cf::Png) {
        int32_t W = 0, H = 0;
        if (!PngImageSize(Data, W, H)) return false;
        Content.Kind = pkPicture;
        Content.Png = std::move(Data);
    } else if (F == cf::UriList) {
        const std::string List = CutAtNul(Data);
        size_t Pos = 0;
        while (Pos < List.size()) {
            size_t End = List.find_first_of("\r\n", Pos);
            if (End == std::string::npos) End = List.size();
            const std::string Line = List.substr(Pos, End - Pos);
            if (std::string Path; FilePathOfUri(Line, Path)) Content.Files.push_back(Path);
            Pos = End + 1;
        }
        if (Content.Files.empty()) return false;
        Content.Kind = pkFiles;
    } else {
        return false;
    }
    return true;
}

bool TClipboardManager::Paste(TDoc& Doc, bool AsText, const std::string& Format) {
    if (!Open(10000)) return false;
    bool Done = false;
    // A current history item is enough by itself: it can be pasted even when the clipboard holds
    // nothing usable.
    if (FCurrentItem || CanPaste()) {
        TPasteContent Content;
        // A request for text is dropped when there is no readable text, so that a picture or files
        // still go in.
        if (AsText && GetTextFormat().empty()) AsText = false;
        if (ReadContent(AsText, Format, Content)) {
            if (Content.Kind == pkFiles) {
                TFlagScope Pasting(Doc, dfPasteRunning);
                Done = DocWindowServices().Documents->InsertDroppedFiles(Doc, Content.Files);
                Pasting.Close();
                // The files went in by the insert commands; Undo names what the user did.
                if (Done)
                    if (TOperation* Last = Doc.LastOperation()) Last->Kind = okPaste;
                if (Done) PlayEvent(FilesPastedSoundEvent);
            } else {
                Done = PasteContent(Doc, Content);
            }
        }
    }
    Close();
    // The address is of use only while the content is being inserted; clearing it keeps it from
    // being applied to links of a later load.
    FPasteSourceUrl.clear();
    return Done;
}

std::string TClipboardManager::GetSourceURL() const {
    std::vector<uint8_t> Data;
    if (!HasFormat(cf::Html) || !platform::GetClipboardData(cf::Html, Data)) return {};
    return HtmlSourceUrl(std::string(Data.begin(), Data.end()));
}

bool TClipboardManager::ContentChanged() {
    const uint32_t Count = platform::ClipboardChangeCount();
    // The first call goes on to read the data whatever the count is, and reports a change even for
    // an empty clipboard.
    if (FSeenAny && Count == FSeenCount) return false;
    FSeenCount = Count;
    const bool WasOpen = FOpened;
    Open(0);
    std::string F = GetBestFormat();
    std::vector<uint8_t> Data;
    if (!F.empty() && !GetFormatData(F, Data) && IsRtfFormat(F)) {
        F = GetTextFormat();
        if (!F.empty()) GetFormatData(F, Data);
    }
    if (!WasOpen) Close();
    // A new count does not yet mean new content: copying "abc" twice raises the count, but format
    // and bytes are equal, so no second history item results. This needs the last content to be
    // kept whole in FSeenData.
    const bool Changed = !FSeenAny || F != FSeenFormat || Data != FSeenData;
    FSeenAny = true;
    FSeenFormat = F;
    FSeenData = std::move(Data);
    return Changed;
}

const std::string& TClipboardManager::HistoryFolder() {
    if (FHistoryFolder.empty()) {
        std::string Base;
        GetTempFolder(Base);
        std::string Templ = Base + "clips-XXXXXX";
        // mkdtemp writes the final name into Templ itself. On failure the member stays empty,
        // Create then refuses to make an item, and the next call tries again.
        if (::mkdtemp(Templ.data())) FHistoryFolder = Templ + "/"; // mode 0700
    }
    return FHistoryFolder;
}

void TClipboardManager::AddHistoryItem() {
    // What the Didido Vori collects stays out of the history.
    if (HistorySize <= 0 || Options.View.DididoVori) return;
    const bool WasOpen = FOpened;
    Open(0);
    std::string F = GetBestFormat();
    std::vector<uint8_t> Data;
    // Here any best format that cannot be read falls back to text, a picture too. An empty F
    // afterwards means there is nothing to keep.
    if (F.empty() || !GetFormatData(F, Data)) {
        F = GetTextFormat();
        if (F.empty() || !GetFormatData(F, Data)) F.clear();
    }
    WideString Caption;
    std::vector<uint8_t> TextData;
    // The caption comes from the text even when RTF is the format kept, so the list shows words
    // and not RTF code.
    if (GetFormatData(cf::UnicodeText, TextData))
        Caption = ClipCaptionOfText(WideOfBytes(TextData));
    else if (const std::string T = GetTextFormat(); !T.empty() && GetFormatData(T, TextData))
        Caption = ClipCaptionOfText(platform::Utf8ToWide(CutAtNul(TextData)));
    const bool Picture = IsPictureFormat(F) || HasFormat(cf::Png);
    const std::string SourceUrl = GetSourceURL();
    if (!WasOpen) Close();
    if (F.empty()) return;
    if (Caption.empty()) {
        // Only items without a text caption use up a number, for example "Clip 3 (picture)". RTF
        // that comes with a PNG counts as a picture too.
        ++FClipCounter;
        const std::string Name = "Clip " + std::to_string(FClipCounter) +
                                 (Picture ? std::string(" (picture)") : std::string());
        Caption = platform::Utf8ToWide(Name);
    }
    auto Item = TClipHistoryItem::Create(HistoryFolder(), F, Data, Caption);
    if (!Item) return;
    Item->SourceUrl = SourceUrl;
    FHistory.insert(FHistory.begin(), std::move(Item));
    while (int32_t(FHistory.size()) > HistorySize) {
        // The pointer must be dropped before the item is destroyed, or it would point at freed
        // memory.
        if (FHistory.back().get() == FCurrentItem) FCurrentItem = nullptr;
        FHistory.pop_back();
    }
}

bool TClipboardManager::PasteHistoryItem(TDoc& Doc, int32_t Index) {
    if (Index < 0 || Index >= int32_t(FHistory.size())) return false;
    TClipHistoryItem* Item = FHistory[size_t(Index)].get();
    std::vector<uint8_t> Probe;
    // This trial read tells a bad file from a paste that fails for another reason: only the bad
    // file costs the item its place. Paste then loads the data a second time through FCurrentItem.
    if (!Item->LoadData(Probe)) {
        // A missing or altered file: the item goes, the rest of the history stays.
        FHistory.erase(FHistory.begin() + Index);
        return false;
    }
    FCurrentItem = Item;
    bool Done = false;
    try {
        Done = Paste(Doc);
    } catch (...) {
        // Left set, the pointer would make every later paste insert this history item instead of
        // the clipboard.
        FCurrentItem = nullptr;
        throw;
    }
    FCurrentItem = nullptr;
    // Moves the one item to the front and keeps the order of the others: with Index 2, A B C D
    // becomes C A B D. It is done even when the paste returned false.
    std::rotate(FHistory.begin(), FHistory.begin() + Index, FHistory.begin() + Index + 1);
    return Done;
}

bool TClipboardManager::QueryExit() {
    // Comes before the questions, so the bank is saved even when the user then cancels the exit.
    SaveStandingDididoVori();
    // An HTML folder left empty goes in every case.
    struct TRemoveEmptyHtmlFolder {
        // As a destructor this runs on each return below, and after WipeFolder where that is
        // called.
        ~TRemoveEmptyHtmlFolder() {
            std::error_code Ec;
            const std::filesystem::path Folder = HtmlClipFolder();
            if (std::filesystem::is_directory(Folder, Ec) && std::filesystem::is_empty(Folder, Ec))
                std::filesystem::remove(Folder, Ec);
        }
    } RemoveEmptyHtmlFolder;
    // Data that another program put there is not ours to ask about or to clear.
    if (!platform::OwnsClipboard()) return true;
    if (LastCopyFormat == dfmtEncrypted) {
        const TModalResult R =
            ShowOptionalMsgDlg(EncryptedClipboardQuestion, mtConfirmation, omEncryptedClipboard);
        if (R == mrCancel) return false;
        // After this answer the clipboard is empty, so the size question is skipped. Any answer
        // other than cancel and no goes on to it.
        if (R == mrNo) {
            platform::ClearClipboard();
            return true;
        }
    }
    const bool WasOpen = FOpened;
    Open(10000);
    size_t Bytes = 0;
    // The picture, the 8-bit text and RTF: the UTF-16 copy of the same text does not count.
    for (const char* F : {cf::Png, cf::Text, cf::Rtf}) {
        std::vector<uint8_t> Data;
        // The sizes are added up: 200000 bytes of RTF and 70000 of text make 270000, which is over
        // 262144 and asks. Exactly 262144 does not.
        if (HasFormat(F) && platform::GetClipboardData(F, Data)) Bytes += Data.size();
    }
    bool Continue = true;
    std::error_code Ec;
    const std::string HtmlFolder = HtmlClipFolder();
    const bool HtmlPictures = HasFormat(cf::Html) &&
                              std::filesystem::is_directory(HtmlFolder, Ec) &&
                              !std::filesystem::is_empty(HtmlFolder, Ec);
    // With HTML on the clipboard, files in the HTML folder raise the question whatever the byte
    // count. Answering no removes both the clipboard data and that folder's content.
    if (Bytes > LargeClipboardBytes || HtmlPictures) {
        const TModalResult R =
            ShowOptionalMsgDlg(LargeClipboardQuestion, mtConfirmation, omLargeClipboard);
        if (R == mrCancel)
            Continue = false;
        else if (R == mrNo) {
            platform::ClearClipboard();
            WipeFolder(HtmlFolder);
        }
    }
    if (!WasOpen) Close();
    return Continue;
}

// ---- DragDrop.cpp: the data of a drag -------------------------------------------------------

void TClipboardManager::OpenDataObject(const platform::TDataObject* Data) {
    // The object is borrowed: the caller must keep it alive until it passes null. Resetting the
    // flag and the list makes the next Open read the new source, and until then HasFormat cannot
    // answer from the old one.
    FDataObject = Data;
    FOpened = false;
    FFormats.clear();
}

bool TClipboardManager::RenderSelection(TDoc& Doc, std::vector<platform::TClipboardItem>& Items) {
    Items.clear();
    // Sends the output of Copy into Items. The pointer is reset on an exception as well, since the
    // next real copy would otherwise write into a vector that may be gone. HTML is not asked for,
    // so a drag never carries it.
    FRenderTarget = &Items;
    bool Done = false;
    try {
        Done = Copy(Doc);
    } catch (...) {
        FRenderTarget = nullptr;
        throw;
    }
    FRenderTarget = nullptr;
    return Done && !Items.empty();
}

TClipboardManager& ClipboardManager() {
    // Built on the first call and destroyed when the program ends normally, which wipes the
    // history files that are left.
    static TClipboardManager Manager;
    return Manager;
}

void CollectClipboardIntoHistory() {
    TClipboardManager& Clipboard = ClipboardManager();
    // While the bank collects, the history keeps nothing.
    if (Options.View.DididoVori) return;
    // ContentChanged marks the content as seen, so it is asked only when the history will really
    // take it. With the bank collecting or a history size of 0, the change stays unseen here.
    if (Clipboard.HistorySize > 0 && Clipboard.ContentChanged()) Clipboard.AddHistoryItem();
}

bool CollectClipboardIntoDididoVori(const TDoc* ActiveDoc, bool MainWindowEnabled) {
    if (!Options.View.DididoVori) {
        // A change whose notice was lost is taken here.
        CollectClipboardIntoHistory();
        return false;
    }
    // This is the overload that takes the clipboard as its first argument, not a call to itself.
    // The history branch above returns false because nothing went into the bank.
    return CollectClipboardIntoDididoVori(ClipboardManager(), ActiveDoc, MainWindowEnabled);
}

} // namespace mv
