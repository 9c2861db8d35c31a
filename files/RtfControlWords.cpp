// The RTF reader's control-word handler: what each word of the table does to the character
// and paragraph formats, the text, the sections and the document settings.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/ReaderRoutines.h"
#include "files/RtfDestinations.h"
#include "files/RtfReader.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

struct TWordValue {
    int32_t Word;
    int32_t Value;
};

constexpr TWordValue UnderlineWords[] = {
    {rwUlnone, 0},      {rwUlw, 2},        {rwUldb, 3},        {rwUld, 4},      {rwUlth, 6},
    {rwUldash, 7},      {rwUldashd, 9},    {rwUldashdd, 10},   {rwUlwave, 11},  {rwUlthd, 20},
    {rwUlthdash, 23},   {rwUlthdashd, 25}, {rwUlthdashdd, 26}, {rwUlhwave, 27}, {rwUlldash, 39},
    {rwUluldbwave, 43}, {rwUlthldash, 55},
};

// Character toggles: word and field.
constexpr TWordValue CharToggles[] = {
    {rwB, cfBold},          {rwI, cfItalic},     {rwStrike, cfStrike},
    {rwScaps, cfSmallCaps}, {rwCaps, cfAllCaps}, {rwShad, cfShadow},
    {rwOutl, cfOutline},    {rwEmbo, cfEmboss},  {rwImpr, cfEngrave},
};

// Note number formats by the last letters of the word.
int32_t NoteNumberFormat(int32_t Word) {
    // Footnote and endnote words, in their document and section forms, share one numbering:
    // \ftnnruc and \saftnnruc both give 1. The words ending in chi have no case and take the
    // default.
    switch (Word) {
    case rwFtnnar:
    case rwSftnnar:
    case rwAftnnar:
    case rwSaftnnar:
        return 0;
    case rwFtnnruc:
    case rwSftnnruc:
    case rwAftnnruc:
    case rwSaftnnruc:
        return 1;
    case rwFtnnrlc:
    case rwSftnnrlc:
    case rwAftnnrlc:
    case rwSaftnnrlc:
        return 2;
    case rwFtnnauc:
    case rwSftnnauc:
    case rwAftnnauc:
    case rwSaftnnauc:
        return 3;
    case rwFtnnalc:
    case rwSftnnalc:
    case rwAftnnalc:
    case rwSaftnnalc:
        return 4;
    default:
        return 9; // chicago
    }
}

// Words the shared table does not list that the reader still takes: the current page number
// and the ends of nested table cells and rows (read as those of the outer table).
// The file's ANSI code page is taken as well.
enum TUnlistedWord { uwNone, uwChpgn, uwNestcell, uwNestrow, uwAnsicpg, uwNonesttables };

// A name that reaches the capacity of the token's buffer is turned away before any comparison. The
// rest are compared exactly, since RTF control words are case-sensitive.
TUnlistedWord UnlistedWordOf(const TRtfToken& Token) {
    if (Token.NameLength >= RtfTokenNameCapacity) return uwNone;
    const std::string_view Name = Token.NameView();
    if (Name == "chpgn") return uwChpgn;
    if (Name == "nestcell") return uwNestcell;
    if (Name == "nestrow") return uwNestrow;
    if (Name == "ansicpg") return uwAnsicpg;
    if (Name == "nonesttables") return uwNonesttables;
    return uwNone;
}

bool EqualsNoCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (RtfLowerLetter(uint8_t(A[I])) != RtfLowerLetter(uint8_t(B[I]))) return false;
    return true;
}

} // namespace

