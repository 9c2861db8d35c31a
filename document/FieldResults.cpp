/*
 * Works out the text that fields show (document properties, dates, counts, page, note and style
 * references) and writes changed results back into the document. TDoc::UpdateFields gathers the
 * fields of a scope, has ComputeFieldResult fill a record for each, and replaces text only after
 * the last one is computed, so no result is read from a half-updated document. One
 * TFieldComputeState runs through an update and carries its story and the main-text statistics,
 * counted when first needed. Results that name pages read the layout, so UpdateFields paginates
 * before computing the types that depend on it. Headers and footers take their totals from stored
 * counts, which RefreshCountFields fills before it paginates again.
 */
#include "document/FieldResults.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <filesystem>
#include <set>

#include "document/Doc.h"
#include "document/DocText.h"
#include "document/FieldCodes.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "foundation/Colors.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/DrawUtils.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/TextUtils.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

TFieldTypeSet TypeSet(std::initializer_list<int> Types) {
    TFieldTypeSet S;
    for (int t : Types)
        S.set(size_t(t));
    return S;
}

// Widens byte by byte without a code page, so S has to be plain ASCII, as the digits, letters,
// Roman numerals and messages passed here are. Text in the system code page goes through
// AnsiToWideAcp instead.
WideString Ascii(const std::string& S) {
    return WideString(S.begin(), S.end());
}

std::string LowerAscii(std::string S) {
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return S;
}

// The code point at Text[i] and its length in UTF-16 units.
char32_t CodePointAt(std::u16string_view Text, size_t i, size_t& Len) {
    const char16_t c = Text[i];
    // A valid pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
    // unpaired surrogate comes back as it is with Len 1, so a caller that steps by Len gets past
    // it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
        Len = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(Text[i + 1]) - 0xDC00);
    }
    Len = 1;
    return c;
}

} // namespace

// These are the types ComputeResult has a case for, and the two lists must stay in step: a type
// added here without a case would compute as empty, and UpdateFields would overwrite its result
// with "(None)".
const TFieldTypeSet& UpdatableFieldTypes() {
    static const TFieldTypeSet Set = TypeSet(
        {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72});
    return Set;
}

// Asking for one of these makes UpdateFields paginate the whole document first and, in Draft view,
// switch to Print Layout while it computes.
const TFieldTypeSet& PageDependentFieldTypes() {
    static const TFieldTypeSet Set = TypeSet({10, 26, 37, 66, 72});
    return Set;
}

// The types fed by MainTextStatistics; RefreshCountFields counts the main text only when a header
// or footer holds one of them.
const TFieldTypeSet& StatisticsFieldTypes() {
    static const TFieldTypeSet Set = TypeSet({27, 28});
    return Set;
}

// Style uses the numbering of FindNumberStyleSwitch, not that of FormatNumberByNfc: 1 means
// lower-case letters here but upper-case Roman there. For N = 4, style 3 gives "iv" and style 4 or
// above gives "IV"; a negative style falls back to decimal digits.
std::string FormatNumberStyled(int32_t N, int32_t Style) {
    switch (Style) {
    case 0:
        return std::to_string(N);
    case 1:
        return LowerAscii(IntToLetters(N));
    case 2:
        return IntToLetters(N);
    case 3:
        return LowerAscii(IntToRoman(N));
    default:
        return Style < 0 ? std::to_string(N) : IntToRoman(N);
    }
}

// Formats 0 to 4 are decimal, Roman and letter forms; every other value, negative ones included,
// gives the repeated note symbols.
WideString FormatNumberByNfc(int32_t N, int32_t NumberFormat) {
    switch (NumberFormat) {
    case 0:
        return Ascii(std::to_string(N));
    case 1:
        return Ascii(IntToRoman(N));
    case 2:
        return Ascii(LowerAscii(IntToRoman(N)));
    case 3:
        return Ascii(IntToLetters(N));
    case 4:
        return Ascii(LowerAscii(IntToLetters(N)));
    default:
        break;
    }
    // Asterisk, dagger, double dagger, section sign.
    static constexpr char16_t Symbols[4] = {u'*', u'\u2020', u'\u2021', u'\u00A7'};
    if (N <= 0) return WideString();
    // The four symbols are used in turn, and each further round repeats them once more: N = 6
    // gives (6 + 3) / 4 = 2 characters of Symbols[5 % 4], two daggers. The sum is done in 64 bits
    // so that an N near INT32_MAX does not overflow. N = 4000 still gives 1000 signs; 4001 gives
    // an empty string.
    const size_t Count = size_t((int64_t(N) + 3) / 4);
    // The same bound as the letter forms: a huge number gives nothing, not megabytes.
    if (Count > 1000) return WideString();
    return WideString(Count, Symbols[(N - 1) % 4]);
}

WideString ApplyCase(TCaseSwitch Switch, std::u16string_view Text, uint32_t Lang) {
    switch (Switch) {
    case TCaseSwitch::None:
        return WideString(Text);
    case TCaseSwitch::Upper:
        return platform::WideUpperCase(Text, Lang);
    case TCaseSwitch::Lower:
        return platform::WideLowerCase(Text, Lang);
    case TCaseSwitch::FirstCap:
        // The text is lowered first, so capitals after the first character are lost: "ANNUAL
        // REPORT" becomes "Annual report".
        return platform::TitleCaseFirstChar(platform::WideLowerCase(Text, Lang), Lang);
    case TCaseSwitch::Caps:
        break;
    }
    // Caps raises the first character of each run of letters and digits. The loop walks the
    // lowered copy, whose length may differ from Text's, and steps by whole code points so that a
    // surrogate pair is not judged by its halves. "o'neil 2ND" becomes "O'Neil 2nd": the
    // apostrophe ends a run, and the digit that opens the last run leaves its letters low.
    const WideString Lower = platform::WideLowerCase(Text, Lang);
    WideString Out;
    Out.reserve(Lower.size());
    bool InRun = false;
    for (size_t i = 0; i < Lower.size();) {
        size_t Len;
        const char32_t Cp = CodePointAt(Lower, i, Len);
        const bool Alnum = platform::IsAlphaNumericChar(Cp);
        const std::u16string_view Unit(Lower.data() + i, Len);
        if (Alnum && !InRun)
            Out += platform::TitleCaseFirstChar(Unit, Lang);
        else
            Out += Unit;
        InRun = Alnum;
        i += Len;
    }
    return Out;
}

