// Tables of contents: generating one from the headings below the caret (replacing the table
// the caret stands in), the styles it needs, removing one, and the follow-up that fills in its
// page numbers.
#include "document/TableOfContents.h"

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

// A document can hold several tables: when this name is taken, GenerateTOC tries it with "_2",
// "_3" and so on and uses the first free one.
const char* const TocBookmarkName = "_Table_Of_Contents";

namespace {

constexpr int32_t TocEntryMaxChars = 256;
constexpr int32_t TocLevelIndent = 240;       // twips per level of the made "TOC n" styles
constexpr uint8_t okTableOfContentsKind = 48; // "Table Of Contents"

// Sets an option for a scope and gives the old value back.
template <class T> class TTocOptionGuard {
public:
    // Old takes its copy in the initialiser list, before the body writes Value. Inside the
    // constructor Option names the parameter, a reference to the same variable as the member.
    TTocOptionGuard(T& Option, T Value) : Option(Option), Old(Option) { Option = Value; }
    ~TTocOptionGuard() { Option = Old; }
    TTocOptionGuard(const TTocOptionGuard&) = delete;
    TTocOptionGuard& operator=(const TTocOptionGuard&) = delete;

private:
    T& Option;
    T Old;
};

TMemory TocTypedText(const std::string& S) {
    TMemory M;
    M.Append(S.data(), int32_t(S.size()));
    return M;
}

// The result is -1 without a style sheet or for an index outside it; the callers' range tests for
// heading and entry styles reject that value.
int32_t TocStyleBuiltInId(const TDoc& Doc, int32_t Style) {
    return Doc.Styles && Doc.Styles->IsValidIndex(Style) ? (*Doc.Styles)[Style].BuiltInId : -1;
}

// Puts the caret at Pos with nothing selected.
void TocCaretAt(TDoc& Doc, int32_t Par, int32_t Char) {
    Doc.Selection->Clear();
    MakePos(Par, Char, Doc.Caret);
}

// Types typed-form text at (Par, Char) under the insert format computed there; state flag 45
// keeps the typing language and font of the surroundings.
void TocTypeAt(TDoc& Doc, int32_t Par, int32_t Char, const std::string& Text) {
    TFlagScope KeepFont(Doc, dfKeepTypingFont);
    TocCaretAt(Doc, Par, Char);
    // Has to follow TocCaretAt, because the format is worked out for Doc.Caret.
    Doc.UpdateInsertFormat(Doc.Caret, true);
    Doc.TypeFormattedText(TocTypedText(Text), 0);
}

// Gives FormatParagraphs a reset format in which nothing but Style is filled in; the range of one
// character is enough to name the paragraph.
void TocSetStyleField(TDoc& Doc, int32_t Par, int32_t Style) {
    TParFormat F;
    ResetParFormat(F);
    F.Style = Style;
    const TDocRange R = TDocRange{TDocPos{Par, 0}, TDocPos{Par, 1}};
    Doc.FormatParagraphs(nullptr, &R, F);
}

// With UpdateExisting: the first paragraph of the old table in "TOC Title" and in each level
// style redefines its style by example.
void RedefineTocStylesFromTable(TDoc& Doc, const TDocRange& Table) {
    if (!Doc.Styles) return;
    // The title and all nine levels are tried, whatever number of levels the request asks for. A
    // style that the document lacks or the old table does not use is left as it is.
    std::vector<int32_t> Ids{bsTOCTitle};
    for (int32_t Level = 0; Level < 9; ++Level)
        Ids.push_back(bsTOC1 + Level);
    for (int32_t Id : Ids) {
        const int32_t Style = Doc.Styles->IndexOfBuiltIn(Id);
        if (Style < 0) continue;
        int32_t Found = -1;
        for (int32_t p = Table.From.Par; p <= Table.To.Par && p < Doc.ParCount(); ++p)
            if (Doc.Par(p).ParFormat.Style == Style) {
                Found = p;
                break;
            }
        if (Found < 0) continue;
        TFlagScope NoRepaint(Doc, dfNoSelectionRepaint);
        // UpdateStyleFromSelection works from the selection, so the present one is kept here and
        // put back after each style. Without a selection an empty range at the caret is kept.
        const TDocRange Kept = Doc.Selection->Count() > 0 ? *Doc.Selection->Ranges(0)
                                                          : TDocRange{Doc.Caret, Doc.Caret};
        Doc.SetSelection(Found, 0, Found, Id == bsTOCTitle ? 0 : 1, 1);
        Doc.UpdateStyleFromSelection(-1);
        Doc.SetSelection(Kept.From.Par, Kept.From.Char, Kept.To.Par, Kept.To.Char, 1);
    }
}

// The page-number options an old table shows: a right stop with a tab in its first level
// paragraph, a page reference inside it.
void DetectTocPageNumbers(TDoc& Doc, const TDocRange& Table, TGenerateTOCRequest& Options) {
    // Both options start as off and are switched on by what the old table shows. The field ranges
    // must be up to date; GenerateTOC calls UpdateFieldPositions before it comes here.
    Options.ShowPageNumbers = false;
    Options.RightAlignPageNumbers = false;
    for (int32_t p = Table.From.Par; p <= Table.To.Par && p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        const int32_t Id = TocStyleBuiltInId(Doc, P.ParFormat.Style);
        if (Id < bsTOC1 || Id > bsTOC1 + 8) continue;
        const TTabTable* Tabs = TabManager ? TabManager->GetTable(P.ParFormat.TabTable) : nullptr;
        // A level paragraph without stops settles nothing and the loop goes on; the first one that
        // has stops is examined and ends the search at the break below.
        if (!Tabs || Tabs->IsEmpty()) continue;
        const bool HasTab = std::find(P.Chars.Data, P.Chars.Data + P.Chars.Size, uint8_t(scTab)) !=
                            P.Chars.Data + P.Chars.Size;
        // Goes from the last stop to the first without leaving early, so with several right stops
        // the leader of the one with the lowest index is kept.
        for (int32_t k = Tabs->Count() - 1; k >= 0; --k) {
            const TTabStop Stop = Tabs->Tabs[size_t(k)];
            if (TabKind(Stop) == tkRight && HasTab) {
                Options.RightAlignPageNumbers = true;
                Options.TabLeader = TabLeader(Stop);
            }
        }
        break;
    }
    for (auto It = Doc.Fields.rbegin(); It != Doc.Fields.rend(); ++It) {
        const TField& F = **It;
        if (F.Kind == fkField && F.FieldType == ftPageRef &&
            ComparePos(Table.From, F.Range.From) <= 0 && ComparePos(F.Range.From, Table.To) < 0) {
            Options.ShowPageNumbers = true;
            break;
        }
    }
}

// The last paragraph to scan: the paragraph before the first table-of-contents field that
// starts from paragraph From on, else the end of the main text.
int32_t TocScanEnd(TDoc& Doc, int32_t From) {
    // The result may lie before From: with From 4, a table-of-contents field in paragraph 9 gives
    // 8, while one in paragraph 4 itself gives 3 and the loop in GenerateTOC visits no paragraph.
    // An old table is deleted before the call, so it does not stop the scan for its own
    // replacement.
    const int32_t Last = Doc.StoryLastPar(stBody);
    if (Doc.Fields.empty()) return Last;
    for (int32_t p = From; p <= Last; ++p) {
        const TPar& P = Doc.Par(p);
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem R = TextItemAt(P.Text, Pos);
            if (R.Code == rcFieldStart) {
                const TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
                if (F && F->Kind == fkField && F->FieldType == ftToc) return p - 1;
            }
            Pos += R.Len;
        }
    }
    return Last;
}