// Applies one control word. CharTarget and ParTarget receive the formatting and may be other
// formats than the reader's own; the address of CharTarget tells which. A listed word is tried
// against the toggle table, the underline table and the switch in turn, and what none of them
// takes goes to HandleRtfDestinationWord. State.Tabs must be set, as it is dereferenced even for
// words that have nothing to do with tabs.
void TRtfReader::HandleControlWord(const TRtfToken& Token, int32_t Word, TCharFormat& CharTarget,
                                   TParFormat& ParTarget) {
    if (Word < 0) {
        if (&CharTarget == &CharFormat) HandleUnlistedWord(Token);
        return;
    }
    const int32_t N = ControlWordParam(Token);
    const int32_t Toggle = ControlWordToggle(Token);
    const bool Current = &CharTarget == &CharFormat;

    // Character formatting. Inside a table of contents' result a hyperlink entry's own style
    // formatting is not repeated as direct formatting.
    const auto SetChar = [&](int32_t Field, int32_t Value) {
        if (Current && (Flags & rfInTocResult) && Field != cfCharStyle && Field != cfHighlight &&
            Field != cfLanguage && State.Styles) {
            // CharStyle holds the number as \cs gave it, so the style is found by FileNumber and
            // not by position. A value that differs from the style's, such as another colour, is
            // still applied.
            for (int32_t I = 0; I < State.Styles->Count(); ++I) {
                const TStyle& S = (*State.Styles)[I];
                if (S.FileNumber == CharFormat.CharStyle && EqualsNoCase(S.Name, "Hyperlink") &&
                    S.CharFormat[Field] == Value)
                    return;
            }
        }
        SetCharField(CharTarget, Field, Value);
    };

    for (const TWordValue& T : CharToggles)
        if (T.Word == Word) return SetChar(T.Value, Toggle);
    for (const TWordValue& U : UnderlineWords)
        if (U.Word == Word) return SetChar(cfUnderline, U.Value);

    TSection* Section = LastSection(Doc);
    // With this flag set \sect ends a plain paragraph, and \page and \column add nothing.
    const bool StoryContent = Doc.Flag(dfDropBreaksAndNotes);
    TTabTable& Tabs = *State.Tabs;

    switch (Word) {
    // ---- Character formatting ----
    case rwF:
        return SetChar(cfFont, FontOfNumber(N));
    case rwFs:
        // \fs counts half-points, so 2 to 2000 is 1 to 1000 points; a size outside that leaves the
        // present one in force.
        if (N >= 2 && N <= 2000) SetChar(cfSize, N);
        return;
    case rwStriked:
        return SetChar(cfDoubleStrike, N != 0 ? 1 : 0);
    case rwUl:
        return SetChar(cfUnderline, Toggle != 0 ? ulSingle : ulNone);
    case rwUlc:
        return SetChar(cfUnderlineColor, ColorOfIndex(N));
    case rwCs:
        State.UsesCharStyles = true;
        return SetCharField(CharTarget, cfCharStyle, N);
    case rwCf:
        return SetChar(cfColor, ColorOfIndex(N));
    case rwHighlight:
        return SetCharField(CharTarget, cfHighlight, ColorOfIndex(N));
    case rwSuper:
        return SetChar(cfScript, 1);
    case rwSub:
        return SetChar(cfScript, 2);
    case rwNosupersub:
        return SetChar(cfScript, 0);
    case rwCharscalex:
        if (N > 0 && N <= 600) SetChar(cfScale, N);
        return;
    case rwExpnd:
        // \expnd counts quarter-points and \expndtw twips, so \expnd4 becomes 20 twips, one point.
        // The unsigned product wraps on a huge parameter, where a signed one would be undefined
        // behaviour.
        return SetChar(cfSpacing, int32_t(uint32_t(N) * 5u));
    case rwExpndtw:
        return SetChar(cfSpacing, N);
    case rwUp:
        return SetChar(cfVertOffset, N / 2);
    case rwDn:
        return SetChar(cfVertOffset, -(N / 2));
    case rwKerning:
        return SetChar(cfKerning, N);
    case rwLang:
        return SetCharField(CharTarget, cfLanguage, MapImportedLanguageId(N));
    case rwPlain:
        // \plain returns the fields up to cfKerning to the document's defaults, but the font to
        // the file's own default font once that is known.
        for (int F = 0; F <= cfKerning; ++F)
            SetCharField(CharTarget, F,
                         F == cfFont && FileDefaultFont != NotSet ? FileDefaultFont
                                                                  : State.DefaultCharFormat[F]);
        CharTarget.Language =
            Doc.DefaultLanguage != 0 ? Doc.DefaultLanguage : DefaultCharFormat.Language;
        if (Current) AddRecord(cfLanguage, CharTarget.Language);
        return;

    // ---- Paragraph formatting ----
    case rwFi:
        ParTarget.FirstIndent = N;
        return;
    case rwLi:
        ParTarget.LeftIndent = N;
        return;
    case rwSl:
        // \sl clears the rule, so \slmult has to follow it: \sl360\slmult1 leaves 360 with rule 1,
        // the reverse order rule 0. \sl0 and \sl1000 ask for automatic spacing and become 240, a
        // single line.
        ParTarget.LineSpacing = N == 0 || N == 1000 ? 240 : N;
        ParTarget.LineSpacingRule = 0;
        return;
    case rwSlmult:
        ParTarget.LineSpacingRule = N;
        // A negative spacing is an exact height and cannot be a multiple, so \sl-240\slmult1 keeps
        // rule 0.
        if (N != 0 && ParTarget.LineSpacing != NotSet && ParTarget.LineSpacing < 0)
            ParTarget.LineSpacingRule = 0;
        return;
    case rwRi:
        ParTarget.RightIndent = N;
        return;
    case rwQl:
        ParTarget.Alignment = 0;
        return;
    case rwQc:
        ParTarget.Alignment = 1;
        return;
    case rwQr:
        ParTarget.Alignment = 2;
        return;
    case rwQj:
        ParTarget.Alignment = 3;
        return;
    case rwKeepn:
        ParTarget.KeepWithNext = 1;
        return;
    case rwKeepnoff:
        ParTarget.KeepWithNext = 0;
        return;
    case rwKeep:
        ParTarget.KeepTogether = 1;
        return;
    case rwKeepoff:
        ParTarget.KeepTogether = 0;
        return;
    case rwPagebb:
        ParTarget.PageBreakBefore = 1;
        return;
    case rwPagebboff:
        ParTarget.PageBreakBefore = 0;
        return;
    case rwWidctlpar:
        ParTarget.WidowControl = 1;
        return;
    case rwNowidctlpar:
        ParTarget.WidowControl = 0;
        return;
    case rwHyphpar:
        // The field states the opposite of the word: \hyphpar0 gives 1. The flip needs Toggle to
        // be exactly 0 or 1.
        ParTarget.NoHyphenation = Toggle ^ 1;
        return;
    case rwSb:
        ParTarget.SpaceBefore = N;
        return;
    case rwSa:
        ParTarget.SpaceAfter = N;
        return;
    case rwSbauto:
    case rwSaauto: {
        int32_t& Field = Word == rwSbauto ? ParTarget.SpaceBefore : ParTarget.SpaceAfter;
        // Switching auto off clears just the AutoSpacing marker, so a SpaceBefore of 120 survives
        // \sbauto0.
        if (N == 1)
            Field = AutoSpacing;
        else if (Field == AutoSpacing)
            Field = 0;
        return;
    }
    case rwS:
        // Inside the style sheet \s gives the number of the style being defined, which is stored
        // as it stands. Elsewhere it refers to a style and is mapped.
        ParTarget.Style = (Flags & rfInStyleSheet) ? N : StyleOfNumber(N);
        return;
    case rwOutlinelevel:
        // Both ends go to 9 here, so -1 becomes 9, whereas \ilvl below clamps to the nearer end,
        // -1 to 0 and 12 to 8.
        ParTarget.OutlineLevel = N >= 0 && N <= 9 ? N : 9;
        return;
    case rwIlvl:
        ParTarget.ListLevel = std::clamp(N, 0, 8);
        return;
    case rwPard:
        Tabs.Clear();
        ParTarget = State.DefaultParFormat;
        // The assignment above replaces the whole format, so the document-wide widow setting has
        // to be put in after it.
        ParTarget.WidowControl = DocWidowControl;
        return;

    // ---- Tab stops ----
    case rwTqc:
        // Kind and leader wait here until \tx uses and resets them: \tqr\tldot\tx9000 makes a
        // right tab with dots at 9000, and a following \tx starts plain again.
        TabKind = tkCenter;
        return;
    case rwTqr:
        TabKind = tkRight;
        return;
    case rwTqdec:
        TabKind = tkDecimal;
        return;
    case rwJclisttab:
        TabKind = tkList;
        return;
    case rwTldot:
        TabLeader = tlDots;
        return;
    case rwTlhyph:
        TabLeader = tlHyphens;
        return;
    case rwTlul:
        TabLeader = tlUnderline;
        return;
    case rwTx:
        // A list tab adds no stop, yet it uses up the pending kind and leader, which would
        // otherwise pass to the next \tx.
        if (TabKind != tkList)
            Tabs.Add(PackTabStop(std::clamp(N, 0, MaxTabPosition), TabKind, TabLeader));
        TabKind = 0;
        TabLeader = 0;
        return;
    case rwTb:
        Tabs.Add(PackTabStop(std::clamp(N, 0, MaxTabPosition), tkBar, 0));
        return;

    // ---- Special characters and breaks ----
    case rwPar:
    case rwCell:
    case rwRow:
        // A row of two cells calls EndParagraph three times, twice for \cell and once for \row.
        // Skipped text and field instructions must not break the paragraph.
        if (!Skipping() && !(Flags & rfInFieldInst)) EndParagraph();
        return;
    case rwSect:
        if (Flags & rfInFieldInst) return;
        if (StoryContent || !Section) {
            EndParagraph();
            return;
        }
        // The record names the section that ends here, not the one appended below.
        AddRecord(rcSectionBreak, int32_t(Section->Handle()));
        State.CurPar->Chars.AppendByte(SectionBreakCharByte);
        {
            auto Next = std::make_unique<TSection>(&Doc);
            // RTF section formatting carries over until \sectd, so the new section begins with the
            // format of the one that ended.
            Next->AssignFormat(*Section);
            // Taken before Next is moved from, as it would be null afterwards. This list just
            // borrows the pointer; Doc.Sections owns the section.
            Doc.SectionsByStart.push_back(Next.get());
            AppendReadSection(Doc, std::move(Next));
            Doc.SetFlag(dfSectionBoundsStale);
        }
        ColumnNo = 0;
        // The break is the paragraph's last character: it ends the paragraph in place of a
        // mark, which is how the document finds where each section ends.
        StartNextParagraph();
        return;
    case rwLine:
        if (!Skipping()) AddSpecialChar(scLineBreak);
        return;
    case rwTab:
        if (!Skipping()) AddSpecialChar(scTab);
        return;
    case rwPage:
        if (!Skipping() && !(Flags & rfInFieldInst) && !StoryContent) AddSpecialChar(scPageBreak);
        return;
    case rwColumn:
        if (!Skipping() && !StoryContent) AddSpecialChar(scColumnBreak);
        return;
    case rwEmdash:
        if (!Skipping()) AddSpecialChar(scEmDash);
        return;
    case rwEndash:
        if (!Skipping()) AddSpecialChar(scEnDash);
        return;
    case rwChftn:
        AddSpecialChar(scNoteRefMark);
        return;
    case rwLquote:
    case rwRquote:
    case rwLdblquote:
    case rwRdblquote:
        if (!Skipping()) {
            // The quote is passed on in two forms, its Windows-1252 byte and its Unicode
            // character: \ldblquote gives 147 and U+201C.
            const uint8_t B = Word == rwLquote      ? 145
                              : Word == rwRquote    ? 146
                              : Word == rwLdblquote ? 147
                                                    : 148;
            AddQuote(B, Word == rwLquote      ? u'\u2018'
                        : Word == rwRquote    ? u'\u2019'
                        : Word == rwLdblquote ? u'\u201C'
                                              : u'\u201D');
        }
        return;
    case rwU:
        ReadUnicode(Token);
        return;
    case rwUc:
        UnicodeSkip = N;
        return;

    // ---- Tables (flattened: cells and rows end paragraphs) ----
    case rwTrowd:
    case rwCellx:
        return;

    // ---- Section formatting ----
    case rwPaperw:
    case rwPgwsxn:
        // The document form and the section form write to the same section. In the file header
        // that is the first one, from which \sectd later takes the page size and margins. Values
        // are twips: 12240 is 8.5 inches.
        if (Section) Section->PageSetup.PageWidth = N;
        return;
    case rwPaperh:
    case rwPghsxn:
        if (Section) Section->PageSetup.PageHeight = N;
        return;
    case rwMargl:
    case rwMarglsxn:
        if (Section) Section->PageSetup.LeftMargin = N;
        return;
    case rwMargr:
    case rwMargrsxn:
        if (Section) Section->PageSetup.RightMargin = N;
        return;
    case rwMargt:
    case rwMargtsxn:
        if (Section) Section->PageSetup.TopMargin = N;
        return;
    case rwMargb:
    case rwMargbsxn:
        if (Section) Section->PageSetup.BottomMargin = N;
        return;
    case rwHeadery:
        if (Section) Section->PageSetup.HeaderDistance = N;
        return;
    case rwFootery:
        if (Section) Section->PageSetup.FooterDistance = N;
        return;
    case rwLandscape:
    case rwLndscpsxn:
        if (Section) Section->PageSetup.Orientation = 1;
        return;
    case rwMargmirror:
        // Mirrored margins and differing odd and even pages hold for the document, so they go to
        // the first section whatever section is being read.
        if (TSection* First = FirstSection(Doc)) First->PageSetup.MirrorMargins = 1;
        return;
    case rwFacingp:
        if (TSection* First = FirstSection(Doc)) First->PageSetup.DifferentOddEven = 1;
        return;
    case rwTitlepg:
        if (Section) Section->PageSetup.DifferentFirstPage = 1;
        return;
    case rwCols:
        if (Section) Section->Format.ColumnCount = std::clamp(N, 1, MaxSectionColumns);
        return;
    case rwColsx:
        if (Section) Section->Format.ColumnSpacing = N;
        return;
    case rwColno:
        // \cols has to come first: after \cols2 a \colno5 selects column 2. The inner clamp keeps
        // the upper bound at 1 or more, which std::clamp needs.
        if (Section)
            ColumnNo =
                std::clamp(N, 1, std::clamp(Section->Format.ColumnCount, 1, MaxSectionColumns));
        return;
    case rwColw:
    case rwColsr:
        // Before any "\colno" no column is selected and the width is not kept.
        if (Section && ColumnNo >= 1 && ColumnNo <= MaxSectionColumns) {
            TColumnEntry& Column = Section->Format.Columns[size_t(ColumnNo - 1)];
            (Word == rwColw ? Column.Width : Column.SpacingAfter) = N;
            Section->Format.EqualColumns = 0;
        }
        return;
    case rwLinebetcol:
        if (Section) Section->Format.LineBetween = 1;
        return;
    case rwSbknone:
    case rwSbkpage:
    case rwSbkeven:
    case rwSbkodd:
        // RTF states the break kind in the section that begins, while here it is kept with the
        // section that the break ends. The first section has none before it, so its word is
        // ignored.
        if (SectionBeforeLast(Doc)) {
            TSection& Ended = *SectionBeforeLast(Doc);
            const int32_t Kind = Word == rwSbknone   ? sbContinuous
                                 : Word == rwSbkpage ? sbNextPage
                                 : Word == rwSbkeven ? sbEvenPage
                                                     : sbOddPage;
            // Just the low byte is the kind; a value of 0x1203 given kind 2 becomes 0x1202.
            Ended.Format.BreakKind =
                int32_t((uint32_t(Ended.Format.BreakKind) & ~0xFFu) | uint32_t(Kind));
        }
        return;
    case rwPgnstarts:
        if (Section) Section->PageNumberStart = N;
        return;
    case rwPgnrestart:
        if (Section) Section->PageNumberStart = 1;
        return;
    case rwPgncont:
        if (Section) Section->PageNumberStart = -1;
        return;
    case rwPgndec:
    case rwPgnlcltr:
    case rwPgnucltr:
    case rwPgnlcrm:
    case rwPgnucrm:
        // The order differs from NoteNumberFormat: capital Roman numerals are 4 here and 1 there,
        // so the two must not be exchanged.
        if (Section)
            Section->PageNumberFormat = Word == rwPgndec     ? 0
                                        : Word == rwPgnlcltr ? 1
                                        : Word == rwPgnucltr ? 2
                                        : Word == rwPgnlcrm  ? 3
                                                             : 4;
        return;
    case rwEndnhere:
        if (Section) Section->PageSetup.SuppressEndnotes = 0;
        return;
    case rwSectfullsaved:
        if (Section) Section->FullSettingsSaved = 1;
        return;
    case rwSectd:
        // The reset works from the second section on, because the first holds the settings for the
        // whole document and resetting it would lose them. Inside a header, footer or endnote the
        // last section is still the one of the main text, so a \sectd there must not touch it.
        if (SectionBeforeLast(Doc) && Section && !(Flags & rfInHeaderFooter) &&
            !(Flags & rfEndnote)) {
            const TNoteSettings Foot = Section->FootnoteSettings, End = Section->EndnoteSettings;
            const uint8_t Mirror = Section->PageSetup.MirrorMargins;
            const uint8_t Facing = Section->PageSetup.DifferentOddEven;
            Section->SetDefaults();
            Section->FootnoteSettings = Foot;
            Section->EndnoteSettings = End;
            Section->PageSetup.MirrorMargins = Mirror;
            Section->PageSetup.DifferentOddEven = Facing;
            // FirstSection cannot be null here, since SectionBeforeLast has found at least two
            // sections.
            const TPageSetup& First = FirstSection(Doc)->PageSetup;
            Section->PageSetup.PageWidth = First.PageWidth;
            Section->PageSetup.PageHeight = First.PageHeight;
            Section->PageSetup.LeftMargin = First.LeftMargin;
            Section->PageSetup.RightMargin = First.RightMargin;
            Section->PageSetup.TopMargin = First.TopMargin;
            Section->PageSetup.BottomMargin = First.BottomMargin;
            // \endnhere clears this again and so has to follow \sectd. Other versions keep what
            // SetDefaults gave.
            if (WritingVersion == 0 || WritingVersion > 10601999)
                Section->PageSetup.SuppressEndnotes = 1;
        }
        return;

    // ---- Note settings ----
    case rwFtnbj:
    case rwSftnbj:
        if (Section) Section->FootnoteSettings.Position = 1;
        return;
    case rwFtntj:
    case rwSftntj:
        if (Section) Section->FootnoteSettings.Position = 2;
        return;
    case rwFtnstart:
    case rwSftnstart:
        if (Section) Section->FootnoteSettings.StartNumber = std::clamp(N, 1, 16383);
        return;
    case rwFtnnar:
    case rwFtnnruc:
    case rwFtnnrlc:
    case rwFtnnauc:
    case rwFtnnalc:
    case rwFtnnchi:
    case rwSftnnar:
    case rwSftnnruc:
    case rwSftnnrlc:
    case rwSftnnauc:
    case rwSftnnalc:
    case rwSftnnchi:
        if (Section) Section->FootnoteSettings.NumberFormat = NoteNumberFormat(Word);
        return;
    case rwFtnrstcont:
    case rwSftnrstcont:
        // 0 numbers on through the document, 1 restarts in each section and 2 on each page; the
        // endnote words below use the first two.
        if (Section) Section->FootnoteSettings.Restart = 0;
        return;
    case rwFtnrestart:
    case rwSftnrestart:
        if (Section) Section->FootnoteSettings.Restart = 1;
        return;
    case rwFtnrstpg:
    case rwSftnrstpg:
        if (Section) Section->FootnoteSettings.Restart = 2;
        return;
    case rwAenddoc:
        if (Section) Section->EndnoteSettings.Position = 3;
        return;
    case rwAendnotes:
        if (Section) Section->EndnoteSettings.Position = 0;
        return;
    case rwAftnstart:
    case rwSaftnstart:
        if (Section) Section->EndnoteSettings.StartNumber = std::clamp(N, 1, 16383);
        return;
    case rwAftnnar:
    case rwAftnnruc:
    case rwAftnnrlc:
    case rwAftnnauc:
    case rwAftnnalc:
    case rwAftnnchi:
    case rwSaftnnar:
    case rwSaftnnruc:
    case rwSaftnnrlc:
    case rwSaftnnauc:
    case rwSaftnnalc:
    case rwSaftnnchi:
        if (Section) Section->EndnoteSettings.NumberFormat = NoteNumberFormat(Word);
        return;
    case rwAftnrstcont:
    case rwSaftnrstcont:
        if (Section) Section->EndnoteSettings.Restart = 0;
        return;
    case rwAftnrestart:
    case rwSaftnrestart:
        if (Section) Section->EndnoteSettings.Restart = 1;
        return;
    case rwFtnalt:
        // Marks the note being read as an endnote; the flag also holds back \sectd.
        Flags |= rfEndnote;
        return;

    // ---- Document settings ----
    case rwDeftab:
        Doc.DefaultTab = N < 1 ? 720 : N;
        return;
    case rwDeflang:
        Doc.DefaultLanguage = MapImportedLanguageId(N);
        // \deflang9 is stored as 1033 (9 + 1024). It goes into the reader's own format as well, so
        // that text before the first \plain has the language.
        SetCharField(CharFormat, cfLanguage, Doc.DefaultLanguage);
        return;
    case rwDeflangcoding:
        CodingLanguage = N;
        return;
    case rwHyphauto:
        Doc.HyphenationSettings[0] = Toggle ? (Doc.HyphenationSettings[0] | TDoc::HyphAutomatic)
                                            : (Doc.HyphenationSettings[0] & ~TDoc::HyphAutomatic);
        return;
    case rwHyphcaps:
        Doc.HyphenationSettings[0] = Toggle ? (Doc.HyphenationSettings[0] | TDoc::HyphCapitals)
                                            : (Doc.HyphenationSettings[0] & ~TDoc::HyphCapitals);
        return;
    case rwHyphhotz:
        Doc.HyphenationSettings[1] = N;
        return;
    case rwHyphconsec:
        Doc.HyphenationSettings[2] = N;
        return;
    case rwViewscale:
        ZoomPercent = N;
        return;
    case rwViewzk:
        // The file numbers the modes in another order: \viewzk1 becomes 3 and \viewzk2 becomes 1.
        // Numbers below 0 or above 3 keep the present mode.
        if (N >= 0 && N <= 3) ZoomMode = N == 0 ? 0 : N == 1 ? 3 : N == 2 ? 1 : 2;
        return;
    case rwWidowctrl:
        DocWidowControl = 1;
        // Paragraph 0 may have been started before this word was read and then lacks the setting;
        // later formats get it through \pard.
        if (Doc.ParCount() > 0) Doc.Par(0).ParFormat.WidowControl = 1;
        return;
    case rwDididovori:
        IsDididoVori = true;
        return;
    case rwDskparnr:
        State.CaretPar = N;
        return;
    case rwDskcharnr:
        State.CaretChar = N;
        return;
    case rwDeleted:
        Flags |= rfSkipText;
        return;
    case rwMac:
        Flags |= rfMacText;
        return;

    // ---- Information dates ----
    case rwYr:
        DateParts[0] = N;
        return;
    case rwMo:
        DateParts[1] = N;
        return;
    case rwDy:
        DateParts[2] = N;
        return;
    case rwHr:
        DateParts[3] = N;
        return;
    case rwMin:
        DateParts[4] = N;
        return;
    case rwSec:
        DateParts[5] = N;
        return;

    default:
        // Lists, objects and the words the destination handlers watch.
        HandleRtfDestinationWord(*this, Token, Word, CharTarget, ParTarget);
        return;
    }
}

void TRtfReader::HandleUnlistedWord(const TRtfToken& Token) {
    switch (UnlistedWordOf(Token)) {
    case uwChpgn:
        AddRtfPageNumberField(*this);
        return;
    case uwNestcell:
    case uwNestrow:
        // Nested cells and rows follow the rule of \cell and \row, which flattens them into
        // paragraphs of the outer table.
        if (!Skipping() && !(Flags & rfInFieldInst)) EndParagraph();
        return;
    case uwAnsicpg:
        SetFileCodePage(uint32_t(ControlWordParam(Token)));
        return;
    case uwNonesttables:
    case uwNone:
        return;
    }
}

// True for the word that opens the text meant for readers without nested tables. \nestcell and
// \nestrow are understood here, so a caller can pass over that group and avoid surplus paragraph
// ends.
bool IsNestedTableFallback(const TRtfToken& Token) {
    return UnlistedWordOf(Token) == uwNonesttables;
}

} // namespace mv