TCaseSwitch FindCaseSwitch(std::string_view Code) {
    // In order of precedence.
    static constexpr std::pair<const char*, TCaseSwitch> Words[] = {
        {"Upper", TCaseSwitch::Upper},
        {"Lower", TCaseSwitch::Lower},
        {"FirstCap", TCaseSwitch::FirstCap},
        {"Caps", TCaseSwitch::Caps},
    };
    // The table decides, not the order in the code: a code that names both Lower and Upper gets
    // Upper. The names are matched with regard to case, so "upper" is no case switch.
    for (const auto& [Word, Switch] : Words)
        if (FieldCodeHasFormatSwitch(Code, Word)) return Switch;
    return TCaseSwitch::None;
}

WideString ApplyCaseSwitch(const TField& Field, std::u16string_view Text, uint32_t Lang) {
    return ApplyCase(FindCaseSwitch(Field.Code), Text, Lang);
}

// Gives the color back unchanged while the option is off. The page background it is fitted to
// comes from the current palette, or from the built-in slot color when there is no color manager.
TColor SchemeAdjustColor(TColor Color) {
    if (!Options.Colors.SmrtClrs) return Color;
    const TColor Background = ColorManager
                                  ? ColorManager->GetCurrentPalette()[csPageBackground].Color
                                  : DefaultSlotColor(csPageBackground);
    return AdjustColorToBackground(Color, Background);
}

// The number style is applied before the case switch, so a code with both "roman" and "Upper"
// turns 4 into "iv" and then into "IV". DefaultStyle counts only when no format switch names a
// style.
WideString FormatFieldNumber(const TField& Field, int32_t N, int32_t DefaultStyle, uint32_t Lang) {
    const std::string Text = FormatNumberStyled(N, FindNumberStyleSwitch(Field.Code, DefaultStyle));
    return ApplyCaseSwitch(Field, Ascii(Text), Lang);
}

WideString FormatFieldDateTime(const TField& Field, uint32_t Lang, TDateTime Value) {
    // Zero stands for a date that was never set; the empty text then becomes "(None)" in
    // UpdateFields.
    if (Value == 0) return WideString();
    std::string Picture = GetDatePicture(Field.Code);
    if (Picture.empty()) {
        // A code without a picture takes the first format listed for the language: from the time
        // formats for type 32, from the date formats for the other types that come here.
        const int32_t Kind = Field.FieldType == 32 ? dtkTime : dtkDate;
        std::vector<TDateTimeFormatItem> List;
        if (Options.DateTime) {
            List = Options.DateTime->GetLangInfo(Lang).GetFormatList(Kind, false);
        } else {
            const TLangDateTimeFormatInfo Built(Lang, -1, -1, -1, std::string());
            List = Built.GetFormatList(Kind, false);
        }
        if (!List.empty()) Picture = List.front().Picture;
    }
    const WideString Text = FormatDateTimeLocale(platform::AnsiToWideAcp(Picture), Lang, Value);
    return ApplyCaseSwitch(Field, Text, Lang);
}

// ---- Computing results ------------------------------------------------------------------------

namespace {

// These messages are results, not errors: they become the text of the field in the document and go
// through its case switch like other text.
const char* const NoteRefNotFound = "Note reference not found!";
const char* const StyleNotFound = "No paragraph with style \"%s\" could be found!";
const char* const StyleWithoutNumbering =
    "The closest paragraph with style \"%s\" does not include numbering!";
const char* const OnPage = "on page %s";

// Replaces the first "%s" only and inserts Arg as it is, so a percent sign in a style name has no
// effect. Format has to be ASCII because Ascii widens it.
WideString Printf(const char* Format, const WideString& Arg) {
    WideString Out = Ascii(Format);
    const size_t At = Out.find(u"%s");
    if (At != WideString::npos) Out.replace(At, 2, Arg);
    return Out;
}

// The line that holds a character of a paragraph and the index of its page.
struct TLineAt {
    bool LaidOut = false; // the paragraph has lines
    const TLine* Line = nullptr;
    int32_t Page = -1; // -1: the line is on no page yet
};

// Callers tell three outcomes apart: LaidOut false for a paragraph that is out of range or has no
// lines, Page -1 for a line not placed on a page yet, and a page index counted from 0 otherwise.
// Line stays owned by the paragraph's Lines.
TLineAt LineAt(TDoc& Doc, int32_t Par, int32_t Char, bool PreferLineEnd) {
    TLineAt R;
    if (Par < 0 || Par >= Doc.ParCount()) return R;
    const TPar& P = Doc.Par(Par);
    if (P.LineCount() == 0) return R;
    R.LaidOut = true;
    const int32_t L = std::clamp(P.FindLine(Char, 0, PreferLineEnd), 0, P.LineCount() - 1);
    R.Line = P.Lines[size_t(L)].get();
    if (R.Line->Page) R.Page = Pagination().PageIndexOf(Doc, R.Line->Page);
    return R;
}

// The section before another in the document (null for the first).
TSection* PreviousSection(TDoc& Doc, const TSection* S) {
    const auto& List = Doc.SectionsByStart;
    const auto It = std::find(List.begin(), List.end(), S);
    if (It == List.end() || It == List.begin()) return nullptr;
    return *(It - 1);
}

// A page number as pages show it: from the page index, going back from Section over the
// sections that continue their predecessor's numbering to the first that restarts it.
// Style gets the page-number style of the section the walk stopped at.
int32_t NumberOfPage(TDoc& Doc, int32_t Page, TSection* Section, int32_t& Style) {
    TSection* S = Section;
    // A PageNumberStart of -1 means that the section continues the numbering before it. The walk
    // also ends at the section that starts the document, so with no restart on the way the plain
    // Page, counted from 1, is returned.
    while (S && S->PageNumberStart == -1 && S->FirstPar != 0) {
        TSection* Prev = PreviousSection(Doc, S);
        if (!Prev) break;
        S = Prev;
    }
    Style = S ? (S->PageNumberFormat & 0xFF) : 0;
    if (!S || S->PageNumberStart == -1) return Page;
    const int32_t Start = S->PageNumberStart;
    const TLineAt First = LineAt(Doc, S->FirstPar, 0, false);
    // Page counts from 1 and First.Page from 0. If the section restarts at 5 and begins on page
    // index 3, then Page 6 gives 5 + (6 - 1 - 3) = 7.
    if (First.Page >= 0) return Start + (Page - 1 - First.Page);
    // The section's first paragraph is on no page yet, so the section is taken to begin on the
    // last page there is: with 4 pages and a restart at 1, Page 4 gets 4 + 1 - 4 = 1.
    return Page + Start - Pagination().PageCount(Doc);
}

} // namespace