// The first bookmark that starts among the field marks in front of the paragraph's first
// character; null when none does.
TField* TocLeadingBookmark(const TPar& P) {
    // The walk ends at the first item that stands for a character. A bookmark that starts later in
    // the heading does not count, and MakeTocEntry then makes a new one.
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        const TTextItem R = TextItemAt(P.Text, Pos);
        if (R.Chars() > 0) break;
        if (R.Code == rcFieldStart) {
            TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
            if (F && F->Kind == fkBookmark) return F;
        }
        Pos += R.Len;
    }
    return nullptr;
}

bool IsTocBreakByte(uint8_t B) {
    return B >= scParMark && B <= scPageBreak;
}

// The entry of heading paragraph H in the empty paragraph E.
void MakeTocEntry(TDoc& Doc, int32_t H, int32_t E, const TGenerateTOCRequest& Options) {
    // Read first, while H still names the heading: the break typed in step 6 moves the paragraphs
    // behind E down by one, and H is not used after that.
    const int32_t Level = TocStyleBuiltInId(Doc, Doc.Par(H).ParFormat.Style);
    // 1. The bookmark the entry points to.
    TField* Bookmark = TocLeadingBookmark(Doc.Par(H));
    if (!Bookmark) {
        const TPar& HP = Doc.Par(H);
        int32_t First = 0;
        // CharCount includes the paragraph mark, so the mark's index is one less. A heading of
        // nothing but break characters gives an empty range, and the bookmark then goes to its
        // start.
        const int32_t Mark = HP.CharCount() - 1;
        while (First < Mark && IsTocBreakByte(HP.Chars.Data[First]))
            ++First;
        const TDocRange Text{TDocPos{H, First}, TDocPos{H, std::max(First, Mark)}};
        if (IsRangeEmpty(Text)) {
            TocCaretAt(Doc, H, 0);
        } else {
            Doc.Selection->SetRange(Text);
            Doc.Caret = Text.To;
        }
        std::string Name;
        Doc.SuggestBookmarkName(Text, Name);
        Doc.InsertBookmark(Name, Bookmark);
        Doc.Selection->Clear();
    }
    // An empty name, when there is no bookmark, leaves out the page reference field and the link
    // below.
    const std::string BookmarkName = Bookmark ? Bookmark->Code : std::string();

    {
        // 2.-5. The heading's text, without the smart spacing of cut and paste.
        TTocOptionGuard<bool> NoSmartSpaces(mv::Options.Edit.WiseCutPaste, false);
        const TPar& HP = Doc.Par(H);
        if (HP.CharCount() > 1) {
            // The paragraph mark is left out and long headings are cut: with 300 characters before
            // the mark, To is 256.
            const int32_t To = std::min(HP.CharCount() - 1, TocEntryMaxChars);
            Doc.DuplicateText(nullptr, TDocPos{H, 0}, TDocPos{H, To}, TDocPos{E, 0},
                              efRemoveFields);
        }
        // The label is typed after the text was copied but goes in at character 0, which puts it
        // in front.
        if (Doc.Par(H).HasListLabel()) {
            WideString Label;
            Doc.Par(H).GetListLabelText(Label);
            TMemory Text;
            for (char16_t C : Label)
                if (C == u'\t')
                    AppendControlRecord(Text, rcSpecialChar, scTab);
                else
                    AppendControlRecord(Text, rcUnicodeChar, int32_t(C));
            TFlagScope KeepFont(Doc, dfKeepTypingFont);
            TocCaretAt(Doc, E, 0);
            Doc.UpdateInsertFormat(Doc.Caret, true);
            Doc.TypeText(Text, 0, 0);
        }
        // Breaks and tabs become spaces. Going backwards keeps the indexes still to be visited
        // valid. A label "1." with a tab before "Intro" gives "1. Intro": the tab at index 2 is
        // deleted and a space typed there. At index 0 the character is dropped without a space.
        for (int32_t c = Doc.Par(E).CharCount() - 2; c >= 0; --c) {
            const uint8_t B = Doc.Par(E).Chars.Data[c];
            if (B < scColumnBreak || B > scTab) continue;
            Doc.DeleteText(nullptr, TDocPos{E, c}, TDocPos{E, c + 1}, 0);
            if (c > 0) TocTypeAt(Doc, E, c, " ");
        }
    }

    // 6. The page number and the paragraph break.
    const int32_t End = Doc.Par(E).CharCount() - 1;
    std::string Tail;
    if (Options.ShowPageNumbers) Tail = Options.RightAlignPageNumbers ? "\t?" : " ?";
    TocTypeAt(Doc, E, End, Tail + "\r");
    if (Options.ShowPageNumbers && !BookmarkName.empty()) {
        auto Ref = std::make_unique<TField>();
        Ref->Kind = fkField;
        Ref->FieldType = ftPageRef;
        Ref->Code = "PAGEREF " + BookmarkName;
        Doc.InsertFieldMarks(std::move(Ref), E, End + 1, E, End + 2);
    }

    // 7. The entry's text links to the bookmark.
    const int32_t Mark = Doc.Par(E).CharCount() - 1;
    if (Mark > 0 && !BookmarkName.empty()) {
        Doc.Selection->SetRange(E, 0, E, Mark);
        Doc.Caret = TDocPos{E, Mark};
        Doc.InsertHyperlink(BuildHyperlinkCode("", BookmarkName, ""), "");
    }

    // 8. The level style.
    const int32_t Style = Doc.Styles ? Doc.Styles->IndexOfBuiltIn(18 + Level) : -1;
    if (Style >= 0) TocSetStyleField(Doc, E, Style);
    Doc.Selection->Clear();
}

