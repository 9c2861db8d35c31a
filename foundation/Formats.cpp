/*
 * Holds the default format records and the operations on them, the coding of control records
 * inside text, and the page setup defaults and limits. Both format records are handled as arrays
 * of int32_t fields in which NotSet means "says nothing", and merging, filling and differencing
 * all rest on that. A control record is eight bytes embedded in the text; ApplyCharFormatRecords
 * replays such records onto a character format. The derived records are filled once during static
 * initialisation and again by InitDefaultFormats, which also creates the shared buffers that
 * DoneDefaultFormats frees.
 */
#include "foundation/Formats.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <cstring>

namespace mv {

namespace {

// The values are matched to fields by position, so a field added to or moved in TCharFormat needs
// the same change here. Size 24 is 12 points, counted in halves.
constexpr TCharFormat MakeDefaultCharFormat(int32_t Font, int32_t Language) {
    return TCharFormat{
        Font,      // Font
        24,        // Size
        0,         // Bold
        0,         // Italic
        0,         // Strike
        0,         // DoubleStrike
        0,         // Underline
        AutoColor, // UnderlineColor
        -1,        // CharStyle
        0,         // SmallCaps
        0,         // AllCaps
        0,         // Shadow
        0,         // Outline
        0,         // Emboss
        0,         // Engrave
        AutoColor, // Color
        AutoColor, // Highlight
        0,         // Script
        100,       // Scale
        0,         // Spacing
        0,         // VertOffset
        0,         // Kerning
        Language,  // Language
    };
}

// Also positional. LineSpacing 240 with a nonzero rule is single spacing, outline level 9 is body
// text and tab table -1 means no tabs.
constexpr TParFormat MakeDefaultParFormat() {
    return TParFormat{
        0,   // FirstIndent
        0,   // LeftIndent
        240, // LineSpacing
        1,   // LineSpacingRule
        0,   // RightIndent
        0,   // Alignment
        0,   // KeepWithNext
        0,   // KeepTogether
        0,   // PageBreakBefore
        0,   // WidowControl
        0,   // NoHyphenation
        0,   // SpaceBefore
        0,   // SpaceAfter
        0,   // Style
        9,   // OutlineLevel
        -1,  // TabTable
        0,   // List
        0,   // ListLevel
        0,   // InTable
    };
}

// In force until InitDefaultFormats supplies the language of its Lcid.
constexpr int32_t InitialLanguage = 0x0409;

// The order matters: each derived record is a copy of one completed above it. Every call rebuilds
// them all, so changes made to them in between are lost.
void FillDefaultRecords(int32_t TimesFont, int32_t ArialFont, int32_t Language) {
    DefaultCharFormat = MakeDefaultCharFormat(TimesFont, Language);
    DefaultParFormat = MakeDefaultParFormat();

    WriterCharBase = DefaultCharFormat;
    // A set value never equals NotSet, so CharFormatDiff against this record keeps a font and size
    // that are set, even when they match the defaults.
    WriterCharBase.Font = NotSet;
    WriterCharBase.Size = NotSet;
    WriterCharBase.Language = 0;

    WriterParBase = DefaultParFormat;
    // In the same way ParFormatDiff against this record keeps set indents and alignment.
    WriterParBase.FirstIndent = NotSet;
    WriterParBase.LeftIndent = NotSet;
    WriterParBase.RightIndent = NotSet;
    WriterParBase.Alignment = NotSet;

    // Copied after the fields above were unset, so the two paragraph bases differ in WidowControl
    // alone.
    WriterParBaseWidow = WriterParBase;
    WriterParBaseWidow.WidowControl = 1;

    MarkLabelFormat = DefaultCharFormat;
    MarkLabelFormat.Font = ArialFont;

    // Copied after the font was replaced, so captions share the label font and add only bold.
    ObjectCaptionFormat = MarkLabelFormat;
    ObjectCaptionFormat.Bold = 1;
}

} // namespace

// ---- Underline kinds -----------------------------------------------------------------------

const std::array<TUnderlineKind, 18> UnderlineKinds = {{
    {ulNone, "not underline"},
    {ulSingle, "single underline"},
    {ulWords, "word underline"},
    {ulDouble, "double underline"},
    {ulDotted, "dotted underline"},
    {ulThick, "thick underline"},
    {ulDash, "dash underline"},
    {ulDashDot, "dash-dot underline"},
    {ulDashDotDot, "dash-dot-dot underline"},
    {ulWave, "wave underline"},
    {ulThickDotted, "thick dotted underline"},
    {ulThickDash, "thick dash underline"},
    {ulThickDashDot, "thick dash-dot underline"},
    {ulThickDashDotDot, "thick dash-dot-dot underline"},
    {ulHeavyWave, "heavy wave underline"},
    {ulLongDash, "long dash underline"},
    {ulDoubleWave, "double wave underline"},
    {ulThickLongDash, "thick long dash underline"},
}};

bool IsUnderlineKind(int32_t Code) {
    return std::any_of(UnderlineKinds.begin(), UnderlineKinds.end(),
                       [Code](const TUnderlineKind& k) { return k.Code == Code; });
}

// ---- Default records -----------------------------------------------------------------------

TCharFormat DefaultCharFormat = MakeDefaultCharFormat(0, InitialLanguage);
TParFormat DefaultParFormat = MakeDefaultParFormat();
// These records get their content from DerivedRecordsFilled further down, which stands after them
// so that no initialiser here runs later and wipes it. Initialisers in other source files have no
// fixed order against it.
TCharFormat WriterCharBase{};
TParFormat WriterParBase{};
TParFormat WriterParBaseWidow{};
TCharFormat MarkLabelFormat{};
TCharFormat ObjectCaptionFormat{};

// These four are null until InitDefaultFormats and again after DoneDefaultFormats.
std::unique_ptr<uint8_t[]> WriterOutputBlock;
std::unique_ptr<TMemory> LineLayoutBuffer;
std::unique_ptr<TMemory> WriterBuffer;
std::unique_ptr<TMemory> StatisticsBuffer;

namespace {
// Makes the derived records usable before InitDefaultFormats runs.
const bool DerivedRecordsFilled = (FillDefaultRecords(0, 0, InitialLanguage), true);
} // namespace

void InitDefaultFormats(int32_t TimesFontNumber, int32_t ArialFontNumber, int32_t Lcid) {
    (void)DerivedRecordsFilled;
    // The low word of an Lcid is the language identifier and the bits above it select the sort
    // order: 0x00010407 gives 0x0407.
    FillDefaultRecords(TimesFontNumber, ArialFontNumber, Lcid & 0xFFFF);

    // An existing block is kept, so a repeated call resets the formats without invalidating
    // pointers to the buffers.
    if (!WriterOutputBlock) {
        WriterOutputBlock = std::make_unique<uint8_t[]>(size_t(WriterOutputBlockSize));
    }
    // Runs on every call, so a block kept from earlier also ends in four zero bytes again.
    std::memset(WriterOutputBlock.get() + WriterOutputBlockSize - 4, 0, 4);
    if (!LineLayoutBuffer) {
        LineLayoutBuffer = std::make_unique<TMemory>();
        LineLayoutBuffer->SetSize(512);
    }
    if (!WriterBuffer) WriterBuffer = std::make_unique<TMemory>();
    if (!StatisticsBuffer) StatisticsBuffer = std::make_unique<TMemory>();
}

// Changes only the records that carry a real font number and leaves their other fields alone,
// unlike InitDefaultFormats; WriterCharBase keeps its font unset.
void SetDefaultFormatFonts(int32_t TimesFontNumber, int32_t ArialFontNumber) {
    DefaultCharFormat.Font = TimesFontNumber;
    MarkLabelFormat.Font = ArialFontNumber;
    ObjectCaptionFormat.Font = ArialFontNumber;
}

// Pointers taken from these buffers dangle afterwards. Calling it twice does no harm, and
// InitDefaultFormats can create them anew.
void DoneDefaultFormats() {
    StatisticsBuffer.reset();
    WriterBuffer.reset();
    LineLayoutBuffer.reset();
    WriterOutputBlock.reset();
}

// ---- Record operations ---------------------------------------------------------------------

int32_t FontIdOf(int32_t FontNumber) {
    // Without the hook each font number is its own id, so SameFontFace then compares plain
    // numbers.
    auto lookup = FoundationHooks().FontFaceId;
    return lookup ? lookup(FontNumber) : FontNumber;
}

// Two numbers match when they lead to the same id, as a font and its character-set variants do. An
// unset font matches nothing, not even another unset one.
bool SameFontFace(int32_t A, int32_t B) {
    if (A == NotSet || B == NotSet) return false;
    return A == B || FontIdOf(A) == FontIdOf(B);
}

// Unset is not the same as zero: 0 in Bold states "not bold", NotSet states nothing.
void ResetCharFormat(TCharFormat& F) {
    for (int i = 0; i < CharFormatFieldCount; ++i)
        F[i] = NotSet;
}

void ResetParFormat(TParFormat& F) {
    for (int i = 0; i < ParFormatFieldCount; ++i)
        F[i] = NotSet;
}

// Compares font numbers exactly, so two variants of one face differ here although SameFontFace
// accepts them.
bool CharFormatsEqual(const TCharFormat& A, const TCharFormat& B) {
    for (int i = 0; i < CharFormatFieldCount; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

// Keeps in A what both records agree on: sizes 24 and 28 leave Size unset, Bold 1 in both stays 1.
// The font is field 0 and is judged by face, with A keeping its own number, so the loop starts at
// 1.
void CharFormatCommon(TCharFormat& A, const TCharFormat& B) {
    if (A.Font != B.Font && !SameFontFace(A.Font, B.Font)) A.Font = NotSet;
    for (int i = 1; i < CharFormatFieldCount; ++i)
        if (A[i] != B[i]) A[i] = NotSet;
}

// Values already set in A win. Filling a CharFormatDiff result from the same B restores the
// original, except that a variant of B's font comes back as B's number.
void CharFormatFillUnset(TCharFormat& A, const TCharFormat& B) {
    for (int i = 0; i < CharFormatFieldCount; ++i)
        if (A[i] == NotSet) A[i] = B[i];
}

// Leaves in A only what differs from B, with the font again judged by face and therefore outside
// the loop.
void CharFormatDiff(TCharFormat& A, const TCharFormat& B) {
    if (SameFontFace(A.Font, B.Font)) A.Font = NotSet;
    for (int i = 1; i < CharFormatFieldCount; ++i)
        if (A[i] == B[i]) A[i] = NotSet;
}

bool ParFormatsEqual(const TParFormat& A, const TParFormat& B) {
    for (int i = 0; i < ParFormatFieldCount; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

// Each field stands alone here, without the pairing that ParFormatDiff applies.
void ParFormatCommon(TParFormat& A, const TParFormat& B) {
    for (int i = 0; i < ParFormatFieldCount; ++i)
        if (A[i] != B[i]) A[i] = NotSet;
}

void ParFormatFillUnset(TParFormat& A, const TParFormat& B) {
    for (int i = 0; i < ParFormatFieldCount; ++i)
        if (A[i] == NotSet) A[i] = B[i];
}

void ParFormatDiff(TParFormat& A, const TParFormat& B) {
    // A hanging indent is expressed by both indents, so they are kept together; likewise the
    // line-spacing value and its rule.
    if (A.FirstIndent == B.FirstIndent && A.LeftIndent == B.LeftIndent) {
        A.FirstIndent = NotSet;
        A.LeftIndent = NotSet;
    } else if (A.FirstIndent == 0 && B.FirstIndent == 0) {
        // With both first indents at 0 there is no hanging indent to hold together, so the first
        // indent can go while the differing left indent stays. With -360 in both and different
        // left indents, both fields stay.
        A.FirstIndent = NotSet;
    }
    if (A.LineSpacing == B.LineSpacing && A.LineSpacingRule == B.LineSpacingRule) {
        A.LineSpacing = NotSet;
        A.LineSpacingRule = NotSet;
    }
    // Starts after the two indents and the two line-spacing fields, which were settled as pairs
    // above.
    for (int i = pfRightIndent; i < ParFormatFieldCount; ++i)
        if (A[i] == B[i]) A[i] = NotSet;
}

// Partners are set to 0, not NotSet, so the change actively switches them off where it is applied.
// Fields are visited by index and a partner zeroed early no longer triggers its own rule: with
// Strike and DoubleStrike both 1, Strike wins. Shadow and outline may stand together.
void ApplyExclusiveAttributes(TCharFormat& Change) {
    struct Rule {
        TCharField Field;
        TCharField Partners[3];
        // Unused Partners slots are zero, which is the index of the font field, so the loop must
        // stop at this count or it would overwrite the font.
        int PartnerCount;
    };
    static constexpr Rule Rules[] = {
        {cfStrike, {cfDoubleStrike}, 1},
        {cfDoubleStrike, {cfStrike}, 1},
        {cfSmallCaps, {cfAllCaps}, 1},
        {cfAllCaps, {cfSmallCaps}, 1},
        {cfShadow, {cfEmboss, cfEngrave}, 2},
        {cfOutline, {cfEmboss, cfEngrave}, 2},
        {cfEmboss, {cfEngrave, cfShadow, cfOutline}, 3},
        {cfEngrave, {cfEmboss, cfShadow, cfOutline}, 3},
    };
    for (int f = 0; f < CharFormatFieldCount; ++f) {
        for (const Rule& r : Rules) {
            if (r.Field != f) continue;
            // NotSet is negative, so only a set value of 1 or more switches partners off.
            if (Change[f] < 1) continue;
            for (int p = 0; p < r.PartnerCount; ++p)
                Change[r.Partners[p]] = 0;
        }
    }
}

// ---- Special characters --------------------------------------------------------------------

const std::array<TSpecialCharInfo, 14> SpecialChars = {{
    {scParMark, u"\r\n", ""},
    {scColumnBreak, u"\r\n", " "},
    {scLineBreak, u"\r\n", " "},
    {scPageBreak, u"\x000C", " "},
    {scTab, u"\t", " "},
    {scNonBreakingSpace, u" ", " "},
    {scNonBreakingHyphen, u"-", "-"},
    {scEmDash, u"\x2014", "\x97"},
    {scEnDash, u"\x2013", "\x96"},
    {scOptionalHyphen, u"", ""},
    {scNoteRefMark, u"", ""},
    {scEnSpace, u"\x2002", " "},
    {scEmSpace, u"\x2003", " "},
    {scQuarterEmSpace, u"\x2005", " "},
}};

// The pointer refers to the constant table and is not to be freed; an unknown kind gives null.
const TSpecialCharInfo* FindSpecialChar(int32_t Kind) {
    for (const TSpecialCharInfo& s : SpecialChars)
        if (s.Kind == Kind) return &s;
    return nullptr;
}

// The byte that stands for a record's character: a known special character is its own kind value,
// the other character records have one fixed byte each, and 0 means that the record is not a
// character.
uint8_t CharByteOfRecord(int Code, int32_t Value) {
    switch (Code) {
    case rcSpecialChar:
        return FindSpecialChar(Value) ? static_cast<uint8_t>(Value) : 0;
    case rcUnicodeChar:
        return UnicodeCharByte;
    case rcSectionBreak:
        return SectionBreakCharByte;
    case rcCellEnd:
        return CellEndCharByte;
    case rcRowEnd:
        return RowEndCharByte;
    case rcPicture:
        return PictureCharByte;
    case rcOLEObject:
        return OLEObjectCharByte;
    default:
        return 0;
    }
}

// ---- Inline control records ----------------------------------------------------------------

void EncodeControlRecord(uint8_t* Dest, int Code, int32_t Value) {
    // Dest needs room for eight bytes. The value is stored low byte first, independent of the
    // machine: -2 becomes FE FF FF FF. Byte 2 is written as 0 and not looked at when decoding.
    const uint32_t v = static_cast<uint32_t>(Value);
    Dest[0] = ControlRecordStart;
    Dest[1] = static_cast<uint8_t>(Code);
    Dest[2] = 0;
    Dest[3] = uint8_t(v);
    Dest[4] = uint8_t(v >> 8);
    Dest[5] = uint8_t(v >> 16);
    Dest[6] = uint8_t(v >> 24);
    Dest[7] = ControlRecordEnd;
}

void AppendControlRecord(TMemory& Text, int Code, int32_t Value) {
    uint8_t rec[ControlRecordSize];
    EncodeControlRecord(rec, Code, Value);
    Text.Append(rec, ControlRecordSize);
}

void InsertControlRecord(TMemory& Text, int32_t Pos, int Code, int32_t Value) {
    uint8_t rec[ControlRecordSize];
    EncodeControlRecord(rec, Code, Value);
    Text.Insert(rec, Pos, ControlRecordSize);
}

// The whole record must fit: in a text of 10 bytes only positions 0 to 2 qualify. The value bytes
// are not tested and may hold anything, even a start byte, so a scan has to step over a record as
// a whole.
bool IsControlRecordAt(std::span<const uint8_t> Text, int32_t Pos) {
    if (Pos < 0 || size_t(Pos) + ControlRecordSize > Text.size()) return false;
    return Text[size_t(Pos)] == ControlRecordStart && Text[size_t(Pos) + 1] < 32 &&
           Text[size_t(Pos) + 7] == ControlRecordEnd;
}

bool DecodeControlRecord(std::span<const uint8_t> Text, int32_t Pos, TControlRecord& Rec) {
    if (!IsControlRecordAt(Text, Pos)) return false;
    const uint8_t* p = Text.data() + Pos;
    Rec.Code = p[1];
    // Assembled as unsigned so that a high top byte does not overflow a signed shift. Rec is left
    // untouched when there is no record.
    Rec.Value = static_cast<int32_t>(uint32_t(p[3]) | (uint32_t(p[4]) << 8) |
                                     (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 24));
    return true;
}

// Pos is the place just after the record and may equal the text size.
bool IsControlRecordBefore(std::span<const uint8_t> Text, int32_t Pos) {
    if (Pos < ControlRecordSize || size_t(Pos) > Text.size()) return false;
    return IsControlRecordAt(Text, Pos - ControlRecordSize);
}

// F must hold the format in force at the start of Text; later records override earlier ones. With
// one plain byte and then a record, EndPos 9 applies the record and EndPos 8 does not.
void ApplyCharFormatRecords(TCharFormat& F, std::span<const uint8_t> Text, int32_t EndPos) {
    // A negative end counts as 0 and one past the text as its size.
    const size_t end = std::min(Text.size(), size_t(std::max(EndPos, 0)));
    size_t i = 0;
    while (i < end) {
        if (Text[i] != ControlRecordStart) {
            ++i;
            continue;
        }
        // A record that the end position cuts through is not yet in force.
        if (i + ControlRecordSize > end) break;
        TControlRecord rec;
        if (!DecodeControlRecord(Text, int32_t(i), rec)) {
            ++i; // a stray 0 byte: skip it rather than misread the bytes after it
            continue;
        }
        // A character format code doubles as the field index, so the test also guards the
        // subscript; other records are passed over.
        if (IsCharFormatCode(rec.Code)) F[rec.Code] = rec.Value;
        // Stepping over all eight bytes keeps zeros inside the value from being taken for the
        // start of a record.
        i += ControlRecordSize;
    }
}

// ---- Page setup ----------------------------------------------------------------------------

void SetDefaultPageParams(TPageSetup& P) {
    // Starts from a fresh record, so fields not listed below do not keep values from an earlier
    // setup.
    P = TPageSetup{};
    // In twips, 1440 to the inch: 8.5 by 11 inches with side margins of 1.25 inches.
    P.PageWidth = 12240;
    P.PageHeight = 15840;
    P.Orientation = 0;
    P.LeftMargin = 1800;
    P.RightMargin = 1800;
    P.TopMargin = 1440;
    P.BottomMargin = 1440;
    P.HeaderDistance = 720;
    P.FooterDistance = 720;
    P.MirrorMargins = 0;
    P.DifferentOddEven = 0;
    P.DifferentFirstPage = 0;
    P.SuppressEndnotes = 0;
    // Derived, so it comes after the widths and margins: 12240 - 1800 - 1800 = 8640, or 6 inches.
    P.TextWidth = P.PageWidth - P.LeftMargin - P.RightMargin;
}

void ClampPageParams(TPageSetup& P) {
    // The extents are limited first because the margin limits below are computed from them.
    P.PageWidth = std::clamp(P.PageWidth, MinPageExtent, MaxPageExtent);
    P.PageHeight = std::clamp(P.PageHeight, MinPageExtent, MaxPageExtent);
    // 40 % to the nearest twip; the extents are positive here.
    const int32_t w = (P.PageWidth * MaxMarginPercent + 50) / 100;
    // For a height of 15840 this gives 6336; with both margins at the limit about a fifth of the
    // page remains.
    const int32_t h = (P.PageHeight * MaxMarginPercent + 50) / 100;
    P.TopMargin = std::clamp(P.TopMargin, 0, h);
    P.BottomMargin = std::clamp(P.BottomMargin, 0, h);
    P.LeftMargin = std::clamp(P.LeftMargin, 0, w);
    P.RightMargin = std::clamp(P.RightMargin, 0, w);
    // Only the upper end is limited here, unlike the margins, which are also kept from going below
    // 0.
    P.HeaderDistance = std::min(P.HeaderDistance, h);
    P.FooterDistance = std::min(P.FooterDistance, h);
}

} // namespace mv
