// The undo steps that change the settings of sections: page setup, section format, the whole
// settings of two sections, note settings and note kinds, header/footer areas, page
// numbering and section breaks. Each is an exchange (the same call takes it back and applies
// it again) except TAssignSectOperation, which saves what it overwrites.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/Operations.h"
#include "document/Sections.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"

namespace mv {

class TDoc;
class TField;

bool NoteSettingsEqual(const TNoteSettings& A, const TNoteSettings& B);

// Everything a section carries besides its bounds and number.
struct TSectionSettings {
    TSectionFormat Format{};
    TPageSetup PageSetup{};
    std::array<TField*, 6> Areas{};
    int32_t PageNumberFormat = 0;
    int32_t PageNumberStart = -1;
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;

    void TakeFrom(const TSection& S);
    void PutInto(TSection& S) const;
};

// The sections a range concerns: from the section of its start paragraph on, section after
// section, up to the one that holds its end paragraph.
std::vector<TSection*> SectionsOfRange(TDoc& Doc, const TDocRange& Range);

// What a page-setup change exchanges (TChangePageParamsOperation::Item).
enum TPageParamsItem : uint8_t {
    ppLeftMargin = 0,
    ppRightMargin = 1,
    ppTopMargin = 2,
    ppBottomMargin = 3,
    ppHeaderDistance = 4,
    ppFooterDistance = 5,
    ppOrientation = 6,
    ppWhole = 7,
};
// The value an item 0..5 names in a page setup.
int32_t& PageParamsValue(TPageSetup& P, uint8_t Item);

// Page setups of the sections of a range: one value each (items 0..5), the orientation, or
// whole records. Records holds one page setup per section of the range, in their order.
class TChangePageParamsOperation : public TSubOperation {
public:
    TChangePageParamsOperation(TDoc* Doc, const TDocRange& Range, uint8_t Item)
        : TSubOperation(Doc), Range(Range), Item(Item) {}
    void Undo() override;

    std::vector<TPageSetup> Records;
    TDocRange Range;
    uint8_t Item;
};

// Section formats of the sections of a range. The constructor prepares, per section, the
// record to put in from a request whose fields may be not set.
class TFormatSectOperation : public TSubOperation {
public:
    TFormatSectOperation(TDoc* Doc, const TDocRange& Range, const TSectionFormat& Request);
    void Undo() override;

    std::vector<TSectionFormat> Records;
    TDocRange Range;
};

// Exchanges the settings (not the bounds) of two sections.
class TExchangeSectFormattingOperation : public TSubOperation {
public:
    TExchangeSectFormattingOperation(TDoc* Doc, TSection* A, TSection* B)
        : TSubOperation(Doc), A(A), B(B) {}
    void Undo() override;

    TSection* A;
    TSection* B;
};

// Footnote and endnote settings of the sections of a range and the document's two note-mark
// formats. Changed tells whether the last call changed anything.
class TFormatNotesOperation : public TSubOperation {
public:
    TFormatNotesOperation(TDoc* Doc, const TDocRange& Range, const TNoteSettings& Footnotes,
                          const TNoteSettings& Endnotes, const TCharFormat& FootnoteMark,
                          const TCharFormat& EndnoteMark);
    void Undo() override;

    uint8_t Changed = 0;
    std::vector<TNoteSettings> Footnotes;
    std::vector<TNoteSettings> Endnotes;
    TCharFormat FootnoteMark{};
    TCharFormat EndnoteMark{};
    TDocRange Range;
};

// Flips note texts between footnote and endnote; their paragraphs are moved by a paragraph
// move step of their own.
class TConvertNotesOperation : public TSubOperation {
public:
    TConvertNotesOperation(TDoc* Doc, std::vector<TField*> NoteTexts)
        : TSubOperation(Doc), NoteTexts(std::move(NoteTexts)) {}
    void Undo() override;

    std::vector<TField*> NoteTexts;
};

// Gives Target the settings of Source; undo puts Target's own back.
class TAssignSectOperation : public TSubOperation {
public:
    TAssignSectOperation(TDoc* Doc, TSection* Target, TSection* Source)
        : TSubOperation(Doc), Target(Target), Source(Source) {}
    void Undo() override;
    void Redo() override;

    TSectionSettings Saved;
    TSection* Target;
    TSection* Source;
};

// The six header/footer area references of a section.
class TChangeSectHeadersOperation : public TSubOperation {
public:
    TChangeSectHeadersOperation(TDoc* Doc, TSection* Section, const std::array<TField*, 6>& Areas)
        : TSubOperation(Doc), Section(Section), Areas(Areas) {}
    void Undo() override;

    TSection* Section;
    std::array<TField*, 6> Areas;
};

// Page-number format and start of the sections of a range.
class TFormatPageNumberOperation : public TSubOperation {
public:
    TFormatPageNumberOperation(TDoc* Doc, const TDocRange& Range, int32_t Format, int32_t Start);
    void Undo() override;

    std::vector<std::pair<int32_t, int32_t>> Pairs; // (format, start) per section
    TDocRange Range;
};

// The break kind of the section that paragraph Par ends.
class TChangeSectBreakOperation : public TSubOperation {
public:
    TChangeSectBreakOperation(TDoc* Doc, int32_t Par, uint8_t Kind)
        : TSubOperation(Doc), Par(Par), Kind(Kind) {}
    void Undo() override;

    int32_t Par;
    uint8_t Kind;
};

} // namespace mv