// The right stop the entries' page numbers stand at.
void SetTocTabs(TDoc& Doc, int32_t First, int32_t Last, const TGenerateTOCRequest& Options) {
    if (!TabManager) return;
    TPageSetup Setup;
    Doc.GetCaretPageSetup(Setup);
    // In a section of several columns the stop stands at the width of the first column, otherwise
    // at the width of the page's text. The section of the table's first paragraph decides for all
    // entries.
    int32_t Width = Setup.TextWidth;
    if (const TSection* S = Doc.SectionOfPar(First); S && S->Format.ColumnCount > 1) {
        TColumnEntry Column{};
        S->GetColumnPlacement(Setup, 0, Column);
        Width = Column.Width;
    }
    for (int32_t p = First; p <= Last; ++p) {
        const TTabTable* Own = TabManager->GetTable(Doc.Par(p).ParFormat.TabTable);
        int32_t Leader = Options.TabLeader;
        // 255 asks for the entry's own leader: that of its last stop, or dots when it has none.
        if (Leader == 255) Leader = Own && !Own->IsEmpty() ? TabLeader(Own->Tabs.back()) : tlDots;
        // An entry whose single right stop fits and has the wanted leader is left alone. For a
        // width of 9000 and equal leaders, a stop at 8500 stays and one at 9500 is replaced.
        if (Own && Own->Count() == 1) {
            const TTabStop Stop = Own->Tabs[0];
            if (TabKind(Stop) == tkRight && TabPosition(Stop) <= Width && TabLeader(Stop) == Leader)
                continue;
        }
        TTabTable Table;
        Table.Add(PackTabStop(Width, tkRight, Leader));
        TFormatTabsRequest Request;
        Request.DefaultTab = Doc.DefaultTab;
        Request.TabTable = TabManager->RegisterTable(Table);
        TocCaretAt(Doc, p, 0);
        Doc.FormatTabs(Request);
    }
}

