// RTF fields, bookmarks, footnotes and endnotes, headers and footers. Fields and bookmarks are
// marked in the paragraph text by start and end records; notes and header/footer areas are
// read into paragraph lists of their own, which the load appends to the document after the
// body.
#include <algorithm>
#include <memory>
#include <string>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/ReaderRoutines.h"
#include "files/RtfDestinationParts.h"
#include "files/RtfDestinations.h"
#include "files/RtfReader.h"
#include "foundation/Fonts.h"

namespace mv {

namespace {

constexpr int32_t DefaultCharset = 1;
// Field types with a result of their own when the file gives none.
constexpr uint8_t ftIncludePicture = 67;
constexpr uint8_t ftPrivate = 77;

// A white picture of one pixel, the result an empty INCLUDEPICTURE field shows.
constexpr uint8_t WhitePixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
    0xDA, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0x33, 0x12, 0x95,
    0x14, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The byte offset of the record (Code, Handle) in the text, -1 when there is none.
int32_t FindRecord(const TMemory& Text, int Code, uint32_t Handle) {
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Code == Code && uint32_t(Item.Value) == Handle) return Pos;
        Pos += Item.Len;
    }
    return -1;
}

// The paragraph before the current one in the list being filled, or null.
TPar* PreviousParagraph(TRtfReader& R) {
    auto& List = *R.ParList;
    return List.size() >= 2 ? List[List.size() - 2].get() : nullptr;
}

// The last character byte of a paragraph, -1 when it has none.
int LastCharByte(const TPar& Par) {
    return Par.Chars.Size > 0 ? Par.Chars.Data[Par.Chars.Size - 1] : -1;
}

// ---- Fields -------------------------------------------------------------------------------------

// The result of a field whose result in the file is empty, by its type. False when the field
// is dropped.
bool CompleteEmptyField(TRtfReader& R, TField* Field) {
    TPar& Par = *R.State.CurPar;
    const uint32_t Handle = Field->Handle();
    switch (Field->FieldType) {
    case ftSymbol: {
        int32_t Code = 0;
        std::string FontName;
        ParseSymbolCode(Field->Code, Code, FontName);
        Code = std::max(Code, 32);
        // Without a font name the character stays in the font in force.
        const int32_t Font = FontManager && !FontName.empty()
                                 ? FontManager->RegisterFont(FontName, DefaultCharset, false)
                                 : -1;
        if (Font >= 0) R.AddRecord(cfFont, Font);
        if (Code >= 256) {
            R.AddUnicodeChar(uint16_t(Code));
        } else {
            const uint8_t B = uint8_t(Code);
            Par.Text.AppendByte(B);
            Par.Chars.AppendByte(B);
        }
        if (Font >= 0) R.AddRecord(cfFont, R.CharFormat.Font);
        Par.Flags |= pfHasSymbols;
        return true;
    }
    case ftIncludePicture: {
        auto Picture = std::make_unique<TDocPicture>(&R.Doc);
        Picture->Width = Picture->Height = 1440;
        Picture->Image->Kind = 1;
        Picture->Image->Packed.assign(std::begin(WhitePixelPng), std::end(WhitePixelPng));
        const uint32_t PictureHandle = Picture->Handle();
        R.Doc.Objects.push_back(std::move(Picture));
        R.AddRecord(rcPicture, int32_t(PictureHandle));
        Par.Chars.AppendByte(PictureCharByte);
        return true;
    }
    case ftPrivate: {
        const int32_t Start = FindRecord(Par.Text, rcFieldStart, Handle);
        if (Start >= 0) Par.Text.Delete(Start, ControlRecordSize);
        return false;
    }
    case ftHyperlink: {
        // A picture just before the field becomes the link's result.
        const int32_t Start = FindRecord(Par.Text, rcFieldStart, Handle);
        if (Start < 0) return false;
        int32_t PicturePos = -1;
        bool LinkEnds = false;
        for (int32_t Pos = 0; Pos < Start;) {
            const TTextItem Item = TextItemAt(Par.Text, Pos);
            if (Item.Chars() > 0) {
                PicturePos = Item.Code == rcPicture ? Pos : -1;
                LinkEnds = false;
            } else if (Item.Code == rcFieldEnd && PicturePos >= 0) {
                const TField* Ended = FieldOfHandle(TObjectHandle(uint32_t(Item.Value)));
                if (Ended && Ended->Kind == fkField && Ended->FieldType == ftHyperlink)
                    LinkEnds = true;
            }
            Pos += Item.Len;
        }
        if (PicturePos >= 0 && !LinkEnds && LastCharByte(Par) == PictureCharByte) {
            uint8_t Record[ControlRecordSize];
            Par.Text.Read(Record, PicturePos, ControlRecordSize);
            Par.Text.Insert(Record, Start + ControlRecordSize, ControlRecordSize);
            Par.Text.Delete(PicturePos, ControlRecordSize);
            return true;
        }
        Par.Text.Delete(Start, ControlRecordSize);
        return false;
    }
    default: {
        const uint8_t Q = '?';
        R.AddText(&Q, 1);
        return true;
    }
    }
}