// The state of one update: the story its scope lies in and the statistics, counted at most
// once.
struct TFieldComputeState {
    TDoc& Doc;
    uint8_t Story = stBody;
    bool HaveStats = false;
    TDocStatistics Stats;

    explicit TFieldComputeState(TDoc& Doc) : Doc(Doc) {}

    const TDocStatistics& MainTextStatistics() {
        if (HaveStats) return Stats;
        HaveStats = true;
        // Counted over the main text alone: the statistics count the selection when there is
        // one, so the main text's range stands in for it meanwhile.
        TDocRange Main;
        Doc.GetMainTextRange(Main);
        auto Scope = std::make_unique<TCompoundFragment>();
        Scope->SetRange(Main);
        // After the swap Scope holds the user's selection. Both ways out swap it back; without
        // that the document would keep the main text selected and the real selection would be
        // destroyed with Scope.
        std::swap(Doc.Selection, Scope);
        {
            TFlagScope Flags(Doc, {dfWordsAndCharsOnly, dfCountFieldStats});
            try {
                Doc.CollectStatistics(Stats);
            } catch (...) {
                std::swap(Doc.Selection, Scope);
                throw;
            }
        }
        std::swap(Doc.Selection, Scope);
        return Stats;
    }
};

namespace {

// Names are compared without regard to case, and the first match in the order of Fields wins. An
// empty name finds nothing, so a code without an argument ends as a missing bookmark.
TField* BookmarkNamed(TDoc& Doc, const std::string& Name) {
    if (Name.empty()) return nullptr;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkBookmark && platform::SameTextAscii(F->Code, Name)) return F.get();
    return nullptr;
}

// PAGE: the page of the field's end (or the page being laid out) in its numbering.
WideString PageResult(TFieldComputeState& C, TField& F, const TDocRange& R, TSection* Context) {
    TDoc& Doc = C.Doc;
    int32_t Page;
    // While header and footer fields are computed for a page, the document carries the page's
    // number. When it is not above 0, the page whose header or footer is being edited is used,
    // which is kept as an index and so needs + 1.
    if (Doc.Flag(dfHeaderFooterPage)) {
        Page = Doc.FieldsPageNumber() > 0 ? Doc.FieldsPageNumber() : Doc.EditedHeaderFooterPage + 1;
    } else {
        const TLineAt L = LineAt(Doc, R.To.Par, R.To.Char, true);
        // A field that is not laid out, or whose line is on no page yet, counts as being on page
        // 1.
        Page = std::max(L.Page, 0) + 1;
    }
    int32_t WalkStyle = 0;
    const int32_t N = NumberOfPage(Doc, Page, Context, WalkStyle);
    // The style comes from the field's own section, not from WalkStyle: a section that continues
    // the numbering of an earlier one still shows it in its own format.
    const int32_t Style = Context ? (Context->PageNumberFormat & 0xFF) : 0;
    return Ascii(FormatNumberStyled(N, FindNumberStyleSwitch(F.Code, Style)));
}

// PAGEREF: the page of the bookmark's start, or where it lies from the field.
WideString PageRefResult(TFieldComputeState& C, TField& F, const TDocRange& R) {
    TDoc& Doc = C.Doc;
    bool Hyperlink = false, Relative = false;
    std::string Name;
    ParsePageRefCode(F.Code, Hyperlink, Relative, Name);
    TField* Bookmark = BookmarkNamed(Doc, Name);
    if (!Bookmark) return u"?";
    const TDocRange B = Doc.GetFieldRange(Bookmark);
    const TLineAt At = LineAt(Doc, B.From.Par, B.From.Char, false);
    if (!At.LaidOut) return u"?";
    // The bookmark has lines but no page yet. Setting the flag asks RefreshCountFields for another
    // pass, and "?" stands in until then.
    if (At.Page < 0) {
        Doc.SetFlag(dfHeaderFooterFieldsDue);
        return u"?";
    }
    int32_t Style = 0;
    const int32_t N = NumberOfPage(Doc, At.Page + 1, Doc.SectionOfPar(B.From.Par), Style);
    const WideString Number = Ascii(FormatNumberStyled(N, FindNumberStyleSwitch(F.Code, Style)));
    // The relative form says "above" or "below" only when both lines are on the same page;
    // otherwise it gives "on page" with the number. A field in a header or footer always gets the
    // bare number.
    if (Relative && Doc.StoryOfPar(R.From.Par) != stHeadersFooters) {
        const TLineAt Here = LineAt(Doc, R.From.Par, R.From.Char, false);
        if (Here.Page >= 0 && Here.Page == At.Page) {
            // Line tops are compared first; on equal tops the character positions decide which
            // comes first.
            const bool Above = At.Line->Top < Here.Line->Top ||
                               (At.Line->Top == Here.Line->Top && B.From.Char < R.From.Char);
            return Above ? u"above" : u"below";
        }
        return Printf(OnPage, Number);
    }
    return Number;
}

} // namespace

// The bookmark may begin at the note reference or end with it, so its start is tried first and
// then the position of its last character. Null means there is no such bookmark or no note
// reference at either place.
TField* FindNoteRefTarget(const TField& Field, TDoc& Doc) {
    bool Hyperlink = false, MarkFormat = false;
    std::string Name;
    ParseNoteRefCode(Field.Code, Hyperlink, MarkFormat, Name);
    TField* Bookmark = BookmarkNamed(Doc, Name);
    if (!Bookmark) return nullptr;
    const TDocRange B = Doc.GetFieldRange(Bookmark);
    if (TField* Ref = Doc.FindFieldAt(B.From, nullptr, {}, 255, fkNoteRef)) return Ref;
    // An empty bookmark has no last character, and an end at character 0 would give position -1.
    if (IsRangeEmpty(B) || B.To.Char == 0) return nullptr;
    TDocPos Last;
    MakePos(B.To.Par, B.To.Char - 1, Last);
    return Doc.FindFieldAt(Last, nullptr, {}, 255, fkNoteRef);
}