// The argument may be a full request or just the stored dialog options, which become a request
// without a style source and with UpdateExisting off. Anything else returns false before the
// document is touched.
bool OpGenerateToc(TDoc& Doc, TOpCall& Call) {
    const std::any& A = Call.Args.Get<std::any>(0);
    TGenerateTOCRequest Request;
    if (const auto* R = std::any_cast<TGenerateTOCRequest>(&A))
        Request = *R;
    else if (const auto* S = std::any_cast<TGenerateTOC_Options>(&A))
        Request = TGenerateTOCRequest(*S);
    else
        return false;
    int32_t Count = 0;
    Doc.GenerateTOC(Request, Count);
    // TocFollowUp reads this count and does nothing at zero.
    Call.EntryCount = Count;
    return true;
}

// Removes the table the window holds as its current field; the bookmarks its links point to
// are collected first, for the question afterwards.
bool OpRemoveToc(TDoc& Doc, TOpCall& Call) {
    TField* Field = Doc.Window() ? Doc.Window()->CurrentField() : nullptr;
    // HasField comes before the reads of Field, so a pointer to a field that the document no
    // longer has is not followed.
    if (!Field || !Doc.HasField(Field) || Field->Kind != fkField || Field->FieldType != ftToc)
        return true; // nothing to remove
    Call.TocBookmarks = Doc.CollectTocBookmarks(Doc.GetFieldRange(Field));
    Doc.RemoveTocField(Field);
    return true;
}

} // namespace