void ReadField(TRtfReader& R) {
    if (R.Skipping() || (R.Flags & rfInFieldInst) || RtfReadingScratch(R)) {
        R.SkipRestOfGroup();
        return;
    }
    TRtfDestState& D = RtfDestState(R);
    if (D.FieldLevel >= MaxRtfFieldDepth) {
        R.ReadGroupFlat();
        return;
    }
    TField* SavedField = R.CurField;
    const uint16_t SavedToc = R.Flags & rfInTocResult;
    R.CurField = nullptr;
    TPar* StartPar = R.State.CurPar;
    const size_t ParCount = R.ParList->size();
    const int32_t CharCount = StartPar->CharCount();

    ++D.FieldLevel;
    R.ParseGroupContent(true);
    --D.FieldLevel;

    if (TField* Field = R.CurField) {
        TPar& Par = *R.State.CurPar;
        bool Keep = true;
        if (R.ParList->size() == ParCount && &Par == StartPar && Par.CharCount() == CharCount)
            Keep = CompleteEmptyField(R, Field);
        if (Keep) {
            // An empty last paragraph leaves the end to the paragraph before, unless the field
            // starts in it (its end must not come before its start).
            TPar* Target = &Par;
            if (Par.CharCount() == 0 && R.ParList->size() > 1 &&
                FindRecord(Par.Text, rcFieldStart, Field->Handle()) < 0)
                if (TPar* Previous = PreviousParagraph(R)) Target = Previous;
            AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Field->Handle()));
            Target->TextChanged();
            EraseRtfField(R.State.OpenFields, Field);
        } else {
            DropRtfField(R, Field);
        }
        Par.TextChanged();
    }
    R.Flags = uint16_t((R.Flags & ~rfInTocResult) | SavedToc);
    R.CurField = SavedField;
}

// "\chpgn": a PAGE field whose result the file does not give.
void AddPageNumberField(TRtfReader& R) {
    if (R.Skipping() || (R.Flags & rfInFieldInst) || RtfReadingScratch(R)) return;
    TField* Field = ImportFieldCode(R.State, "PAGE", 255);
    if (!Field) return;
    if (CompleteEmptyField(R, Field)) {
        AppendControlRecord(R.State.CurPar->Text, rcFieldEnd, int32_t(Field->Handle()));
        EraseRtfField(R.State.OpenFields, Field);
    } else {
        DropRtfField(R, Field);
    }
    R.State.CurPar->TextChanged();
}

void ReadFieldInstruction(TRtfReader& R) {
    if (RtfDestState(R).FieldLevel == 0 || R.CurField) {
        R.SkipRestOfGroup();
        return;
    }
    const uint16_t Saved = R.Flags & rfInFieldInst;
    R.Flags |= rfInFieldInst;
    std::string Code;
    R.ReadDestinationText(&Code, nullptr);
    R.SkipRestOfGroup();
    R.Flags = uint16_t((R.Flags & ~rfInFieldInst) | Saved);
    if (R.Skipping()) return;
    TField* Field = ImportFieldCode(R.State, Code, 255);
    if (!Field) return;
    R.CurField = Field;
    if (Field->FieldType == ftToc) R.Flags |= rfInTocResult;
}

// ---- Bookmarks ----------------------------------------------------------------------------------

void ReadBookmarkStart(TRtfReader& R) {
    std::string Name;
    R.ReadDestinationText(&Name, nullptr);
    R.SkipRestOfGroup();
    TRtfDestState& D = RtfDestState(R);
    std::u16string Key = BookmarkKey(Name);
    if ((R.Flags & rfInHeaderFooter) || D.BookmarkKeys.count(Key) || RtfReadingScratch(R)) return;
    // Content loaded for insertion keeps no bookmark whose name the target already has.
    if (TDoc* Target = DocFiles(R.Doc).BookmarkCheckDoc; Target && Target->BookmarkExists(Name))
        return;
    auto Bookmark = std::make_unique<TField>();
    Bookmark->Kind = fkBookmark;
    Bookmark->Code = std::move(Name);
    TField* Field = Bookmark.get();
    AddReadField(R.Doc, std::move(Bookmark));
    D.BookmarkKeys.insert(std::move(Key));
    R.OpenBookmarks.push_back(Field);
    // Among the open fields, so that a bookmark still open at the end is closed there.
    R.State.OpenFields.push_back(Field);
    R.AddRecord(rcFieldStart, int32_t(Field->Handle()));
    R.State.CurPar->TextChanged();
}