namespace {

// NOTEREF: the number or mark of the note the bookmark holds.
WideString NoteRefResult(TFieldComputeState& C, TField& F, const TDocRange& R, TCharFormat& Format) {
    TDoc& Doc = C.Doc;
    TField* Ref = FindNoteRefTarget(F, Doc);
    if (!Ref) return Ascii(NoteRefNotFound);
    TFlagScope Plain(Doc, dfPlainFormatLookup);
    WideString Text;
    const TDocRange RefRange = Doc.GetFieldRange(Ref);
    if (Ref->AutoNumbered) {
        Text = platform::AnsiToWideAcp(Ref->NumberText);
    } else {
        // A note with a mark of its own has no number text, so the first character of the
        // reference's text is taken.
        WideString Mark;
        Doc.GetRangeTextW(RefRange, true, Mark);
        if (!Mark.empty()) Text = Mark.substr(0, 1);
    }
    bool Hyperlink = false, MarkFormat = false;
    std::string Name;
    ParseNoteRefCode(F.Code, Hyperlink, MarkFormat, Name);
    // Format is filled from the note reference when the code asks for its look, otherwise from the
    // field's own position. UpdateFields later drops the parts that the old result already has, so
    // only differences are applied.
    if (MarkFormat)
        Doc.GetParCharFormat(RefRange.From.Par, RefRange.From.Char + 1, Format);
    else
        Doc.GetParCharFormat(R.From.Par, R.From.Char, Format);
    return Text;
}

// STYLEREF: the text (or list label) of the nearest paragraph with the style.
WideString StyleRefResult(TFieldComputeState& C, TField& F, const TDocRange& R, TCharFormat& Format) {
    TDoc& Doc = C.Doc;
    int32_t StyleIndex = -1;
    bool InsertNumber = false;
    std::string StyleName;
    const bool FromBottom =
        ParseStyleRefCode(Doc.Styles.get(), F.Code, StyleIndex, InsertNumber, StyleName);
    const WideString Name = platform::AnsiToWideAcp(StyleName);
    // The search's failure names the style as the code writes it (a display name, another
    // case, a translated built-in name), not as the style list spells the one it found.
    std::string CodeName;
    {
        int32_t Unused = -1;
        bool NoNumber = false;
        ParseStyleRefCode(nullptr, F.Code, Unused, NoNumber, CodeName);
    }
    const WideString NotFound = Printf(StyleNotFound, platform::AnsiToWideAcp(CodeName));
    if (StyleIndex < 0) return NotFound;

    const int32_t LastBody = Doc.StoryLastPar(stBody);
    auto Qualifies = [&](int32_t p) {
        const TPar& P = Doc.Par(p);
        // CharCount includes the paragraph mark, so more than 1 means that there is text. An empty
        // paragraph qualifies only when the number is wanted and it has a list label.
        if (P.ParFormat.Style != StyleIndex) return false;
        return P.CharCount() > 1 || (InsertNumber && P.HasListLabel());
    };
    int32_t Found = -1;
    // Both searches stop at once when Found is set, so calls can be chained in order of
    // preference: the first hit stays and the later calls do nothing.
    auto Backwards = [&](int32_t From, int32_t To) {
        for (int32_t p = std::min(From, Doc.ParCount() - 1); Found < 0 && p >= To; --p)
            if (Qualifies(p)) Found = p;
    };
    auto Forwards = [&](int32_t From, int32_t To) {
        for (int32_t p = std::max(From, 0); Found < 0 && p <= To && p < Doc.ParCount(); ++p)
            if (Qualifies(p)) Found = p;
    };

    if (Doc.Flag(dfHeaderFooterPage)) {
        TPagination& Layout = Pagination();
        const int32_t PageNumber =
            Doc.FieldsPageNumber() > 0 ? Doc.FieldsPageNumber() : Doc.EditedHeaderFooterPage + 1;
        const int32_t Page = PageNumber - 1;
        const int32_t First = Layout.FirstBodyParOfPage(Doc, Page);
        const int32_t Last = Layout.LastBodyParOfPage(Doc, Page);
        if (Page >= 0 && Page < Layout.PageCount(Doc) && First >= 0 && Last >= First) {
            // Paragraphs of the page itself come first, from the bottom up when the code has "\l"
            // and from the top down otherwise; then the nearest one before the page, and last the
            // nearest one after it.
            if (FromBottom)
                Backwards(Last, First);
            else
                Forwards(First, Last);
            Backwards(First - 1, 0);
            Forwards(Last + 1, LastBody);
        } else {
            // The page has no usable body paragraphs. The last paragraph of the page before it, or
            // of the one before that, serves as the starting point: for page index 5, pages 4 and
            // 3 are tried. Without either, the search runs from the start of the document.
            int32_t Before = -1;
            for (int32_t p = Page - 1; p >= std::max(0, Page - 2) && Before < 0; --p)
                Before = Layout.LastBodyParOfPage(Doc, p);
            if (Before >= 0) {
                Backwards(Before, 0);
                Forwards(Before + 1, LastBody);
            } else {
                Forwards(0, LastBody);
            }
        }
    } else {
        // In running text the nearest paragraph before the field wins, however close one behind it
        // may be. The field's own paragraphs are left out, so it can't quote itself.
        Backwards(R.From.Par - 1, 0);
        Forwards(R.To.Par + 1, LastBody);
    }
    if (Found < 0) return NotFound;

    // Only the language goes into Format; the other parts stay NotSet, so the result keeps the
    // look it has. The failure messages returned above leave Format untouched.
    Format.Language = Doc.GetLanguageAt(Found, 0);
    TPar& P = Doc.Par(Found);
    if (!InsertNumber) {
        WideString Text;
        TDocRange Whole;
        // The range stops before the paragraph mark, which would otherwise end up in the result.
        MakeRange(Found, 0, Found, std::max(0, P.CharCount() - 1), Whole);
        Doc.GetRangeTextW(Whole, true, Text);
        return Text;
    }
    WideString Label;
    if (P.HasListLabel()) P.GetListLabelText(Label);
    const TAutoList* List = P.ParFormat.GetList<TAutoList>();
    const bool FollowedByNothing = List && List->LevelOf(P.ParFormat.ListLevel).Follow == lfNothing;
    // Unless the level's Follow is lfNothing, the label's last character is the separator behind
    // the number and is removed. Trailing control characters and periods go next, so "2.1." with a
    // tab becomes "2.1".
    if (!Label.empty() && !FollowedByNothing) Label.pop_back();
    while (!Label.empty() && (Label.back() < 32 || Label.back() == u'.'))
        Label.pop_back();
    // Reached for a paragraph with text but no label, which the search accepts, and for a label
    // made only of the characters stripped above.
    if (Label.empty()) return Printf(StyleWithoutNumbering, Name);
    return Label;
}

// The result of a field of a type the program computes; empty for the others.
void ComputeResult(TFieldComputeState& C, TField* Field, TField_UpdatedValue_Info& Info) {
    TDoc& Doc = C.Doc;
    Info = TField_UpdatedValue_Info{};
    Info.Field = Field;
    for (int i = 0; i < CharFormatFieldCount; ++i)
        Info.ResultFormat[i] = NotSet;
    Info.ResultRange = Doc.GetFieldRange(Field);
    // When earlier results are put back, the saved text is used as it stands, with no computing
    // and no case switch; only the length limit still applies.
    if (Doc.Flag(dfRestoringFieldResults)) {
        Info.Text = Field->SavedResult;
        if (Info.Text.size() > MaxFieldResultLength) Info.Text.resize(MaxFieldResultLength);
        return;
    }
    TField& F = *Field;
    const TDocRange& R = Info.ResultRange;
    uint32_t Lang;
    {
        TFlagScope Plain(Doc, dfPlainFormatLookup);
        Lang = uint32_t(Doc.GetLanguageAt(R.From.Par, R.From.Char + 1));
    }
    if (Lang == uint32_t(NotSet)) Lang = 0;
    // A header or footer shows the values of the section whose page is being handled, which the
    // document supplies; elsewhere the section holding the field's first paragraph is used.
    TSection* Context = Doc.FieldsSectionContext() && Doc.Flag(dfHeaderFooterPage)
                            ? Doc.FieldsSectionContext()
                            : Doc.SectionOfPar(R.From.Par);
    const bool InHeaders = C.Story == stHeadersFooters;
    const bool Preview = Doc.Flag(dfPreviewFields);
    // Counts and sizes beyond 32 bits stop at the limit instead of wrapping round: a file of
    // 3,000,000,000 bytes shows 2147483647.
    auto Number = [&](int64_t N) {
        return FormatFieldNumber(F, int32_t(std::clamp<int64_t>(N, INT32_MIN, INT32_MAX)), 0,
                                 Lang);
    };
    WideString Text;
    switch (F.FieldType) {
    case 15:
        Text = Doc.Title;
        break;
    case 16:
        Text = Doc.Subject;
        break;
    case 18:
        Text = Doc.Keywords;
        break;
    case 19:
        Text = Doc.Comments;
        break;
    case 17:
        Text = Preview ? platform::AnsiToWideAcp(Options.General.UsrName) : Doc.Author;
        break;
    case 20:
        // The author stands in for a missing last editor only when the document has a file name
        // and is not new. Otherwise the text stays empty and UpdateFields writes "(None)".
        if (Preview)
            Text = platform::AnsiToWideAcp(Options.General.UsrName);
        else if (!Doc.LastSavedBy.empty())
            Text = Doc.LastSavedBy;
        else if (!Doc.Flag(dfNewDocument) && !Doc.FileName.empty())
            Text = Doc.Author;
        break;
    case 21:
        Text = FormatFieldDateTime(F, Lang, Doc.Created);
        break;
    case 22:
        Text = FormatFieldDateTime(F, Lang, Doc.Changed);
        break;
    case 23:
        Text = FormatFieldDateTime(F, Lang, Doc.Printed);
        break;
    case 31:
    case 32:
        Text = FormatFieldDateTime(F, Lang, NowDateTime());
        break;
    case 26: {
        int32_t Pages = Doc.Flag(dfStoredCounts) || InHeaders ? Doc.StoredPageCount
                                                              : Pagination().PageCount(Doc);
        // Until the stored count is refreshed after a re-pagination (a view change, an edit),
        // a header or footer never counts fewer pages than the number of its own page.
        if (Doc.Flag(dfHeaderFooterPage) && Doc.FieldsPageNumber() > 0)
            Pages = std::max(Pages, Doc.FieldsPageNumber());
        Text = Number(Pages);
        break;
    }
    case 27:
    case 28: {
        int32_t N;
        // Header and footer fields read the counts RefreshCountFields stored, so laying out each
        // page does not count the whole text again.
        if (InHeaders) {
            N = F.FieldType == 27 ? Doc.StoredWordCount : Doc.StoredCharCount;
        } else {
            const TDocStatistics& S = C.MainTextStatistics();
            N = F.FieldType == 27 ? S.Words : S.CharsWithSpaces;
        }
        Text = Number(N);
        break;
    }
    case 29: {
        std::string Name = Doc.FileName;
        if (!FieldCodeHasSwitch(F.Code, "\\p")) {
            const size_t Slash = Name.find_last_of('/');
            if (Slash != std::string::npos) Name.erase(0, Slash + 1);
        }
        Text = platform::Utf8ToWide(Name);
        break;
    }
    case 33:
        Text = PageResult(C, F, R, Context);
        break;
    case 37:
        Text = PageRefResult(C, F, R);
        break;
    case 65:
        Text = Number(Context ? Context->Number + 1 : 1);
        break;
    case 66:
        if (!Context)
            Text = Number(1);
        else if (Doc.Flag(dfStoredCounts) || InHeaders)
            Text = Number(Context->SectionPageCount);
        else
            Text = Number(Context->CountPages());
        break;
    case 69: {
        // A document without a file name, or a file whose size can't be read, counts as 0 bytes.
        int64_t Size = 0;
        if (!Doc.FileName.empty()) {
            std::error_code Ec;
            const auto Bytes = std::filesystem::file_size(Doc.FileName, Ec);
            if (!Ec) Size = int64_t(std::min<uintmax_t>(Bytes, INT64_MAX));
        }
        // Division drops the remainder, so with "\k" a file of 1536 bytes shows 1 and one of 1000
        // bytes shows 0. "\k" wins when both switches are present.
        if (FieldCodeHasSwitch(F.Code, "\\k"))
            Size /= 1024;
        else if (FieldCodeHasSwitch(F.Code, "\\m"))
            Size /= 1048576;
        Text = Number(Size);
        break;
    }
    case 72:
        Text = NoteRefResult(C, F, R, Info.ResultFormat);
        break;
    case 10:
        Text = StyleRefResult(C, F, R, Info.ResultFormat);
        break;
    default:
        break;
    }
    // The case switch reaches every kind of result, the messages and words such as "above"
    // included. Numbers and dates have been through it once in their own formatters.
    Text = ApplyCaseSwitch(F, Text, Lang);
    if (Text.size() > MaxFieldResultLength) Text.resize(MaxFieldResultLength);
    Info.Text = std::move(Text);
}

bool IsAsciiAlnum(char16_t C) {
    return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// A result that lies in one paragraph and holds, apart from its last character, no other
// field's mark, no picture or object and no paragraph mark or break.
bool IsSimpleResult(TDoc& Doc, const TField* Field, const TDocRange& R) {
    if (R.From.Par != R.To.Par || R.From.Par < 0 || R.From.Par >= Doc.ParCount()) return false;
    const TPar& P = Doc.Par(R.From.Par);
    // Items other than the last one are checked for what must not be in the result; Char runs
    // along with the items so that each can be compared with this limit.
    const int32_t LastChar = R.To.Char - 1;
    bool Inside = false;
    int32_t Char = 0;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem It = TextItemAt(P.Text, Pos);
        if (It.IsRecord()) {
            const int32_t Value = It.Value;
            if (It.Code == rcFieldStart || It.Code == rcFieldEnd) {
                TField* Other = FieldOfHandle(TObjectHandle(uint32_t(Value)));
                if (Other == Field) {
                    if (It.Code == rcFieldEnd) return true;
                    Inside = true;
                } else if (Inside && Char < LastChar) {
                    return false;
                }
            } else if (Inside && Char < LastChar) {
                if (It.Code == rcPicture || It.Code == rcOLEObject) return false;
                if (It.Code == rcSpecialChar && Value >= 2 && Value <= 5) return false;
            }
        }
        Char += It.Chars();
        // Stepping by at least one byte keeps the loop from standing still on an item of length 0.
        Pos += std::max<int32_t>(It.Len, 1);
    }
    return Inside;
}

bool Overlaps(const TDocRange& F, const TDocRange& Scope) {
    // An empty scope is a caret, and touching either edge of the field is enough. A real range
    // must share text with the field: for a field over 5 to 8, a caret at 8 matches but a range
    // from 8 to 10 does not.
    if (IsRangeEmpty(Scope))
        return ComparePos(F.From, Scope.From) <= 0 && ComparePos(Scope.From, F.To) <= 0;
    return ComparePos(F.From, Scope.To) < 0 && ComparePos(F.To, Scope.From) > 0;
}

} // namespace

