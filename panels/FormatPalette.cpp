/*
 * Keeps a list of named formats as the styles of a document that it owns, and applies them through
 * the copied-format clipboards. The single program-wide palette is built on first request, from
 * the settings handed over beforehand or from the built-in resource. Loading replaces the whole
 * document, while adding, deleting and moving edit its style list and set Custom, which decides
 * whether saving writes RTF or an empty value. Applying an item fills the two clipboards, then
 * either pastes them over the selection or leaves them for the Format Brush.
 */
#include "panels/FormatPalette.h"

#include <algorithm>
#include <cctype>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "platform/base/AsciiCase.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace format_palette {

constexpr const char* PaletteSetting = "FormatPalette";
constexpr int32_t SymbolCharset = 2;
constexpr int32_t FormatBrushTool = 2;

std::unique_ptr<TFormatPalette> GPalette;
TSettingsStorage* GStorage = nullptr;
bool GDontLoad = false;

// The storage on the program's root key for one read or write, put back afterwards.
class TRootKeyScope {
public:
    // Saved copies the path before the body overwrites it. The storage is held by reference, so it
    // must outlive the scope.
    explicit TRootKeyScope(TSettingsStorage& S) : Storage(S), Saved(S.Path) {
        S.Path = OptionsRootKey;
    }
    ~TRootKeyScope() { Storage.Path = Saved; }
    TRootKeyScope(const TRootKeyScope&) = delete;
    TRootKeyScope& operator=(const TRootKeyScope&) = delete;

private:
    TSettingsStorage& Storage;
    std::string Saved;
};

} // namespace format_palette

using format_palette::TRootKeyScope;

TFormatPalette::TFormatPalette() {
    NewDoc();
}

// Defined here, where TDoc is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
TFormatPalette::~TFormatPalette() = default;

void TFormatPalette::NewDoc() {
    FDoc = std::make_unique<TDoc>(true);
    FDoc->InitNewDocument();
    DocLayout(*FDoc).SetZoomMode(0);
    DocLayout(*FDoc).SetZoom(100);
}

// Style 0 is not counted, so 4 styles give 3 items; a missing or empty style list gives 0, not -1.
int32_t TFormatPalette::ItemCount() const {
    return FDoc->Styles ? std::max(0, FDoc->Styles->Count() - 1) : 0;
}

// The item number is used directly as the style index, with no range check, so callers test IsItem
// first.
TStyle& TFormatPalette::Item(int32_t Index) {
    return (*FDoc->Styles)[Index];
}

bool TFormatPalette::LoadFromText(const std::string& Text) {
    FDoc = std::make_unique<TDoc>(true);
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    // The buffer points into Text without copying it, so Text has to stay alive until LoadDocument
    // returns.
    O.Buffer = reinterpret_cast<const uint8_t*>(Text.data());
    O.Size = int32_t(std::min<size_t>(Text.size(), INT32_MAX));
    DocFiles(*FDoc).NoQuestions = true;
    bool Ok = false;
    try {
        // Empty text fails without calling LoadDocument. One style is enough to succeed, so a
        // palette holding only "Normal" loads as a valid palette with no items.
        Ok = !Text.empty() && LoadDocument(*FDoc, O) && FDoc->Styles && FDoc->Styles->Count() > 0;
    } catch (const EAbort&) {
        Ok = false;
    }
    // A failed read may leave a partly filled document, so it is replaced by a fresh one.
    if (!Ok)
        NewDoc();
    else {
        DocLayout(*FDoc).SetZoomMode(0);
        DocLayout(*FDoc).SetZoom(100);
    }
    return Ok;
}