void ReadBookmarkEnd(TRtfReader& R) {
    std::string Name;
    R.ReadDestinationText(&Name, nullptr);
    R.SkipRestOfGroup();
    if (R.Skipping() && !(R.Flags & rfInTocEntry)) return;
    TField* Field = nullptr;
    for (auto It = R.OpenBookmarks.rbegin(); It != R.OpenBookmarks.rend() && !Field; ++It)
        if (SameBookmarkName((*It)->Code, Name)) Field = *It;
    if (!Field) return;
    TPar* Target = R.State.CurPar;
    if (Target->CharCount() == 0 && !IsFieldAtParStart(R.State, Field))
        if (TPar* Previous = PreviousParagraph(R)) Target = Previous;
    AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Field->Handle()));
    Target->TextChanged();
    EraseRtfField(R.OpenBookmarks, Field);
    EraseRtfField(R.State.OpenFields, Field);
}

// ---- Stories read apart -------------------------------------------------------------------------

// Fills a paragraph list of its own while it lives, then returns to the list and paragraph
// that were being filled.
class TStoryScope {
public:
    explicit TStoryScope(TRtfReader& R) : R(R), SavedList(R.ParList), SavedPar(R.State.CurPar) {
        Pars.push_back(NewRtfStoryParagraph(R));
        R.ParList = &Pars;
        R.State.CurPar = Pars.back().get();
        // The text starts in the character format in force.
        for (int F = CharFormatFieldCount - 1; F >= 0; --F)
            if (R.CharFormat[F] != R.State.DefaultCharFormat[F]) R.AddRecord(F, R.CharFormat[F]);
    }
    ~TStoryScope() { Leave(); }
    TStoryScope(const TStoryScope&) = delete;
    TStoryScope& operator=(const TStoryScope&) = delete;

    void Leave() {
        R.ParList = SavedList;
        R.State.CurPar = SavedPar;
    }

    std::vector<std::unique_ptr<TPar>> Pars;

private:
    TRtfReader& R;
    std::vector<std::unique_ptr<TPar>>* SavedList;
    TPar* SavedPar;
};

// Pushes the reader's state for the scope.
class TPushScope {
public:
    explicit TPushScope(TRtfReader& R) : R(R) { R.PushState(); }
    ~TPushScope() { R.PopState(); }
    TPushScope(const TPushScope&) = delete;
    TPushScope& operator=(const TPushScope&) = delete;

private:
    TRtfReader& R;
};

void AppendStory(std::vector<std::unique_ptr<TPar>>& To, std::vector<std::unique_ptr<TPar>>& From) {
    for (auto& P : From)
        To.push_back(std::move(P));
    From.clear();
}

void ReadNote(TRtfReader& R) {
    if (R.Doc.Flag(dfDropBreaksAndNotes) || RtfReadingScratch(R)) {
        R.SkipRestOfGroup();
        return;
    }
    TDoc& Doc = R.Doc;
    TPushScope Push(R);
    TRtfFieldNestingScope Nesting(R);
    auto RefOwner = std::make_unique<TField>();
    RefOwner->Kind = fkNoteRef;
    TField* Ref = RefOwner.get();
    AddReadField(Doc, std::move(RefOwner));
    {
        TPar& Par = *R.State.CurPar;
        if (Par.CharCount() == 0) R.AddSpecialChar(scNoteRefMark);
        Ref->AutoNumbered = LastCharByte(Par) == scNoteRefMark;
        // The reference mark (the paragraph's last character) is the field's content. It is
        // looked for behind the previous note's reference when that is still where it was.
        const TRtfReader::TNoteRefEnd& Last = R.LastNoteRef;
        TControlRecord LastEnd;
        const bool FromLast = Last.Par == &Par &&
                              DecodeControlRecord(Par.Text.Bytes(), Last.Pos - ControlRecordSize,
                                                  LastEnd) &&
                              LastEnd.Code == rcFieldEnd && LastEnd.Value == Last.Handle;
        const int32_t At = Par.CharIndexToOffset(Par.CharCount() - 1, FromLast ? Last.Pos : 0,
                                                 FromLast ? Last.Chars : 0);
        InsertControlRecord(Par.Text, At, rcFieldStart, int32_t(Ref->Handle()));
        AppendControlRecord(Par.Text, rcFieldEnd, int32_t(Ref->Handle()));
        Par.TextChanged();
        R.LastNoteRef = {&Par, Par.Text.Size, Par.CharCount(), int32_t(Ref->Handle())};
    }

    TStoryScope Story(R);
    auto TextOwner = std::make_unique<TField>();
    TextOwner->Kind = fkNoteText;
    TField* Text = TextOwner.get();
    Text->NoteRef = Ref;
    Ref->NoteText = Text;
    AddReadField(Doc, std::move(TextOwner));
    R.AddRecord(rcFieldStart, int32_t(Text->Handle()));

    const uint16_t SavedEndnote = R.Flags & rfEndnote;
    R.Flags &= uint16_t(~rfEndnote);
    R.ParseGroupContent(false);
    const bool Endnote = (R.Flags & rfEndnote) != 0;
    R.Flags = uint16_t((R.Flags & ~rfEndnote) | SavedEndnote);
    R.AddSpecialChar(scParMark);
    R.AddRecord(rcFieldEnd, int32_t(Text->Handle()));
    R.State.CurPar->TextChanged();
    Story.Leave();

    Text->NoteKind = Endnote ? 1 : 0;
    AppendStory(Endnote ? R.State.EndnotePars : R.State.FootnotePars, Story.Pars);
}

