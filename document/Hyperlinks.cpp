// Hyperlinks of a document: making, releasing and following them, showing their targets as
// their text, the links to bookmarks that no longer exist, the back-and-forward history of
// followed links, and the opcode methods of bookmarks and hyperlinks.
#include <algorithm>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/FieldSteps.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "platform/base/AsciiCase.h"

namespace mv {

namespace {

// The sound event of following a link out of the document.
constexpr int32_t FollowLinkSoundEvent = 10140;
// The optional question that offers to select links to missing bookmarks.
constexpr uint8_t omSelectBrokenLinks = 38;

const char* const NoteEndMarkMessage =
    "Sorry, but this action is not possible when the selection includes the last paragraph "
    "mark of a footnote/endnote.";

const char* const BrokenLinksQuestion =
    "One or several hyperlinks in this document are referring to bookmarks that no longer "
    "exist. Would you like Mervolin to select these hyperlinks?\r\r"
    "When they are selected, you can deactivate, or delete them all at one go.\r\r"
    "If you want to deal with these hyperlinks one by one, do no forget to format the multiple "
    "selection in any suitable way first so that you do not lose track of the hyperlinks.";

// The field of a history entry while it is in the document; null once it left.
TField* LiveEntry(const TDoc& Doc, TObjectHandle Handle) {
    // The history keeps handles, not pointers, so an entry can outlast its field's stay in the
    // document. The walks back and forward skip such entries instead of removing them.
    TField* F = FieldOfHandle(Handle);
    return Doc.HasField(F) ? F : nullptr;
}

bool IsHyperlink(const TField* F) {
    return F && F->Kind == fkField && F->FieldType == ftHyperlink;
}

// A range cut to its first paragraph (at most up to that paragraph's mark).
TDocRange FirstParagraphPart(const TDoc& Doc, TDocRange R) {
    if (R.From.Par < 0 || R.From.Par >= Doc.ParCount()) return R;
    // The last character of a paragraph is its mark. With 6 characters the mark is at 5, so a
    // range from (3, 2) to (4, 1) ends at (3, 5).
    const int32_t MarkAt = std::max(0, Doc.Par(R.From.Par).CharCount() - 1);
    if (R.To.Par != R.From.Par || R.To.Char > MarkAt) MakePos(R.From.Par, MarkAt, R.To);
    // A start that lies beyond the mark would leave the end before it; the range then becomes
    // empty at its start.
    if (ComparePos(R.To, R.From) < 0) R.To = R.From;
    return R;
}

std::string TextOf(TDoc& Doc, const TDocRange& R) {
    std::string S;
    Doc.GetRangeText(R, S);
    return S;
}

TMemory BufferOf(const std::string& S) {
    TMemory M;
    M.Append(S.data(), int32_t(S.size()));
    return M;
}

// Restores an option when the scope ends.
template <class T> class TOptionScope {
public:
    // Old is read before the new value is assigned. The option is held by reference, so it has to
    // outlive the scope.
    TOptionScope(T& Option, T Value) : Option(Option), Old(Option) { Option = Value; }
    ~TOptionScope() { Option = Old; }
    // A copy would restore the option a second time, possibly over a later value.
    TOptionScope(const TOptionScope&) = delete;
    TOptionScope& operator=(const TOptionScope&) = delete;

private:
    T& Option;
    T Old;
};

// A relative file address of a link resolves against the document's folder.
std::string ResolveLinkAddress(const TDoc& Doc, const std::string& Address) {
    // Rooted paths, home paths, URLs and file: addresses already say where they point and are
    // returned as they are.
    if (Address.empty() || Address[0] == '/' || Address[0] == '~' || IsURLText(Address) ||
        platform::LowerAscii(Address.substr(0, 5)) == "file:")
        return Address;
    const size_t Slash = Doc.FileName.rfind('/');
    // A document name without a folder gives nothing to resolve against, so the address stays
    // relative.
    if (Slash == std::string::npos) return Address;
    // The slash is kept: "notes.txt" linked from "/docs/a.doc" becomes "/docs/notes.txt".
    return Doc.FileName.substr(0, Slash + 1) + Address;
}

// The note reference a NOTEREF field names: the one at the start of its bookmark, else, for
// a bookmark that is not empty and does not end at a paragraph's start, the one at its last
// character.
TField* NoteRefOfReference(TDoc& Doc, const TField& Reference) {
    bool Hyperlink = false, MarkFormat = false;
    std::string Name;
    ParseNoteRefCode(Reference.Code, Hyperlink, MarkFormat, Name);
    TField* Bookmark = Doc.FindBookmark(Name);
    if (!Bookmark) return nullptr;
    const TDocRange R = Doc.GetFieldRange(Bookmark);
    if (TField* Ref = Doc.FindFieldAt(R.From, nullptr, {}, 255, fkNoteRef)) return Ref;
    // An end at character 0 has no character before it in its paragraph, and the step back below
    // would give -1.
    if (IsRangeEmpty(R) || R.To.Char == 0) return nullptr;
    TDocPos Last = R.To;
    --Last.Char;
    return Doc.FindFieldAt(Last, nullptr, {}, 255, fkNoteRef);
}

// The caret and selection the operation shows afterwards.
void SetCaretAfter(TDoc& Doc, const TDocPos& Caret, const TCompoundFragment* Selection) {
    // The selection and caret go into the step's update record, and MergePendingUpdate then takes
    // them over. A null Selection means that nothing is selected afterwards.
    if (Selection)
        Doc.StepUpdate->Selection->Assign(*Selection);
    else
        Doc.StepUpdate->Selection->Clear();
    Doc.StepUpdate->Caret = Caret;
    Doc.MergePendingUpdate();
}

} // namespace

// ---- Codes -----------------------------------------------------------------------------------

std::string HyperlinkTargetText(const std::string& Code) {
    std::string Address, Location, Tip;
    ParseHyperlinkCode(Code, Address, Location, Tip);
    // Address "page.html" with location "top" gives "page.html#top", and a location alone gives
    // "#top". UpdateTargetLinks splits the text at the first # to get back to the two parts.
    return Location.empty() ? Address : Address + "#" + Location;
}

bool FieldHasHyperlinkSwitch(const TField* Field) {
    // Page and note references act as links only when their code carries the \h switch; other
    // field types give false, real hyperlinks included.
    return Field && Field->Kind == fkField &&
           (Field->FieldType == ftPageRef || Field->FieldType == ftNoteRef) &&
           FieldCodeHasSwitch(Field->Code, "\\h");
}

// ---- Making and releasing links --------------------------------------------------------------

void TDoc::InsertHyperlink(const std::string& Code, const std::string& Text) {
    // With a selection, each of its ranges becomes a link of its own with the same code; without
    // one, a single link is made at the caret. A non-empty Text replaces what each range held,
    // while an empty Text leaves the selected text in place and only encloses it.
    const bool Selected = HasSelection();
    std::vector<TDocRange> Ranges;
    if (Selected)
        for (int32_t i = 0; i < Selection->Count(); ++i)
            Ranges.push_back(*Selection->Ranges(i));
    else
        Ranges.push_back(TDocRange{Caret, Caret});
    const TCharFormat LinkFormat = HyperlinkCharFormat();
    // The ranges are handled from last to first, so that typing and field marks put into a later
    // range do not shift the positions of the earlier ones still to be done.
    for (size_t i = Ranges.size(); i-- > 0;) {
        const TDocRange R = Ranges[i];
        TDocRange Link = R;
        if (!Selected || !Text.empty()) {
            TFlagScope KeepFields(*this, dfMoveFields2);
            // Smart cut and paste is off while typing, so that no spaces are adjusted around the
            // link's text. Both scopes end with this block, before the field marks go in.
            TOptionScope<bool> NoSmartSpaces(Options.Edit.WiseCutPaste, false);
            if (Selected) {
                Selection->SetRange(R);
            } else {
                Selection->Clear();
                MakePos(R.From.Par, R.From.Char, Caret);
            }
            TypeFormattedText(BufferOf(Text), 0);
            // Typing leaves the caret behind the new text, which gives the link's end; its start
            // is still that of the old range.
            MakePos(Caret.Par, Caret.Char, Link.To);
        }
        auto Field = std::make_unique<TField>();
        Field->Kind = fkField;
        Field->FieldType = ftHyperlink;
        Field->Code = Code;
        InsertEnclosingFieldMarks(*this, std::move(Field), Link);
        // The link format is applied over the finished link, after the field marks have been
        // inserted around it.
        FormatFont(nullptr, &Link, 0, LinkFormat);
    }
    Selection->Clear();
    SetCaretAfter(*this, Caret, nullptr);
}

void TDoc::DeactivateHyperlink(TField* Field) {
    if (!HasField(Field)) return;
    // The range has to be read while the field is still in the document; the formatting below
    // works on this copy.
    const TDocRange R = GetFieldRange(Field);
    RemoveField(Field);
    // The underline and colour of the link's surroundings: the text before it, else the text
    // after it, else (a link that is its paragraph's whole text) the paragraph's style.
    TCharFormat Around = DefaultCharFormat;
    const TPar& P = Par(R.To.Par);
    if (R.From.Char > 0) {
        GetCharFormatAt(R.From, Around);
    } else if (R.To.Char < P.CharCount() - 1) {
        TDocPos After = R.To;
        // One character further on, the lookup takes its format from the text behind the link and
        // not from the link's own last character.
        ++After.Char;
        GetCharFormatAt(After, Around);
    } else {
        const int32_t Style = Par(R.From.Par).ParFormat.Style;
        if (Styles && Styles->IsValidIndex(Style))
            (*Styles)[Style].GetEffectiveFormats(&Around, nullptr, 0);
    }
    // Only underline and colour are carried over from the surroundings. The rest of Around, such
    // as its font, is not applied to the former link's text.
    TCharFormat Back;
    ResetCharFormat(Back);
    Back.Underline = Around.Underline;
    Back.Color = Around.Color;
    FormatFont(nullptr, &R, 0, Back);
    Selection->Clear();
    SetCaretAfter(*this, Caret, nullptr);
}

void TDoc::DeactivateListedHyperlinks() {
    const TDocPos OldCaret = Caret;
    // A copy is needed because every DeactivateHyperlink clears the live selection and records an
    // empty one for the step.
    const TCompoundFragment OldSelection(*Selection);
    const std::vector<TField*> Links =
        Window() ? Window()->ListedHyperlinks() : std::vector<TField*>{};
    // Last to first, and each entry is tested again by DeactivateHyperlink, which ignores a field
    // that is no longer in the document.
    for (size_t i = Links.size(); i-- > 0;)
        if (IsHyperlink(Links[i])) DeactivateHyperlink(Links[i]);
    // Caret and selection are put back both in the document and in the step's update, replacing
    // what the single calls left there.
    Caret = OldCaret;
    Selection->Assign(OldSelection);
    SetCaretAfter(*this, OldCaret, &OldSelection);
}

void TDoc::ShowHyperlinkAddresses() {
    const std::vector<TField*> Links =
        Window() ? Window()->ListedHyperlinks() : std::vector<TField*>{};
    // Working from the end of the list keeps a replaced text from moving links that come earlier
    // in it.
    for (size_t i = Links.size(); i-- > 0;) {
        TField* Link = Links[i];
        if (!IsHyperlink(Link) || !HasField(Link)) continue;
        const TDocRange R = GetFieldRange(Link);
        // Replacing this range would delete the closing mark of a note, so the link is skipped
        // with a message and the others still get their turn.
        if (RangeHasNoteEndMark(R)) {
            ShowInfoMsg(NoteEndMarkMessage);
            continue;
        }
        const std::string Wanted = HyperlinkTargetText(Link->Code);
        // Only the first paragraph of the link is compared. A link that already shows its target
        // there is left alone, which avoids a needless replacement.
        if (TextOf(*this, FirstParagraphPart(*this, R)) == Wanted) continue;
        // The link stays around its new text.
        TFlagScope KeepLink(*this, {dfKeepTypingFont, dfMoveFields2, dfKeepHyperlink});
        ReplaceRangeText(R.From, R.To, BufferOf(Wanted), 0);
    }
}

void TDoc::CheckBrokenBookmarkLinks() {
    // The loop below reads Range straight from the fields, so their positions must be brought up
    // to date first.
    UpdateFieldPositions();
    std::vector<TField*> Candidates, Broken;
    for (const auto& F : Fields)
        if (IsHyperlink(F.get()) && StoryOfPar(F->Range.From.Par) != stHeadersFooters)
            Candidates.push_back(F.get());
    for (TField* F : Candidates) {
        std::string Address, Location, Tip;
        ParseHyperlinkCode(F->Code, Address, Location, Tip);
        // Only links within this document can be judged: the address must be empty and the
        // location named. "#intro" counts when there is no bookmark intro, while "page.html#intro"
        // never does.
        if (Address.empty() && !Location.empty() && !FindBookmark(Location)) Broken.push_back(F);
    }
    if (Broken.empty()) return;
    if (ShowOptionalMsgDlg(BrokenLinksQuestion, mtConfirmation, omSelectBrokenLinks) != mrYes)
        return;
    // The links found lie outside headers and footers, so editing a header or footer in place is
    // ended before they are selected.
    if (EditedHeaderFooter) CommandSink().ExecuteCommand(cmHeaderFooter);
    Selection->Clear();
    for (TField* F : Broken) {
        const TDocRange R = GetFieldRange(F);
        // Each link is appended as a range of its own, and the selection is normalized only once
        // all are in. First() below therefore reads the finished selection.
        Selection->Insert(Selection->Count(), R);
    }
    Selection->Normalize();
    UpdateCurrentFormat();
    {
        // The flag covers just the caret move and the scrolling, and is reset before the view is
        // repainted.
        TFlagScope StoreScroll(*this, dfStoreScrollOnly);
        SetCaretAt(Selection->First()->From.Par, 0, LineHintEarlier, 0);
        CaretGeometry().ScrollCaretIntoView(*this, 1);
    }
    PagePainting().RepaintView(*this);
    MainWindowRefresh().RequestUpdateUI();
}

// ---- Links whose text is their target ----------------------------------------------------------

bool HyperlinkStartsIn(const TDoc& Doc, int32_t First, int32_t Last) {
    // The range is clipped to the document's paragraphs. A link counts by its start mark, so one
    // that began before First and only reaches into the range is not found.
    for (int32_t p = std::max(0, First); p <= Last && p < Doc.ParCount(); ++p) {
        const TMemory& Text = Doc.Par(p).Text;
        for (int32_t Pos = 0; Pos < Text.Size;) {
            const TTextItem R = TextItemAt(Text, Pos);
            if (R.Code == rcFieldStart) {
                const TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
                if (F && F->Kind == fkField && F->FieldType == ftHyperlink) return true;
            }
            // Advancing by at least 1 keeps the loop from standing still on an item of length 0.
            Pos += std::max<int32_t>(1, R.Len);
        }
    }
    return false;
}

std::vector<TField*> TDoc::CollectTargetLinks(const TDocRange& Range) {
    // First half of a pair: this notes the links whose text equals their target before the text
    // changes, and UpdateTargetLinks afterwards makes the target follow the text. The scan for
    // start marks saves the fuller field search when the paragraphs hold no link.
    std::vector<TField*> Kept;
    // Only links inside one paragraph are watched; they start in the range's paragraphs.
    if (Fields.empty() || !HyperlinkStartsIn(*this, Range.From.Par, Range.To.Par)) return Kept;
    TCompoundFragment Fragment;
    Fragment.SetRange(Range);
    std::vector<TField*> Found;
    GetFieldsInFragment(Fragment, fkField, ftHyperlink, Found);
    for (TField* Link : Found) {
        const TDocRange R = Link->Range;
        // Links over several paragraphs are left out, and so is a link that the range covers
        // exactly.
        if (R.From.Par != R.To.Par || RangesEqual(R, Range)) continue;
        if (TextOf(*this, R) == HyperlinkTargetText(Link->Code)) Kept.push_back(Link);
    }
    return Kept;
}

void TDoc::UpdateTargetLinks(const std::vector<TField*>& Links) {
    for (TField* Link : Links) {
        // The change in between may have removed the link.
        if (!HasField(Link)) continue;
        const std::string Shown = TextOf(*this, GetFieldRange(Link));
        const std::string Old = HyperlinkTargetText(Link->Code);
        if (Shown == Old) continue;
        std::string Address, Location, Tip;
        ParseHyperlinkCode(Link->Code, Address, Location, Tip);
        const size_t Hash = Shown.find('#');
        // A tip that merely repeated the target follows it; a tip with wording of its own is kept.
        if (Tip == Old) Tip = Shown;
        // The text is split at its first #. Editing "page.html#top" to "index.html#top" gives
        // address "index.html" and location "top"; without a # the whole text is the address and
        // the location is empty.
        const std::string Code = BuildHyperlinkCode(
            Shown.substr(0, Hash),
            Hash == std::string::npos ? std::string() : Shown.substr(Hash + 1), Tip);
        auto Step = std::make_unique<TChangeFieldPropsOperation>(this, Link, ftHyperlink, Code);
        // The step is carried out at once and then added as a part of the running operation, so
        // the new code is recorded together with the text change.
        Step->Redo();
        AddSubOperation(std::move(Step));
    }
}

// ---- Following links ---------------------------------------------------------------------------

void TDoc::FollowHyperlink(TField* Field) {
    if (!Field) return;
    std::string Address, Location, Tip;
    ParseHyperlinkCode(Field->Code, Address, Location, Tip);
    // A location without an address is a bookmark of this document, reached without the sound or
    // opening anything.
    if (Address.empty() && !Location.empty()) {
        GoToBookmark(Location, false, Field);
        return;
    }
    PlayEvent(FollowLinkSoundEvent);
    const std::string Target = ResolveLinkAddress(*this, Address);
    OpenURLOrFile(Target);
    if (Location.empty()) return;
    std::string Name = Target;
    if (platform::LowerAscii(Name.substr(0, 7)) == "file://") Name.erase(0, 7);
    if (TDoc* Other = OpenDocList().FindOpenDoc(Name)) {
        OpenDocList().ActivateDoc(*Other);
        // No field is passed along, since the link belongs to this document and not to the one it
        // leads to.
        Other->GoToBookmark(Location, false, nullptr);
    }
}

void TDoc::AddToLinkHistory(TField* Field) {
    if (!Field || Flag(dfLinkHistoryWalk)) return;
    const TObjectHandle H = Field->Handle();
    // Following the current entry again adds nothing.
    if (LinkHistoryIndex >= 0 && size_t(LinkHistoryIndex) < LinkHistory.size() &&
        LinkHistory[size_t(LinkHistoryIndex)] == H)
        return;
    ++LinkHistoryIndex;
    // Entries ahead of the current one are dropped before the new link is added. With A, B, C and
    // two steps back the index is 0; following D then leaves A, D and index 1.
    LinkHistory.resize(size_t(LinkHistoryIndex));
    LinkHistory.push_back(H);
}

bool TDoc::CanGoLinkHistoryBack() const {
    for (int32_t i = std::min(LinkHistoryIndex, int32_t(LinkHistory.size()) - 1); i >= 0; --i)
        if (LiveEntry(*this, LinkHistory[size_t(i)])) return true;
    return false;
}

bool TDoc::CanGoLinkHistoryForward() const {
    // An index of -1, left after going back past the first entry, makes the search start at 0.
    for (size_t j = size_t(LinkHistoryIndex + 1); j < LinkHistory.size(); ++j)
        if (LiveEntry(*this, LinkHistory[j])) return true;
    return false;
}

void TDoc::LinkHistoryBack() {
    int32_t i = std::min(LinkHistoryIndex, int32_t(LinkHistory.size()) - 1);
    while (i >= 0 && !LiveEntry(*this, LinkHistory[size_t(i)]))
        --i;
    if (i < 0) return;
    if (EditedHeaderFooter) CommandSink().ExecuteCommand(cmHeaderFooter);
    const TDocRange R = GetFieldRange(LiveEntry(*this, LinkHistory[size_t(i)]));
    // Going back returns to the link itself, the place the reader left, not to its target.
    SetCaretAt(R.From.Par, R.From.Char, LineHintEarlier, 4);
    // The index moves to before the entry just shown, so the next step back finds an older link
    // and a step forward follows this one again.
    LinkHistoryIndex = i - 1;
    MainWindowRefresh().RequestUpdateUI();
}

void TDoc::LinkHistoryForward() {
    size_t j = size_t(LinkHistoryIndex + 1);
    while (j < LinkHistory.size() && !LiveEntry(*this, LinkHistory[j]))
        ++j;
    if (j >= LinkHistory.size()) return;
    TField* Link = LiveEntry(*this, LinkHistory[j]);
    {
        // While the flag is set, AddToLinkHistory returns at once. Otherwise following a link here
        // could cut off the entries still ahead.
        TFlagScope Walking(*this, dfLinkHistoryWalk);
        if (FieldHasHyperlinkSwitch(Link) && Link->FieldType == ftPageRef) {
            bool Hyperlink = false, Relative = false;
            std::string Name;
            ParsePageRefCode(Link->Code, Hyperlink, Relative, Name);
            GoToBookmark(Name, false, Link);
        } else if (FieldHasHyperlinkSwitch(Link)) {
            TField* Ref = NoteRefOfReference(*this, *Link);
            // The jump needs both the note reference and its note text in the document; if either
            // is gone the caret stays, but the index still moves on.
            if (Ref && Ref->NoteText && HasField(Ref->NoteText)) {
                const TDocRange R = GetFieldRange(Ref->NoteText);
                SetCaretAt(R.From.Par, R.From.Char, LineHintEarlier, 4);
                CaretGeometry().ScrollCaretIntoView(*this, 1);
            }
        } else {
            FollowHyperlink(Link);
        }
    }
    LinkHistoryIndex = int32_t(j);
    MainWindowRefresh().RequestUpdateUI();
}

// ---- Opcode methods
// ------------------------------------------------------------------------------

bool OpInsertBookmark(TDoc& Doc, TOpCall& Call) {
    TField* Field = nullptr;
    // The method hands back the new field, which the opcode has no use for.
    Doc.InsertBookmark(Call.Args.Get<std::string>(0), Field);
    return true;
}

bool OpRemoveBookmark(TDoc& Doc, TOpCall& Call) {
    Doc.RemoveBookmark(Call.Args.Get<std::string>(0));
    return true;
}

bool OpDeactivateHyperlink(TDoc& Doc, TOpCall&) {
    // Without a hyperlink at the caret nothing changes, and the opcode still reports success.
    if (TField* Link = Doc.GetFieldAtCaret(nullptr, ftHyperlink)) Doc.DeactivateHyperlink(Link);
    return true;
}

bool OpDeactivateHyperlinks(TDoc& Doc, TOpCall&) {
    Doc.DeactivateListedHyperlinks();
    return true;
}

bool OpInsertHyperlink(TDoc& Doc, TOpCall& Call) {
    // Argument 0 is the field code and argument 1 the text to show; an empty text keeps the
    // selected text.
    Doc.InsertHyperlink(Call.Args.Get<std::string>(0), Call.Args.Get<std::string>(1));
    return true;
}

bool OpShowHyperlinkAddresses(TDoc& Doc, TOpCall&) {
    Doc.ShowHyperlinkAddresses();
    return true;
}

} // namespace mv