// Removes a table at the caret, scans from there for headings and builds the entries in front of
// the text still to be scanned. Inserted paragraphs therefore shift both the scan index i and the
// limit Last. Count tells how many paragraphs the table has, a title included, and so also where
// the next entry goes.
void TDoc::GenerateTOC(const TGenerateTOCRequest& In, int32_t& Count) {
    TGenerateTOCRequest Options = In;
    Options.Levels = std::clamp(Options.Levels, 1, 9);
    // The stored option keeps the per-entry leader (the byte 255) as -1.
    if (Options.TabLeader < 0) Options.TabLeader = 255;
    Count = 0;
    if (ParCount() == 0) return;

    // 1.-2. Where the table goes, and the table there now.
    TDocPos P = HasSelection() ? Selection->Ranges(0)->From : Caret;
    UpdateFieldPositions();
    TDocRange OldRange{};
    // Looks one character back, so a caret just behind the table's last character still finds it:
    // character 12 asks about 11.
    TField* Old =
        FindFieldAt(TDocPos{P.Par, std::max(0, P.Char - 1)}, &OldRange, {}, ftToc, fkField);
    std::string OldCode;
    if (Old) {
        if (Options.UpdateExisting) {
            RedefineTocStylesFromTable(*this, OldRange);
            UpdateFieldPositions();
            OldRange = GetFieldRange(Old);
        }
        OldCode = Old->Code;
        ParseTocCode(Old->Code, Options);
        // Runs after ParseTocCode, so the page-number options come from what the table shows, and
        // before the deletion, which takes away the text it reads.
        DetectTocPageNumbers(*this, OldRange, Options);
        // The range grows to whole paragraphs, the last mark included. After the deletion Old is
        // still tested for null but no longer followed.
        OldRange.From.Char = 0;
        OldRange.To.Char = Par(OldRange.To.Par).CharCount();
        DeleteText(nullptr, OldRange.From, OldRange.To, 0);
        P = OldRange.From;
    }

    // 3.-4.
    P.Char = 0;
    Selection->Clear();
    int32_t Last = TocScanEnd(*this, P.Par);

    // 5. The entries.
    for (int32_t i = P.Par; i <= Last && i < ParCount();) {
        const TPar& H = Par(i);
        const int32_t Id = TocStyleBuiltInId(*this, H.ParFormat.Style);
        // Built-in ids 1 to Levels are the heading levels asked for. A heading without text is
        // passed over unless it has a list label.
        if (Id < 1 || Id > Options.Levels || (H.CharCount() <= 1 && !H.HasListLabel())) {
            ++i;
            continue;
        }
        // Waits for the first heading, so that a scan which finds none imports no styles and adds
        // no paragraph.
        if (Count == 0) {
            // The style sources: the given document, the options' template, the default
            // template of the document's format (not for a template itself).
            std::unique_ptr<TDoc> Owned2, Owned3;
            TDoc* Source2 = nullptr;
            TDoc* Source3 = nullptr;
            if (!Options.UpdateExisting && !Options.Template.empty())
                Source2 = DocFileServices().OpenTemplateDoc(Options.Template, Owned2);
            if (!DocFileServices().IsTemplate(*this)) {
                const std::string Default = DocFileServices().DefaultTemplateFile(*this);
                if (!Default.empty()) Source3 = DocFileServices().OpenTemplateDoc(Default, Owned3);
            }
            PrepareTocStyles(Options.StyleSource, Source2, Source3, Options);

            // An empty paragraph at P for the entries; the marks at P stay with the text.
            const int32_t HeadingStyle = Par(i).ParFormat.Style;
            LiftFieldMarks(TDocPos{P.Par, 0}, TDocPos{P.Par, 0}, false);
            {
                TFlagScope Flags(*this, {dfKeepTypingFont, dfNoFieldLift});
                TocCaretAt(*this, P.Par, 0);
                UpdateInsertFormat(Caret, true);
                TypeFormattedText(TocTypedText("\r"), 0);
            }
            const TDocRange NewPar{TDocPos{P.Par, 0}, TDocPos{P.Par, 1}};
            ApplyStyle(nullptr, &NewPar, 0, true, nullptr, nullptr);
            // The heading is at i + 1 after the typed break. If its style changed in the split it
            // gets the old one back, since MakeTocEntry reads the level from it.
            if (Par(i + 1).ParFormat.Style != HeadingStyle) {
                const TDocRange Heading{TDocPos{i + 1, 0}, TDocPos{i + 1, 1}};
                ApplyStyle(nullptr, &Heading, HeadingStyle, true, nullptr, nullptr);
            }
            RestoreFieldMarks(TDocPos{P.Par + 1, 0}, TDocPos{P.Par + 1, 0});
            // The new empty paragraph pushed the heading and the end of the scan down by one. A
            // title, typed with a break behind it, does the same again below.
            ++i;
            ++Last;
            if (Options.ShowTitle) {
                TocTypeAt(*this, P.Par, 0, Options.Title + "\r");
                if (Styles) TocSetStyleField(*this, P.Par, Styles->IndexOfBuiltIn(bsTOCTitle));
                ++Count;
                ++i;
                ++Last;
            }
        }
        MakeTocEntry(*this, i, P.Par + Count, Options);
        ++Last;
        ++Count;
        // The entry's break pushed the heading to i + 1, so the next paragraph is i + 2. With the
        // table at 4, a first heading at 6 and no title: the empty paragraph makes it 7, the entry
        // goes into 4, the heading ends up at 8 and the scan goes on at 9.
        i += 2;
    }
    if (Count == 0) return;

    // 6. The table as a whole.
    const int32_t LastPar = P.Par + Count - 1;
    const TDocRange Table{TDocPos{P.Par, 0}, TDocPos{LastPar, Par(LastPar).CharCount()}};
    // The reset to the styles stands before SetTocTabs, so the stops set there are not subject to
    // it.
    ResetToStyleFormat(nullptr, &Table, 0);
    ResetToStyleFormat(nullptr, &Table, 1);
    if (Options.ShowPageNumbers && Options.RightAlignPageNumbers) SetTocTabs(*this, P.Par, LastPar, Options);

    auto Field = std::make_unique<TField>();
    Field->Kind = fkField;
    Field->FieldType = ftToc;
    // An update keeps the old field code to the letter; otherwise a code is built from Options,
    // which by now include what was read from a replaced table.
    Field->Code = Options.UpdateExisting && Old ? OldCode : BuildTocCode(Options);
    InsertFieldMarks(std::move(Field), Table.From.Par, 0, Table.To.Par, Table.To.Char);

    // The paragraph after the last entry is the empty one its break left behind. When a table was
    // replaced its mark is deleted; after a first table it stays between the table and the text.
    if (Old && LastPar + 1 < ParCount())
        DeleteText(nullptr, TDocPos{LastPar + 1, 0}, TDocPos{LastPar + 1, 1}, 0);

    Selection->SetRange(Table);
    Caret = Table.To;
    std::string Name = TocBookmarkName;
    if (BookmarkExists(Name))
        for (int32_t N = 2;; ++N)
            if (!BookmarkExists(Name + "_" + std::to_string(N))) {
                Name += "_" + std::to_string(N);
                break;
            }
    TField* Bookmark = nullptr;
    InsertBookmark(Name, Bookmark);
    Selection->Clear();
    // The step's caret is the end of the table; TocFollowUp looks one character before it to find
    // the new field.
    StepUpdate->Caret = Table.To;
    StepUpdate->Selection->Clear();
    MergePendingUpdate();
}

