// Envelopes (opcode 47): the caret's section (or a new one at the caret) becomes an envelope
// page with the delivery and the return address placed in the envelope styles.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/EnvelopeFonts.h"
#include "document/Fields.h"
#include "document/FormatSteps.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

bool HasEnvelopeStyles(const TStyleList* List) {
    return List && List->IndexOfBuiltIn(EnvelopeAddressStyle) >= 0 &&
           List->IndexOfBuiltIn(EnvelopeReturnStyle) >= 0;
}

// Loads an RTF text into a windowless document; false when it cannot be read or lacks one of
// the envelope styles.
bool LoadEnvelopeTemplate(const std::string& Rtf, std::unique_ptr<TDoc>& Out) {
    if (Rtf.empty()) return false;
    auto Doc = std::make_unique<TDoc>(true);
    TMemory Buffer;
    Buffer.Append(Rtf.data(), int32_t(Rtf.size()));
    int32_t Format = 0, ParCount = 0;
    if (!DocFileServices().LoadDocument(*Doc, std::string(), &Buffer, Format, ParCount))
        return false;
    // The styles are known by their names here, whatever built-in numbers the file gave.
    if (Doc->Styles) TStyleManager::IdentifyBuiltInStyles(*Doc->Styles);
    if (!HasEnvelopeStyles(Doc->Styles.get())) return false;
    Out = std::move(Doc);
    return true;
}

// The two envelope styles made from the default style list, for when not even the built-in
// template can be loaded (no document loader installed).
std::unique_ptr<TStyleList> MakeDefaultEnvelopeStyles() {
    auto List = std::make_unique<TStyleList>();
    if (StyleManager) {
        List->Assign(StyleManager->DefaultStyles);
    } else {
        auto Normal = std::make_unique<TStyle>(List.get());
        Normal->Name = BuiltInStyleNames[bsNormal];
        Normal->NextStyle = 0;
        ResetCharFormat(Normal->CharFormat);
        ResetParFormat(Normal->ParFormat);
        List->Add(std::move(Normal));
    }
    const int32_t Normal = std::max(0, List->IndexOfBuiltIn(bsNormal));
    for (const auto& [Id, Size] :
         {std::pair{EnvelopeAddressStyle, 24}, {EnvelopeReturnStyle, 18}}) {
        auto S = std::make_unique<TStyle>(List.get());
        S->Name = BuiltInStyleNames[Id];
        S->BasedOn = Normal;
        S->NextStyle = List->Count();
        ResetCharFormat(S->CharFormat);
        ResetParFormat(S->ParFormat);
        S->CharFormat.Size = Size;
        List->Add(std::move(S));
    }
    TStyleManager::IdentifyBuiltInStyles(*List);
    return List;
}

// The RTF text of the built-in template ("ENVADDRFNT").
std::string BuiltInEnvelopeTemplate() {
    const std::span<const uint8_t> Bytes = GetResourceData("ENVADDRFNT", "DOCTEMPLATE");
    return std::string(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
}

// Trailing line ends of an address: Keep 1 leaves exactly one CR LF (so that the next block
// starts a paragraph of its own), Keep 0 none.
std::string TrimAddress(std::string Text, int Keep) {
    while (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0)
        Text.resize(Text.size() - 2);
    if (Keep) Text += "\r\n";
    return Text;
}

int32_t RoundedShare(int32_t Length, int32_t TenThousandths) {
    return int32_t((int64_t(Length) * TenThousandths + 5000) / 10000);
}

} // namespace

std::unique_ptr<TDoc> LoadEnvelopeFontDocument() {
    std::unique_ptr<TDoc> Fonts;
    if (LoadEnvelopeTemplate(Options.Internal.Envelopes.AddrFont, Fonts)) return Fonts;
    const std::string BuiltIn = BuiltInEnvelopeTemplate();
    if (!LoadEnvelopeTemplate(BuiltIn, Fonts)) return nullptr;
    Options.Internal.Envelopes.AddrFont = BuiltIn;
    return Fonts;
}