// With Update the caller's story and statistics are shared, so many fields in one run cost a
// single count. Without it a state is made for this field alone, with the story the field lies in.
void ComputeFieldResult(TDoc& Doc, TField* Field, TField_UpdatedValue_Info& Info,
                        TFieldComputeState* Update) {
    if (Update) {
        ComputeResult(*Update, Field, Info);
        return;
    }
    TFieldComputeState C(Doc);
    C.Story = Doc.StoryOfPar(Doc.GetFieldRange(Field).From.Par);
    ComputeResult(C, Field, Info);
}

int32_t TSection::CountPages() const {
    TPagination& Layout = Pagination();
    const TSection& Section = *this;
    if (!Doc || Section.FirstPar < 0 || Section.FirstPar >= Doc->ParCount()) return 1;
    TDoc& Doc = *this->Doc;
    // The first of the section's lines that is on a known page gives its starting page. With none,
    // as before any layout, the section counts as one page.
    int32_t First = -1;
    for (const auto& L : Doc.Par(Section.FirstPar).Lines)
        if (L->Page) {
            First = Layout.PageIndexOf(Doc, L->Page);
            if (First >= 0) break;
        }
    if (First < 0) return 1;
    const int32_t Count = Layout.PageCount(Doc);
    for (int32_t Page = First + 1; Page < Count; ++Page) {
        const int32_t P = Layout.FirstBodyParOfPage(Doc, Page);
        // The section ends before the first page that opens with a paragraph behind it: starting
        // on index 2, with page 5 the first to open past LastPar, it has 5 - 2 = 3 pages. If no
        // such page exists, it runs to the last page.
        if (P > Section.LastPar) return Page - First;
    }
    return std::max(1, Count - First);
}