// Takes the sources in order, each import starting from the styles the previous one left. Source1
// offers its whole style sheet, the other two the title and level styles alone, and what is still
// missing at the end is made here. The changes are made in a copy of the style list, which is then
// handed to FormatStyleList.
void TDoc::PrepareTocStyles(TDoc* Source1, TDoc* Source2, TDoc* Source3,
                            const TGenerateTOCRequest& Options) {
    if (!Styles) return;
    std::vector<int32_t> Needed{bsTOCTitle};
    for (int32_t Level = 1; Level <= std::clamp(Options.Levels, 1, 9); ++Level)
        Needed.push_back(bsTOC1 + Level - 1);

    auto ListKnown = [this](int32_t Handle) {
        return std::any_of(Lists.begin(), Lists.end(),
                           [Handle](const auto& L) { return int32_t(L->Handle()) == Handle; });
    };

    // 1. Imports from the sources.
    TDoc* const Sources[3] = {Source1, Source2, Source3};
    for (int k = 0; k < 3; ++k) {
        TDoc* Source = Sources[k];
        if (!Source || Source == this || !Source->Styles) continue;
        TImportStylesInfo Info;
        Info.Source = Source->Styles.get();
        // For the sources after the first, the test below lets mode 1 take needed styles the
        // document already has, and mode 0 just the missing ones.
        Info.Mode = k < 2 && !Options.UpdateExisting ? 1 : 0;
        Info.ReplaceSelectedOnly = k > 0;
        if (k == 0) {
            for (int32_t s = 0; s < Source->Styles->Count(); ++s)
                Info.Selected.push_back(s);
        } else {
            for (int32_t Id : Needed) {
                const int32_t s = Source->Styles->IndexOfBuiltIn(Id);
                if (s >= 0 && (Styles->IndexOfBuiltIn(Id) < 0 || Info.Mode == 1))
                    Info.Selected.push_back(s);
            }
        }
        if (Info.Selected.empty()) continue;
        auto Copy = std::make_unique<TStyleList>(this);
        Copy->Assign(*Styles);
        if (!Copy->ImportStyles(Info, false)) continue;
        // A list handle taken over from the source is cleared unless a list of this document has
        // it.
        for (auto& S : Copy->Styles)
            if (S->HasListFormat() && !ListKnown(S->ParFormat.List)) S->ParFormat.List = 0;
        auto Change = std::make_unique<TFormatStyleListInfo>();
        Change->Styles = std::move(Copy);
        Change->Changed = Info.Replaced;
        Change->StyleIndex = -1;
        Change->KeepDirectFormatting = 1;
        FormatStyleList(nullptr, nullptr, std::move(Change));
    }

    // 2. The styles still missing, made from the built-in definitions.
    auto Copy = std::make_unique<TStyleList>(this);
    Copy->Assign(*Styles);
    const TStyleList* Defaults = StyleManager ? &StyleManager->DefaultStyles : nullptr;
    for (int32_t Id : Needed) {
        if (Copy->IndexOfBuiltIn(Id) >= 0) continue;
        auto S = std::make_unique<TStyle>(Copy.get());
        S->Name = BuiltInStyleNames[Id];
        S->DisplayName = BuiltInStyleDisplayNames[Id];
        // The index the style gets when Add puts it at the end, so that it is followed by itself.
        S->NextStyle = Copy->Count();
        const int32_t Level = Id == bsTOCTitle ? 0 : Id - bsTOC1 + 1;
        // Needed runs from low levels to high, so the style one level up has been found or made by
        // now and the new one can copy it.
        const int32_t Up = Level >= 2 ? Copy->IndexOfBuiltIn(Id - 1) : -1;
        if (Up >= 0) {
            const TStyle& U = (*Copy)[Up];
            S->BasedOn = U.BasedOn;
            S->CharFormat = U.CharFormat;
            S->ParFormat = U.ParFormat;
            // When U is followed by itself, the new style keeps its own index from above instead
            // of being followed by U.
            if (U.NextStyle != Up) S->NextStyle = U.NextStyle;
            TParFormat Effective;
            // The indent includes what U inherits and then grows by 240: from a "TOC 1" at 0, "TOC
            // 2" gets 240 and "TOC 3" 480.
            U.GetEffectiveFormats(nullptr, &Effective, 0);
            S->ParFormat.LeftIndent = Effective.LeftIndent + TocLevelIndent;
        } else {
            S->BasedOn = Copy->Count() > 0 ? 0 : -1;
            if (Id == bsTOCTitle && Defaults) {
                const int32_t d = Defaults->IndexOfName(BuiltInStyleNames[Id]);
                if (d >= 0) {
                    S->CharFormat = (*Defaults)[d].CharFormat;
                    S->ParFormat = (*Defaults)[d].ParFormat;
                }
            }
            if (Level >= 1) {
                TParFormat Base;
                ResetParFormat(Base);
                Base.LeftIndent = 0;
                if (Copy->Count() > 0) (*Copy)[0].GetEffectiveFormats(nullptr, &Base, 0);
                S->ParFormat.LeftIndent = (Level - 1) * TocLevelIndent + Base.LeftIndent;
            }
        }
        Copy->Add(std::move(S));
        // Done after each new style, because the next level looks this one up with IndexOfBuiltIn.
        TStyleManager::IdentifyBuiltInStyles(*Copy);
    }

    // 3.
    if (Copy->Count() > Styles->Count()) {
        auto Change = std::make_unique<TFormatStyleListInfo>();
        Change->Styles = std::move(Copy);
        Change->StyleIndex = -1;
        FormatStyleList(nullptr, nullptr, std::move(Change));
    }
}