void TDoc::CreateEnvelope(const std::string& Address, const std::string& ReturnAddress,
                          uint8_t KeepSection) {
    const TEnvelopeOptions& Env = Options.Internal.Envelopes;
    UpdateSectionBounds();
    TSection* Here = SectionOfPar(Caret.Par);
    if (!Here) return;

    // 1. A section of its own, with empty headers and footers.
    const bool NewSection = Caret.Par != Here->FirstPar || Par(Caret.Par).CharCount() > 1 ||
                            (KeepSection == 0 && Sections.size() == 1);
    if (NewSection) {
        {
            TFlagScope Flags(*this, {dfKeepTypingFont, dfLiftBookmarks});
            TMemory Break;
            const uint8_t Typed[3] = {12, 0, 1};
            Break.Append(Typed, 3);
            UpdateInsertFormat(Caret, false);
            TypeFormattedText(Break, 0);
        }
        UpdateSectionBounds();
        // The typed break handed the section's headers and footers to the new section before
        // it, so the text before the envelope keeps them.
        TSection* Envelope = SectionOfPar(Caret.Par);
        if (!Envelope) return;

        const TDocPos Kept = Caret;
        TMemory Stream;
        THeldObjects Objects;
        std::array<TField*, 6> Areas{};
        for (TField*& Area : Areas) {
            auto A = std::make_unique<TField>();
            A->Kind = fkHeaderFooter;
            Area = A.get();
            AppendControlRecord(Stream, rcFieldStart, int32_t(A->Handle()));
            AppendControlRecord(Stream, cfSize, 2);
            AppendControlRecord(Stream, rcSpecialChar, scParMark);
            AppendControlRecord(Stream, rcFieldEnd, int32_t(A->Handle()));
            Stream.AppendByte(StreamParEnd);
            AppendStreamParFormat(Stream, DefaultParFormat);
            Objects.Fields.push_back(std::move(A));
        }
        TDocPos At;
        MakePos(StoryFirstPar(stHeadersFooters), 0, At);
        {
            TFlagScope Lift(*this, dfLiftStoryMarks);
            InsertText(Stream, At, 6, stHeadersFooters, efOwnFormats, &Objects);
        }
        ClearFlag(dfCaretFormatChanged);
        ChangeSectHeaders(Envelope, Areas);
        Caret = Kept;
        StepUpdate->Caret = Caret;
        MergePendingUpdate();
    }

    // 2. The page: the envelope's size in landscape without margins, the default section
    // format.
    UpdateSectionBounds();
    TSection* Envelope = SectionOfPar(Caret.Par);
    if (!Envelope) return;
    TDocRange Whole;
    MakeRange(Envelope->FirstPar, 0, Envelope->LastPar, Par(Envelope->LastPar).CharCount(), Whole);
    TPageSetup Page = Envelope->PageSetup;
    Page.PageWidth = Env.Width;
    Page.PageHeight = Env.Height;
    Page.Orientation = 1;
    Page.LeftMargin = Page.RightMargin = Page.TopMargin = Page.BottomMargin = 0;
    Page.HeaderDistance = Page.FooterDistance = 0;
    ChangePageSettings(Page, Whole);
    FormatSections(Whole, DefaultSectionFormat);

    // 3. The envelope styles, from the address font document, else the built-in template.
    std::unique_ptr<TDoc> Template = LoadEnvelopeFontDocument();
    std::unique_ptr<TStyleList> Fallback;
    const TStyleList* Source = nullptr;
    if (Template) {
        Source = Template->Styles.get();
    } else {
        Fallback = MakeDefaultEnvelopeStyles();
        Source = Fallback.get();
    }
    if (Styles && Source) {
        TImportStylesInfo Import;
        Import.Mode = 1;
        Import.Source = Source;
        Import.Selected = {Source->IndexOfBuiltIn(EnvelopeAddressStyle),
                           Source->IndexOfBuiltIn(EnvelopeReturnStyle)};
        Import.ReplaceSelectedOnly = true;
        auto NewStyles = std::make_unique<TStyleList>(this);
        NewStyles->Assign(*Styles);
        if (NewStyles->ImportStyles(Import, false)) {
            auto Info = std::make_unique<TFormatStyleListInfo>();
            Info->Styles = std::move(NewStyles);
            Info->Changed = Import.Replaced;
            FormatStyleList(nullptr, nullptr, std::move(Info));
        }
    }
    Template.reset();

    // 4. and 5. The addresses.
    auto PlaceBlock = [&](std::string Text, int32_t StyleId, int32_t X, int32_t Y) {
        const int32_t StyleIndex = Styles ? Styles->IndexOfBuiltIn(StyleId) : -1;
        TDocPos Pos = Caret;
        const int32_t First = Pos.Par;
        TMemory Typed;
        Typed.Append(Text.data(), int32_t(Text.size()));
        UpdateInsertFormat(Pos, false);
        InsertFormattedText(Typed, Pos, 0);
        // The block's paragraphs: a return address ends with its own paragraph mark.
        const int32_t Last =
            StyleId == EnvelopeReturnStyle ? std::max(First, Pos.Par - 1) : Pos.Par;
        TDocRange Block;
        MakeRange(First, 0, Last, Par(Last).CharCount(), Block);
        if (StyleIndex >= 0) {
            ApplyStyle(nullptr, &Block, StyleIndex, true, nullptr, nullptr);
            TCharFormat F;
            (*Styles)[StyleIndex].GetEffectiveFormats(&F, nullptr, 0);
            FormatFont(nullptr, &Block, 0, F);
        }
        int32_t Height = 0;
        for (int32_t p = First; p <= Last; ++p) {
            // Paragraphs that the insertion made wait for the after-edit update to be laid
            // out: their lines are needed now.
            if (Par(p).Lines.empty()) {
                const TSection* S = PageSetupSectionOfPar(p);
                const TPageSetup& Setup = S ? S->PageSetup : Page;
                Par(p).Relayout(true, Setup.TextWidth > 0
                                          ? Setup.TextWidth
                                          : Setup.PageWidth - Setup.LeftMargin - Setup.RightMargin);
            }
            for (const auto& L : Par(p).Lines)
                Height += L->Height;
        }
        Height = ScreenToTwips(Height);
        if (X > 0) {
            TParFormat Indent;
            ResetParFormat(Indent);
            Indent.LeftIndent = X;
            FormatParagraphs(nullptr, &Block, Indent);
        }
        if (Y > 0) {
            TParFormat Space;
            ResetParFormat(Space);
            Space.SpaceBefore = Y;
            TDocRange Top;
            MakeRange(First, 0, First, Par(First).CharCount(), Top);
            FormatParagraphs(nullptr, &Top, Space);
            Height += Y;
        }
        MakePos(Pos.Par, Pos.Char, Caret);
        return Height;
    };
    int32_t Taken = 0;
    if (!ReturnAddress.empty())
        Taken =
            PlaceBlock(TrimAddress(ReturnAddress, 1), EnvelopeReturnStyle,
                       RoundedShare(Env.Width, Env.RA_Left), RoundedShare(Env.Height, Env.RA_Top));
    PlaceBlock(TrimAddress(Address, 0), EnvelopeAddressStyle, RoundedShare(Env.Width, Env.DA_Left),
               std::max(0, RoundedShare(Env.Height, Env.DA_Top) - Taken));

    // 6.
    ClearFlag(dfTypingFormatHeld);
    StepUpdate->Caret = Caret;
    StepUpdate->Selection->Clear();
    MergePendingUpdate();
}

} // namespace mv