bool TSection::RangeReachesEnd(const TDocRange& Range) const {
    if (Range.To.Par > LastPar) return true;
    if (!Doc || Range.To.Par < LastPar || LastPar >= Doc->ParCount()) return false;
    // A range that ends in the last paragraph reaches the section's end only when it takes in the
    // paragraph mark as well.
    return Range.To.Char >= Doc->Par(LastPar).CharCount();
}

// ---- The update ---------------------------------------------------------------------------------

void TDoc::UpdateFields(const TCompoundFragment* Fragment, const TDocRange* Range,
                        const TFieldTypeSet& AskedTypes) {
    if (!Range && !Fragment) return;
    // Only the results the program computes are written: any other field keeps the result it
    // was read with (a caller asking for every type must not blank them).
    const TFieldTypeSet Types = AskedTypes & UpdatableFieldTypes();
    const bool PageDependent = (Types & PageDependentFieldTypes()).any();
    const bool ForPage = Flag(dfHeaderFooterPage);
    const bool Restoring = Flag(dfRestoringFieldResults);

    // 1. Draft view shows no pages: page-dependent results are computed in Print Layout.
    TFlagScope LayoutFlags(*this);
    const bool SwitchLayout = ViewMode == vmDraft && PageDependent && !ForPage && !Restoring;
    if (SwitchLayout) {
        ViewMode = vmPrintLayout;
        for (int F : {dfStoreScrollOnly, dfNoFitArrange, dfNoZoomRepaint, dfPaginateToEnd})
            LayoutFlags.On(F);
        // Lines and pages built for Draft view are no use in Print Layout, so they are dropped
        // here and built again by the pagination that follows.
        LineBuilding().InvalidateAllLayouts(*this);
        Pagination().ResetPages(*this);
        ClearFlag(dfBackgroundPagination);
    }
    // 2.
    if (!ForPage && !Restoring && PageDependent) Pagination().PaginateAll(*this);

    // 3. Compute, last range first and last field first.
    TCompoundFragment Scope;
    if (Range)
        Scope.SetRange(*Range);
    else
        Scope.Assign(*Fragment);
    if (Scope.Count() == 0) return;
    // The search for candidates relies on the stored ranges of the fields, which must be up to
    // date before FindFieldSpan and Overlaps read them.
    UpdateFieldPositions();
    TFieldComputeState C(*this);
    C.Story = StoryOfPar(Scope.First()->From.Par);
    const bool InHeaders = C.Story == stHeadersFooters;
    const TDocPos StartCaret = Caret;
    TDocPos SavedCaret = Caret;
    TCompoundFragment Kept(*Selection);

    std::vector<TField*> Candidates;
    // A field that reaches into several ranges of the scope must be computed and written once
    // only.
    std::set<TField*> Seen;
    for (int32_t r = Scope.Count() - 1; r >= 0; --r) {
        const TDocRange S = *Scope.Ranges(r);
        int32_t First = -1, Last = -1;
        FindFieldSpan(S, First, Last);
        for (int32_t i = Last; i >= First && i >= 0; --i) {
            if (i >= int32_t(Fields.size())) continue;
            TField* F = Fields[size_t(i)].get();
            if (F->Kind != fkField || !Types.test(F->FieldType) || Seen.count(F)) continue;
            if (!Overlaps(F->Range, S)) continue;
            // In headers and footers a result that spans paragraphs or holds other fields,
            // pictures or breaks is left alone. The partial rescan after writing depends on this.
            if (InHeaders && !IsSimpleResult(*this, F, F->Range)) continue;
            Seen.insert(F);
            Candidates.push_back(F);
        }
    }

    std::vector<TField_UpdatedValue_Info> Records;
    for (TField* F : Candidates) {
        TField_UpdatedValue_Info Info;
        ComputeFieldResult(*this, F, Info, &C);
        WideString Old;
        GetRangeTextW(Info.ResultRange, true, Old);
        // The result is cut at the first paragraph break, so it can't split the paragraph it goes
        // into; the new end computed further down relies on that. An empty result becomes "(None)"
        // so that the field still has text.
        const size_t Cr = Info.Text.find_first_of(u"\r");
        if (Cr != WideString::npos) Info.Text.resize(Cr);
        if (Info.Text.empty()) Info.Text = u"(None)";
        // Keep means that the record has to be written: the text differs, or a format part that
        // the result sets differs from the present one. Fields that show the right result already
        // cause no edit.
        bool Keep = Info.Text != Old;
        if (!Keep) {
            TCharFormat Now;
            {
                TFlagScope Plain(*this, dfPlainFormatLookup);
                GetParCharFormat(Info.ResultRange.From.Par, Info.ResultRange.From.Char + 1, Now);
            }
            for (int i = 0; i < CharFormatFieldCount && !Keep; ++i)
                Keep = Info.ResultFormat[i] != NotSet && Info.ResultFormat[i] != Now[i];
        }
        if (!Keep) continue;
        // Overwriting in place is for plain letters and digits only: every UTF-16 unit is
        // judged whole, so that no character is taken for the ASCII one its low byte names.
        Info.SimpleReplace = Info.Text.size() == Old.size() &&
                             std::all_of(Info.Text.begin(), Info.Text.end(), IsAsciiAlnum) &&
                             std::all_of(Old.begin(), Old.end(), IsAsciiAlnum);
        Records.push_back(std::move(Info));
    }

    // 5. Write the changed results back, in the order they were computed.
    for (TField_UpdatedValue_Info& Info : Records) {
        TField* F = Info.Field;
        // Writing an earlier record may have removed this field, since replacing text drops the
        // fields that lie inside the replaced range. The range is fetched again for the same
        // reason: earlier writes may have moved it.
        if (!HasField(F)) continue;
        const TDocRange Old = GetFieldRange(F);
        if (Info.SimpleReplace) {
            // Narrowing to bytes loses nothing, as each unit was found to be an ASCII letter or
            // digit. The step has to run before it is handed to the operation, because Step is
            // empty after the move.
            std::string Bytes(Info.Text.begin(), Info.Text.end());
            auto Step = std::make_unique<TFastReplaceTextOperation>(this, Old.From.Par,
                                                                    Old.From.Char, Bytes);
            Step->Redo();
            AddSubOperation(std::move(Step));
            MarkChangedFrom(Old.From.Par);
            // Only that paragraph's positions moved: rescanning it keeps the header and footer
            // fields of every printed or painted page from rescanning the whole document.
            if (Flag(dfFieldPositionsStale)) continue;
            // Only useful while the other positions are still valid: when they are already stale,
            // scanning one paragraph would not bring the rest up to date, so that case has left
            // above.
            RescanFieldPositions(Old.From.Par);
            continue;
        }
        // Both marks are taken out before the text is replaced and put back around the new text at
        // the end. Left in place, the field would lie in the replaced range and LiftFieldMarks
        // could remove it along with the old result.
        SetFieldMark(F, Old.From.Par, Old.From.Char, FieldMarksAll, true, 0);
        SetFieldMark(F, Old.To.Par, Old.To.Char, FieldMarksAll, true, 1);
        TCharFormat Now;
        {
            TFlagScope Plain(*this, dfPlainFormatLookup);
            GetParCharFormat(Old.From.Par, Old.From.Char + 1, Now);
        }
        bool FormatLeft = false;
        for (int i = 0; i < CharFormatFieldCount; ++i) {
            // Parts that the old text already has are cleared, so formatting is applied only when
            // something really differs.
            if (Info.ResultFormat[i] == Now[i]) Info.ResultFormat[i] = NotSet;
            FormatLeft = FormatLeft || Info.ResultFormat[i] != NotSet;
        }
        TMemory Text;
        Text.Append(Info.Text.data(), int32_t(Info.Text.size() * sizeof(char16_t)));
        {
            // A field that encloses exactly this result stays around the new text; a hyperlink
            // around it is not released (updating a field must not drop the user's link).
            TFlagScope KeepFont(*this, {dfKeepTypingFont, dfMoveFields2, dfKeepHyperlink});
            ReplaceRangeText(Old.From, Old.To, Text, efUnicodeText);
        }
        TDocPos NewEnd;
        // The new text lies in one paragraph, so its end is the start plus its length: "10"
        // written over "9" at 12 ends at 14.
        MakePos(Old.From.Par, Old.From.Char + int32_t(Info.Text.size()), NewEnd);
        if (ComparePos(NewEnd, Old.To) != 0 || FormatLeft) {
            // Only a caret behind the result's start, in the paragraph where the old result ended,
            // is affected. Inside the old result it is pulled back to the new end if it lies
            // beyond that.
            if (SavedCaret.Par == Old.To.Par && ComparePos(SavedCaret, Old.From) > 0) {
                if (ComparePos(SavedCaret, Old.To) <= 0) {
                    if (ComparePos(SavedCaret, NewEnd) > 0) SavedCaret = NewEnd;
                } else {
                    // Behind the result the caret shifts with the text. If the old result ended in
                    // paragraph 4 at 6 and the new one ends in paragraph 3 at 12, a caret at 10 in
                    // paragraph 4 goes to 10 + 12 - 6 = 16 in paragraph 3.
                    SavedCaret.Char += NewEnd.Char - Old.To.Char;
                    SavedCaret.Par = NewEnd.Par;
                }
            }
            TDocRange NewRange;
            MakeRange(Old.From.Par, Old.From.Char, NewEnd.Par, NewEnd.Char, NewRange);
            if (FormatLeft) FormatFont(nullptr, &NewRange, 0, Info.ResultFormat);
            // A real selection is moved along with the edit. A lone empty range is just the caret
            // and is left out.
            if (!Flag(dfHeaderFooterFields) && Kept.Count() > 0 &&
                !(Kept.Count() == 1 && IsRangeEmpty(*Kept.First())))
                Kept.AdjustForEdit(Old, NewRange);
        }
        // The start goes after the marks at the result's start (ends of fields before it,
        // starts of fields around it); the end before the marks at the new end: no field is
        // left inside the new text, so they all end fields around it or start later ones.
        SetFieldMark(F, Old.From.Par, Old.From.Char, FieldMarksAll, false, 0);
        SetFieldMark(F, NewEnd.Par, NewEnd.Char, 0, false, 1);
    }

    // 4 and 6. Results in headers and footers stay in their paragraphs and no paragraph comes
    // or goes: only the scope's paragraphs are scanned again for field positions, not the
    // whole document (layout updates these fields once per page).
    if (InHeaders && !Records.empty() && Flag(dfFieldPositionsStale)) {
        int32_t ScopeFirst = Scope.First()->From.Par, ScopeLast = ScopeFirst;
        for (int32_t r = 0; r < Scope.Count(); ++r) {
            ScopeFirst = std::min(ScopeFirst, Scope.Ranges(r)->From.Par);
            ScopeLast = std::max(ScopeLast, Scope.Ranges(r)->To.Par);
        }
        RescanFieldSpan(ScopeFirst, ScopeLast);
    }

    // 7. Caret and selection as they were, limited to the story.
    const int32_t LastPar = std::max(0, std::min(StoryLastPar(C.Story), ParCount() - 1));
    // If the edits left the caret beyond the story, it goes in front of the mark of the story's
    // last paragraph; the clamp after this keeps it inside its paragraph in the other cases too.
    if (SavedCaret.Par > LastPar) MakePos(LastPar, Par(LastPar).CharCount() - 1, SavedCaret);
    if (SavedCaret.Par >= 0 && SavedCaret.Par < ParCount())
        SavedCaret.Char =
            std::clamp(SavedCaret.Char, 0, std::max(0, Par(SavedCaret.Par).CharCount() - 1));
    if (!Records.empty() || ComparePos(SavedCaret, StartCaret) != 0) {
        StepUpdate->Caret = SavedCaret;
        StepUpdate->Selection->Assign(Kept);
    }
    if (SwitchLayout && (PendingUpdate->HasChangedPar() || PendingUpdate->FullUpdate))
        PendingUpdate->FullUpdate = 1;
    MergePendingUpdate();
    // Inside an operation the caret and selection travel in StepUpdate; when none is running they
    // are set on the document directly.
    if (!CurrentOperation) {
        Selection->Assign(Kept);
        Caret = SavedCaret;
    }

    // 8. Back to Draft view.
    if (SwitchLayout) {
        // The Print Layout lines and pages served the computing only and are dropped again. The
        // temporary flags are closed before PaginateAll so that Draft view is paginated under its
        // usual settings; this is done here only when no full update is pending.
        ViewMode = vmDraft;
        LineBuilding().InvalidateAllLayouts(*this);
        Pagination().ResetPages(*this);
        ClearFlag(dfBackgroundPagination);
        LayoutFlags.Close();
        if (!PendingUpdate->FullUpdate) Pagination().PaginateAll(*this);
    }
}

