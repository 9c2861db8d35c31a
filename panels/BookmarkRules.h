// The rules of the bookmark views that need no window: the name checks of a renamed
// bookmark, the neighbour kept highlighted after a deletion, the panel's type-ahead, and the
// document changes of the bookmark commands (rename with its hyperlinks, delete, sort, link
// the selection), each one undoable step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

class TDoc;
class TField;

// Messages of the bookmark views.
extern const char* const BkmkMsgEmptyName;
extern const char* const BkmkMsgReserved;
extern const char* const BkmkMsgLeadingDigit;
extern const char* const BkmkMsgExists;
extern const char* const BkmkMsgNotFound;
extern const char* const BkmkMsgNoBookmark; // the panel's single row without bookmarks

// Whether Name is reserved (compared without regard to case); when it is, an information
// message names the reserved name.
bool IsReservedBookmarkName(const std::string& Name);

// The name with every character a bookmark name may not hold replaced by "_".
std::string ReplaceInvalidBookmarkChars(const std::string& Name);

// Checks a new name for the bookmark at row Own of Names (-1: none): the first failing rule
// shows its message and gives false.
bool ValidateNewBookmarkName(const std::string& Name, const std::vector<std::string>& Names,
                             int Own);

// The row highlighted after row Index of Count rows is deleted: the next one, or the previous
// one when it was the last; -1 when none is left.
int BookmarkDeleteNeighbour(int Count, int Index);

// Type-ahead over a list of names: a typed character extends the prefix, or restarts it when
// no name begins with the longer prefix. Returns the row to highlight: the first name with
// the prefix when Highlighted (-1: none) does not begin with it, else Highlighted.
class TBookmarkTypeAhead {
public:
    int Type(char C, const std::vector<std::string>& Names, int Highlighted);
    void Clear() { FPrefix.clear(); }
    const std::string& Prefix() const { return FPrefix; }
    // How many leading characters of Name the prefix covers (0 when Name does not begin with
    // it).
    size_t MatchLength(const std::string& Name) const;

private:
    std::string FPrefix;
};

// The document's bookmark names brought up to date (a whole rescan, in the order BkmkSort
// chooses).
std::vector<std::string> CurrentBookmarkNames(TDoc& Doc);

// Renames bookmark OldName to NewName (characters not allowed become "_"). When hyperlinks
// of the document target the old name, the optional question asks whether to retarget them;
// on Yes they all get the new name as one further undoable step. False when nothing changed.
bool RenameDocBookmark(TDoc& Doc, const std::string& OldName, const std::string& NewName);

// Deletes the bookmark of that name as one undoable step; false when there is none.
bool DeleteDocBookmark(TDoc& Doc, const std::string& Name);

// Makes the selection a hyperlink to the bookmark Name (hyperlinks overlapping the selection
// are released first, in the same undoable step). Without a selection an information message
// explains and nothing changes.
bool LinkSelectionToDocBookmark(TDoc& Doc, const std::string& Name);

// The sort option of the bookmark lists (0 by name, 1 by location); every caller rescans.
void SetBookmarkSort(int32_t Kind);

// The hyperlinks of Doc whose target is the bookmark Name of this document.
std::vector<TField*> HyperlinksToBookmark(TDoc& Doc, const std::string& Name);

} // namespace mv