void TFormatPalette::LoadBuiltIn() {
    const std::span<const uint8_t> Bytes = GetResourceData("FMTPALETTE", "FMTPALETTE");
    LoadFromText(std::string(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    // With Custom false, SaveSettings writes an empty value, and LoadSettings takes an empty value
    // as the built-in palette; the two rules depend on each other.
    Custom = false;
    FKeepStored = false;
}

void TFormatPalette::LoadSettings(TSettingsStorage& Storage, bool DontLoad) {
    if (DontLoad) {
        LoadBuiltIn();
        return;
    }
    std::string Text;
    {
        // The inner block puts the storage's path back before any loading or message starts.
        TRootKeyScope Root(Storage);
        Text = Storage.ReadLongString(format_palette::PaletteSetting, "");
    }
    if (Text.empty()) {
        LoadBuiltIn();
        return;
    }
    if (LoadFromText(Text)) {
        Custom = true;
        return;
    }
    // The stored value stays as it is until the palette is changed and saved again.
    LoadBuiltIn();
    // Set after LoadBuiltIn, because that call clears the flag.
    FKeepStored = true;
    ShowInfoMsg("The stored Format Palette could not be read. The default Format Palette is "
                "used instead.");
}

std::string TFormatPalette::SaveToText() {
    TMemory M;
    TDocSavingOptions O;
    O.ToMemory = true;
    O.Target = &M;
    O.Format = 0;
    FDoc->GetWholeRange(O.Range);
    if (DocFiles(*FDoc).SaveToFile(O) != 0) return {};
    return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
}

void TFormatPalette::SaveSettings(TSettingsStorage& Storage) {
    // Any edit sets Custom and so lifts this block; from then on the stored value is overwritten.
    if (FKeepStored && !Custom) return;
    const std::string Text = Custom ? SaveToText() : std::string();
    TRootKeyScope Root(Storage);
    Storage.WriteLongString(format_palette::PaletteSetting, Text);
}

bool TFormatPalette::MatchesCurrentFormat(int32_t Index) const {
    if (!FontFormatClipboard.Filled || Index < 1 || Index > ItemCount()) return false;
    const TStyle& S = (*FDoc->Styles)[Index];
    for (int f = 0; f < CharFormatFieldCount; ++f)
        if (FontFormatClipboard.CharFormat[f] != S.CharFormat[f]) return false;
    // Both are copies, so blanking fields below changes neither the clipboard nor the item.
    TParFormat Copied = ParFormatClipboard.ParFormat, Own = S.ParFormat;
    // The fields the paragraph-format clipboard never holds are left out on both sides.
    for (TParFormat* P : {&Copied, &Own})
        for (int Field : {pfStyle, pfOutlineLevel, pfList, pfListLevel, pfInTable})
            (*P)[Field] = NotSet;
    return SameParFormat(Copied, Own);
}

std::string TFormatPalette::GetCurrentFormatName() const {
    for (int32_t i = 1; i <= ItemCount(); ++i)
        if (MatchesCurrentFormat(i)) return (*FDoc->Styles)[i].Name;
    return {};
}

int32_t TFormatPalette::ItemOfKey(uint32_t Key) const {
    // Zero is refused at once, so an item whose HotKeyCode is 0 is never found by it.
    if (Key == 0) return -1;
    for (int32_t i = 1; i <= ItemCount(); ++i)
        if ((*FDoc->Styles)[i].HotKeyCode == Key) return i;
    return -1;
}

int32_t TFormatPalette::AddFormat(const TCharFormat* Format) {
    if (!FDoc->Styles) FDoc->Styles = std::make_unique<TStyleList>(FDoc.get());
    TStyleList& L = *FDoc->Styles;
    auto S = std::make_unique<TStyle>(&L);
    S->Name = NewFormatName(*this);
    S->DisplayName = S->Name;
    if (Format)
        S->CharFormat = *Format;
    else
        ResetCharFormat(S->CharFormat);
    ResetParFormat(S->ParFormat);
    S->BasedOn = L.Count() > 0 ? 0 : -1;
    // The new style gets the highest file number in the list plus one: with 0, 1 and 4 present it
    // becomes 5.
    int32_t FileNumber = 0;
    for (int32_t i = 0; i < L.Count(); ++i)
        FileNumber = std::max(FileNumber, L[i].FileNumber);
    S->FileNumber = FileNumber + 1;
    const int32_t Index = L.Add(std::move(S));
    // The style names itself as its next style, which can only be set once Add has returned its
    // index.
    L[Index].NextStyle = Index;
    Custom = true;
    return Index;
}

bool TFormatPalette::DeleteItem(int32_t Index) {
    if (!IsItem(Index)) return false;
    FDoc->Styles->DeleteStyle(Index);
    Custom = true;
    return true;
}

int32_t TFormatPalette::MoveItem(int32_t Index, int32_t Delta) {
    const int32_t Other = Index + Delta;
    if (!IsItem(Index) || !IsItem(Other)) return Index;
    // Only the items' contents trade places: the based-on and next-style links of every
    // style keep pointing at the same indexes (the items are based on "Normal" alone).
    TStyleList& L = *FDoc->Styles;
    // A full copy is needed because the first Assign overwrites the item at Index.
    TStyle Held(&L, L[Index]);
    L[Index].Assign(L[Other]);
    L[Other].Assign(Held);
    // For items 2 and 3 that each name themselves as next style, the result is again 2 to 2 and 3
    // to 3. If Assign carried the links along, this swap returns them; if not, it crosses them and
    // the two tests below set them straight. A link from one of the pair to the other also ends as
    // a link to itself.
    std::swap(L[Index].NextStyle, L[Other].NextStyle);
    if (L[Index].NextStyle == Other) L[Index].NextStyle = Index;
    if (L[Other].NextStyle == Index) L[Other].NextStyle = Other;
    Custom = true;
    return Other;
}

std::string TFormatPalette::CheckName(int32_t Index, const std::string& Name) const {
    if (Name.empty()) return "Format name cannot be blank.";
    if (Name.size() >= 256) return "Format name cannot be longer than 255 characters.";
    // The item's own index is skipped, so it may keep its name or change only its case. Another
    // item's "format 1" does clash with "Format 1".
    for (int32_t i = 1; i <= ItemCount(); ++i)
        if (i != Index && platform::SameTextAscii((*FDoc->Styles)[i].Name, Name))
            return "The Format Palette already includes a format with the \"" + Name +
                   "\" name.\rPlease choose another name.";
    return {};
}

std::string NewFormatName(const TFormatPalette& Palette) {
    TFormatPalette& P = const_cast<TFormatPalette&>(Palette);
    const TStyleList* L = P.Doc().Styles.get();
    for (int32_t N = 1;; ++N) {
        const std::string Name = "Format " + std::to_string(N);
        bool Taken = false;
        // Starts at style 0 and compares display names too, so it is stricter than CheckName. The
        // loop ends because a finite list cannot take every number.
        for (int32_t i = 0; L && i < L->Count() && !Taken; ++i)
            Taken = platform::SameTextAscii((*L)[i].Name, Name) ||
                    platform::SameTextAscii((*L)[i].DisplayName, Name);
        if (!Taken) return Name;
    }
}

TCharFormat PaletteSampleFormat(const TCharFormat& Item) {
    TCharFormat F = DefaultCharFormat;
    F.Size = 22;
    // Fields the item leaves at NotSet keep the default, so the size stays 22 half-points, which
    // is 11 points.
    for (int f = 0; f < CharFormatFieldCount; ++f)
        if (Item[f] != NotSet) F[f] = Item[f];
    if (FontManager) {
        const TRegFont* Font = FontManager->RegFont(F.Font);
        if (!Font || Font->Charset == format_palette::SymbolCharset)
            F.Font = DefaultCharFormat.Font;
    }
    // Clamped after the item's fields are laid over: an item of 24 points (48) is drawn at 14
    // (28).
    F.Size = std::clamp(F.Size, 8, 28);
    return F;
}

// ---- The program's palette ---------------------------------------------------------------------

void InitFormatPaletteSettings(TSettingsStorage* Storage, bool DontLoad) {
    format_palette::GStorage = Storage;
    format_palette::GDontLoad = DontLoad;
}

TFormatPalette& GetFormatPalette() {
    if (!format_palette::GPalette) {
        // GPalette is set before loading, so a call arriving while the load message is open finds
        // this object and does not create a second one.
        format_palette::GPalette = std::make_unique<TFormatPalette>();
        if (format_palette::GStorage)
            format_palette::GPalette->LoadSettings(*format_palette::GStorage,
                                                   format_palette::GDontLoad);
        else
            format_palette::GPalette->LoadBuiltIn();
    }
    return *format_palette::GPalette;
}

TFormatPalette* ExistingFormatPalette() {
    return format_palette::GPalette.get();
}

// References from GetFormatPalette end here. Save first, as saving does nothing without a palette,
// and a later GetFormatPalette would build a new one.
void FreeFormatPalette() {
    format_palette::GPalette.reset();
}

void SaveFormatPaletteSettings(TSettingsStorage& Storage) {
    if (format_palette::GPalette) format_palette::GPalette->SaveSettings(Storage);
}

void LoadBrushWithPaletteItem(int32_t Index) {
    TFormatPalette& P = GetFormatPalette();
    if (!P.IsItem(Index)) return;
    const TStyle& S = P.Item(Index);
    FontFormatClipboard.CharFormat = S.CharFormat;
    FontFormatClipboard.Filled = true;
    SetParFormatClipboard(S.ParFormat, std::string());
    ParFormatClipboard.Filled = true;
}

void ApplyFormatPaletteItem(int32_t Index) {
    ApplyFormatPaletteItem(Index, GetCommandManager());
}

void ApplyFormatPaletteItem(int32_t Index, TCommandManager& M) {
    TFormatPalette& P = GetFormatPalette();
    if (!P.IsItem(Index)) return;
    const TMainServices& Main = MainServices();
    TDoc* Doc = M.GetCommandDoc();
    if (Doc && Doc->HasSelection() && Main.Modes->ToolMode() != format_palette::FormatBrushTool) {
        LoadBrushWithPaletteItem(Index);
        // The undo index is noted around each paste to tell which of them recorded something. With
        // 5 before, 6 after the font and 7 after the paragraph paste, only entry 7 is joined to
        // its predecessor. If the font paste recorded nothing, joining would tie the paragraph
        // step to an unrelated earlier edit.
        const int32_t Before = Doc->UndoIndex;
        M.Execute(cmPasteFontFormat);
        const int32_t AfterFont = Doc->UndoIndex;
        M.Execute(cmPasteParagraphFormat);
        // Both recorded: one Undo takes the two back.
        if (AfterFont > Before && Doc->UndoIndex > AfterFont)
            for (int32_t i = AfterFont + 1; i <= Doc->UndoIndex; ++i)
                Doc->UndoList[size_t(i)]->UndoWithPrevious = 1;
    } else {
        // The command runs only if the brush is off; with it on, choosing another item just
        // replaces the loaded formats. Loading comes after the switch, so the item's formats are
        // the ones left in the clipboards.
        if (Main.Modes->ToolMode() != format_palette::FormatBrushTool) M.Execute(cmToolFormatBrush);
        LoadBrushWithPaletteItem(Index);
        Main.Refresh->FormatBrushFormatChanged();
    }
    Main.Refresh->RepaintFormatPalette();
}

} // namespace mv