void TDoc::UpdateAllFields(TCompoundFragment* Fragment, const TDocRange* Range) {
    // Paginating first gives the page-dependent results a complete layout to read; paginating
    // again afterwards takes in lines and pages that moved because results changed length.
    Pagination().PaginateAll(*this);
    TOpArgs Args{Fragment ? TOpArg(Fragment) : TOpArg(std::monostate{}),
                 Range ? TOpArg(*Range) : TOpArg(std::monostate{}), UpdatableFieldTypes()};
    PerformOperation(opUpdateFields, Args);
    Pagination().PaginateAll(*this);
}

void TDoc::RefreshCountFields() {
    // While the whole document is being proofed the request is dropped, not put off: the flag is
    // cleared and nothing is recomputed.
    if (!Flag(dfHeaderFooterFieldsDue) || Flag(dfWholeDocProofing)) {
        ClearFlag(dfHeaderFooterFieldsDue);
        return;
    }
    TFieldTypeSet Counted = UpdatableFieldTypes();
    // The page number and the section number don't depend on totals, so headers and footers with
    // only these need no second pagination.
    Counted.reset(33);
    Counted.reset(65);
    if (HeaderFooterHasFieldTypes(Counted)) {
        TMainWindowRefresh& Shell = MainWindowRefresh();
        TFlagScope Flags(*this, dfKeepCurrentFormat);
        if (HeaderFooterHasFieldTypes(StatisticsFieldTypes())) {
            TFieldComputeState C(*this);
            const TDocStatistics& S = C.MainTextStatistics();
            StoredWordCount = S.Words;
            StoredCharCount = S.CharsWithSpaces;
        }
        // The totals are taken from the finished layout before it is rebuilt, since the page count
        // is incomplete while pagination runs. With dfStoredCounts set, the page-count fields read
        // these stored values during the pass below.
        StoredPageCount = Pagination().PageCount(*this);
        for (const auto& S : Sections)
            S->SectionPageCount = S->CountPages();
        SetFlag(dfStoredCounts);
        Shell.SaveStatusBarState();
        {
            TFlagScope Repaginate(*this);
            Repaginate.Off(dfReady);
            Repaginate.On(dfNoFitArrange);
            Pagination().Paginate(*this, 0, 0x7FFFFFFF, 0);
        }
        Shell.RestoreStatusBarState();
        ClearFlag(dfStoredCounts);
        // The header or footer being edited is refreshed only after the new pagination has ended
        // and the stored-count flag is off again.
        RefreshEditedHeaderFooter();
        {
            TFlagScope Caretflags(*this, {dfNoScrollToCaret, dfKeepTypingContext});
            SetCaretAt(Caret.Par, Caret.Char, Caret.Line, 0);
        }
        // Closed by hand so that the repaint runs with the flag back as it was before this pass.
        Flags.Close();
        PagePainting().RepaintView(*this);
    }
    ClearFlag(dfHeaderFooterFieldsDue);
}

} // namespace mv
