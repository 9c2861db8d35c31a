/*
 * Keeps the rules for bookmark names and carries out the edits of bookmarks and of hyperlinks to
 * them. Renaming and deleting rescan the document's list first, find the bookmark, perform the
 * edit as an operation and rescan, so callers read a current list. Where several edits belong to
 * one user action, the first starts the undo step and PerformLinked ties the rest to it. The
 * type-ahead class works on a list of names alone and keeps just the typed prefix between calls.
 */
#include "panels/BookmarkRules.h"

#include <any>
#include <cctype>

#include "document/Bookmarks.h"
#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Services.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"

namespace mv {

const char* const BkmkMsgEmptyName = "Please specify a name for the bookmark.";
const char* const BkmkMsgReserved =
    "\"%s\" is a reserved bookmark name. Please choose another name.";
const char* const BkmkMsgLeadingDigit = "Sorry but bookmark names must begin with a letter.";
const char* const BkmkMsgExists = "Bookmark \"%s\" already exists. Please choose another name.";
const char* const BkmkMsgNotFound = "The \"%s\" bookmark could not be found in this document.";
const char* const BkmkMsgNoBookmark = "<No bookmark in document>";

namespace {

const char* const BkmkReservedNames[] = {"_PictureBullets"};

// The question asked when a renamed bookmark was the target of hyperlinks.
constexpr uint8_t omRetargetHyperlinks = 45;
const char* const BkmkMsgRetarget =
    "The bookmark that you just renamed was the target of one or several hypertext links "
    "present in this document. As a consequence, these hyperlinks are now inoperative.\r\r"
    "Would you like Mervolin to update these hypertext links so that in the future they use "
    "the renamed bookmark as a target?";
const char* const BkmkMsgNeedsSelection =
    "The \"%s\" operation can only be applied to a selection of text.\r"
    "Make a selection and try again.";
const char* const BkmkLinkCommandHint =
    "Format document selection as hyperlink to the bookmark highlighted above";
constexpr uint8_t BkmkKindFormatBookmarks = 45, BkmkKindFormatHyperlinks = 46;

bool BkmkStartsWithNoCase(const std::string& Name, const std::string& Prefix) {
    return Name.size() >= Prefix.size() && SameBookmarkName(Name.substr(0, Prefix.size()), Prefix);
}

// The low ten bits of a locale identifier are the primary language: 0x0C0A and 0x080A both give
// 0x0A, so the region does not matter, while 0x0409 gives 0x09.
bool BkmkSpanishLocale() {
    constexpr uint32_t LangSpanishPrimary = 0x0A;
    return (DesktopQueries().UserDefaultLocale() & 0x3FF) == LangSpanishPrimary;
}

bool BkmkIsHyperlink(const TField* F) {
    return F && F->Kind == fkField && F->FieldType == ftHyperlink;
}

} // namespace

// A match shows the refusal itself, so a caller only has to stop.
bool IsReservedBookmarkName(const std::string& Name) {
    for (const char* Reserved : BkmkReservedNames)
        if (SameBookmarkName(Name, Reserved)) {
            ShowMsgDlg(FillPattern(BkmkMsgReserved, {Reserved}), mtInformation, mbOKOnly);
            return true;
        }
    return false;
}

std::string ReplaceInvalidBookmarkChars(const std::string& Name) {
    const bool Spanish = BkmkSpanishLocale();
    std::string Result = Name;
    for (char& C : Result)
        if (IsBookmarkNameBreak(uint8_t(C), Spanish)) C = '_';
    return Result;
}

// The clash test uses the replaced form because RenameDocBookmark stores that one, and two
// different inputs can become equal. Own is the row being renamed and is skipped; -1 compares with
// all rows. Name itself is not altered.
bool ValidateNewBookmarkName(const std::string& Name, const std::vector<std::string>& Names,
                             int Own) {
    if (Name.empty()) {
        ShowMsgDlg(BkmkMsgEmptyName, mtInformation, mbOKOnly);
        return false;
    }
    if (IsReservedBookmarkName(Name)) return false;
    if (Name[0] >= '0' && Name[0] <= '9') {
        ShowMsgDlg(BkmkMsgLeadingDigit, mtInformation, mbOKOnly);
        return false;
    }
    const std::string Replaced = ReplaceInvalidBookmarkChars(Name);
    for (size_t i = 0; i < Names.size(); ++i)
        if (int(i) != Own && SameBookmarkName(Names[i], Replaced)) {
            ShowMsgDlg(FillPattern(BkmkMsgExists, {Replaced}), mtInformation, mbOKOnly);
            return false;
        }
    return true;
}

// Index counts the rows before the deletion. Of three rows, deleting row 1 gives 2 and deleting
// row 2, the last, gives 1; a single row or an index out of range gives -1.
int BookmarkDeleteNeighbour(int Count, int Index) {
    if (Count <= 1 || Index < 0 || Index >= Count) return -1;
    return Index + 1 < Count ? Index + 1 : Index - 1;
}

// With "alpha", "beta", "bravo": b finds row 1, then r makes "br" and finds row 2. An x makes
// "brx", which fits nothing, so the prefix restarts as "x"; that fits nothing either and row 2
// stays. A highlighted row that still fits is kept even when an earlier one fits too.
int TBookmarkTypeAhead::Type(char C, const std::vector<std::string>& Names, int Highlighted) {
    const auto FirstWith = [&](const std::string& Prefix) {
        for (size_t i = 0; i < Names.size(); ++i)
            if (BkmkStartsWithNoCase(Names[i], Prefix)) return int(i);
        return -1;
    };
    FPrefix += C;
    int Found = FirstWith(FPrefix);
    if (Found < 0) {
        FPrefix.assign(1, C);
        Found = FirstWith(FPrefix);
    }
    if (Found < 0) return Highlighted;
    const bool Keep = Highlighted >= 0 && size_t(Highlighted) < Names.size() &&
                      BkmkStartsWithNoCase(Names[size_t(Highlighted)], FPrefix);
    return Keep ? Highlighted : Found;
}

size_t TBookmarkTypeAhead::MatchLength(const std::string& Name) const {
    return !FPrefix.empty() && BkmkStartsWithNoCase(Name, FPrefix) ? FPrefix.size() : 0;
}

// Returns copies in the order of Doc.BookmarkNames, so an index means the same entry in both; the
// panel's RefreshFrom relies on this.
std::vector<std::string> CurrentBookmarkNames(TDoc& Doc) {
    // Renames and undone renames leave the list as it was: a whole rescan rebuilds it.
    Doc.SetFlag(dfFieldPositionsStale);
    Doc.FieldStaleFirst = Doc.FieldStaleLast = NotSet;
    Doc.UpdateFieldPositions();
    std::vector<std::string> Names;
    for (const TBookmarkEntry& E : Doc.BookmarkNames)
        Names.push_back(E.Name);
    return Names;
}

std::vector<TField*> HyperlinksToBookmark(TDoc& Doc, const std::string& Name) {
    Doc.UpdateFieldPositions();
    std::vector<TField*> Links;
    for (const auto& F : Doc.Fields) {
        if (!BkmkIsHyperlink(F.get())) continue;
        std::string Address, Location, Tip;
        ParseHyperlinkCode(F->Code, Address, Location, Tip);
        // A link with an address leads out of this document, where an equal location name is a
        // different target.
        if (Address.empty() && SameBookmarkName(Location, Name)) Links.push_back(F.get());
    }
    return Links;
}

bool RenameDocBookmark(TDoc& Doc, const std::string& OldName, const std::string& NewName) {
    CurrentBookmarkNames(Doc);
    TField* Bookmark = Doc.FindBookmark(OldName);
    const std::string Name = ReplaceInvalidBookmarkChars(NewName);
    if (!Bookmark || Name.empty() || Name == Bookmark->Code) return false;
    // Copied before the edit replaces the field's code; the links still hold this old name and are
    // searched by it.
    const std::string Old = Bookmark->Code;
    bool Renamed;
    {
        // The braces end the scope with this edit, so the hyperlink edits below get a kind of
        // their own.
        TOpKindScope Named(Doc, BkmkKindFormatBookmarks);
        Renamed = Doc.PerformOperation(opEditFieldCode, {std::any(Bookmark), Name}).Changed();
    }
    if (!Renamed) return false;
    const std::vector<TField*> Links = HyperlinksToBookmark(Doc, Old);
    if (!Links.empty() &&
        ShowOptionalMsgDlg(BkmkMsgRetarget, mtConfirmation, omRetargetHyperlinks) == mrYes) {
        // One step for all of them: each edit after the first is undone with the one before.
        bool First = true;
        for (TField* Link : Links) {
            std::string Address, Location, Tip;
            ParseHyperlinkCode(Link->Code, Address, Location, Tip);
            // The location changes; the tip is carried over.
            const TOpArgs Args{std::any(Link), BuildHyperlinkCode("", Name, Tip)};
            if (First) {
                {
                    TOpKindScope Named(Doc, BkmkKindFormatHyperlinks);
                    Doc.PerformOperation(opEditFieldCode, Args);
                }
                First = false;
            } else {
                PerformLinked(Doc, opEditFieldCode, BkmkKindFormatHyperlinks, Args);
            }
        }
    }
    CurrentBookmarkNames(Doc);
    Doc.CheckBrokenBookmarkLinks();
    return true;
}

bool DeleteDocBookmark(TDoc& Doc, const std::string& Name) {
    CurrentBookmarkNames(Doc);
    if (!Doc.FindBookmark(Name)) return false;
    const bool Done = Doc.PerformOperation(opRemoveBookmark, {Name}).Changed();
    CurrentBookmarkNames(Doc);
    Doc.CheckBrokenBookmarkLinks();
    return Done;
}

bool LinkSelectionToDocBookmark(TDoc& Doc, const std::string& Name) {
    if (!Doc.HasSelection()) {
        ShowMsgDlg(FillPattern(BkmkMsgNeedsSelection, {BkmkLinkCommandHint}), mtInformation,
                   mbOKOnly);
        return false;
    }
    std::vector<TField*> Overlapping;
    Doc.UpdateFieldPositions();
    Doc.GetFieldsInFragment(*Doc.Selection, fkField, ftHyperlink, Overlapping);
    bool Joined = false;
    if (!Overlapping.empty()) {
        // The old links give way first; the new one is undone together with their release.
        const TCompoundFragment Saved(*Doc.Selection);
        // With two links i is 1, then 0: the test comes before the decrement, so the unsigned i
        // does not wrap inside the loop.
        for (size_t i = Overlapping.size(); i-- > 0;) {
            const TDocRange R = Doc.GetFieldRange(Overlapping[i]);
            // The release takes no arguments and works at the caret, so the caret goes to the
            // link's start. That gives up the selection, which is why it is saved before the loop
            // and assigned back after it.
            Doc.SetCaretAt(R.From.Par, R.From.Char, 0, 0);
            const TOpArgs None{};
            if (Joined)
                PerformLinked(Doc, opDeactivateHyperlink, BkmkKindFormatHyperlinks, None);
            else {
                TOpKindScope Named(Doc, BkmkKindFormatHyperlinks);
                // Joined turns true only once a release was recorded; without one, linking would
                // tie the next edit to an unrelated earlier step.
                Joined = Doc.PerformOperation(opDeactivateHyperlink, None).Recorded();
            }
        }
        Doc.Selection->Assign(Saved);
    }
    const TOpArgs Args{BuildHyperlinkCode("", Name, ""), std::string()};
    if (Joined)
        return PerformLinked(Doc, opInsertHyperlink, BkmkKindFormatHyperlinks, Args).Changed();
    return Doc.PerformOperation(opInsertHyperlink, Args).Changed();
}

// Any value other than 0 is stored as 1, the value the dialog tests for.
void SetBookmarkSort(int32_t Kind) {
    Options.Internal.BkmkSort = Kind == 0 ? 0 : 1;
}

} // namespace mv