// The header/footer area a word names: 0 left header, 1 right header, 2 left footer, 3 right
// footer, 4 first-page header, 5 first-page footer.
int HeaderFooterArea(int32_t Word) {
    switch (Word) {
    case rwHeaderl:
        return 0;
    case rwHeaderr:
    case rwHeader:
        return 1;
    case rwFooterl:
        return 2;
    case rwFooterr:
    case rwFooter:
        return 3;
    case rwHeaderf:
        return 4;
    case rwFooterf:
        return 5;
    default:
        return -1;
    }
}

void ReadHeaderFooter(TRtfReader& R, int32_t Word) {
    const int Area = HeaderFooterArea(Word);
    if (R.Doc.Flag(dfDropBreaksAndNotes) || Area < 0 || RtfReadingScratch(R)) {
        R.SkipRestOfGroup();
        return;
    }
    TDoc& Doc = R.Doc;
    const uint16_t SavedFlag = R.Flags & rfInHeaderFooter;
    R.Flags |= rfInHeaderFooter;
    {
        TPushScope Push(R);
        TRtfFieldNestingScope Nesting(R);
        TStoryScope Story(R);
        auto FieldOwner = std::make_unique<TField>();
        FieldOwner->Kind = fkHeaderFooter;
        TField* Field = FieldOwner.get();
        R.AddRecord(rcFieldStart, int32_t(Field->Handle()));
        R.ParseGroupContent(false);
        R.FlushTabs(); // the area's last paragraph keeps its stops
        Story.Leave();

        // The empty paragraph begun after the last paragraph end is no part of the area; text
        // after it (an area without any paragraph end, as some writers give every header) is
        // its last paragraph.
        if (Story.Pars.back()->CharCount() == 0) {
            DropRtfParagraphFields(R, *Story.Pars.back());
            Story.Pars.pop_back();
        }
        if (!Story.Pars.empty()) {
            TPar& Last = *Story.Pars.back();
            if (LastCharByte(Last) != scParMark) {
                AppendControlRecord(Last.Text, rcSpecialChar, scParMark);
                Last.Chars.AppendByte(scParMark);
            }
            AppendControlRecord(Last.Text, rcFieldEnd, int32_t(Field->Handle()));
            Last.TextChanged();
            AddReadField(Doc, std::move(FieldOwner));
            if (TSection* Last = LastSection(Doc)) Last->HeaderFooterAreas[size_t(Area)] = Field;
            AppendStory(R.State.HeaderFooterPars, Story.Pars);
        }
    }
    R.Flags = uint16_t((R.Flags & ~rfInHeaderFooter) | SavedFlag);
}

} // namespace

void ReadRtfFieldDestination(TRtfReader& R, int32_t Word) {
    switch (Word) {
    case rwField:
        ReadField(R);
        return;
    case rwFldinst:
        ReadFieldInstruction(R);
        return;
    case rwBkmkstart:
        ReadBookmarkStart(R);
        return;
    case rwBkmkend:
        ReadBookmarkEnd(R);
        return;
    default:
        R.SkipRestOfGroup();
        return;
    }
}

void AddRtfPageNumberField(TRtfReader& R) {
    AddPageNumberField(R);
}

void ReadRtfNoteDestination(TRtfReader& R, int32_t Word) {
    if (Word == rwFootnote)
        ReadNote(R);
    else
        R.SkipRestOfGroup();
}

void ReadRtfHeaderFooterDestination(TRtfReader& R, int32_t Word) {
    ReadHeaderFooter(R, Word);
}

} // namespace mv