void RegisterTocMethods(TOpMethodTable& Table) {
    Table[opTableOfContents] = &OpGenerateToc;
    Table[opRemoveTableOfContents] = &OpRemoveToc;
}

void TocFollowUp(TDoc& Doc, TOpCall& Call) {
    if (Call.EntryCount <= 0) return;
    TDocRange Range{};
    const TDocPos At{Doc.Caret.Par, std::max(0, Doc.Caret.Char - 1)};
    if (!Doc.FindFieldAt(At, &Range, {}, ftToc, fkField)) return;
    // The page references need the page numbers, so pagination comes before their update. That
    // update is limited to the table's range and to this one field type.
    Pagination().PaginateAll(Doc);
    TFieldTypeSet Types;
    Types.set(ftPageRef);
    PerformLinked(Doc, opUpdateFields, okTableOfContentsKind,
                  TOpArgs{std::monostate{}, Range, Types});
}

void AfterRemoveToc(TDoc& Doc, TOpCall& Call) {
    Doc.AskRemoveTocBookmarks(Call.TocBookmarks, [&Doc](TField* Bookmark) {
        // Checked first, because an earlier answer may have removed the bookmark. The name is then
        // copied, since the operation removes the field that holds it.
        if (!Doc.HasField(Bookmark)) return false;
        const std::string Name = Bookmark->Code;
        TOpKindScope Named(Doc, okRemoveFields);
        return Doc.PerformOperation(opRemoveBookmark, TOpArgs{Name}).Recorded();
    });
}

} // namespace mv
