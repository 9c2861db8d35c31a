// Bookmarks and hyperlinks: the naming rules of bookmarks, the character format that marks
// hyperlink text, and the operation methods of the bookmark and hyperlink opcodes. The
// document's own routines (inserting, moving to and removing bookmarks, making, following
// and releasing hyperlinks, the link history) are TDoc members (Bookmarks.cpp,
// Hyperlinks.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Formats.h"

namespace mv {

class TDoc;
class TField;
struct TOpCall;
struct TDocRange;

// Whether a byte of the program's code page becomes "_" in a suggested bookmark name: the
// word delimiters and the quotation marks (with Spanish, also the inverted marks).
bool IsBookmarkNameBreak(uint8_t C, bool Spanish);
// The name a text suggests: breaks become "_", a leading digit gets "_" in front and
// trailing "_" go. Empty when nothing is left.
std::string CleanBookmarkName(std::string_view Text, bool Spanish);
// Bookmark names are compared without regard to case: equal names, equal keys.
std::u16string BookmarkKey(std::string_view Name);
bool SameBookmarkName(std::string_view A, std::string_view B);

// The format given to hyperlink text: the options' underline and colour, nothing else set.
TCharFormat HyperlinkCharFormat();
// What a hyperlink shows when it shows its own target: the address, and "#" with the
// location when the code has one.
std::string HyperlinkTargetText(const std::string& Code);
// A PAGEREF or NOTEREF field whose code holds the switch "\h": it acts as a link.
bool FieldHasHyperlinkSwitch(const TField* Field);
// True when a hyperlink field starts in one of the paragraphs First..Last, found by their
// marks (field positions may be stale). A link that lies within a range of those paragraphs
// starts there, so edits that find none skip the lookups over the whole field list.
bool HyperlinkStartsIn(const TDoc& Doc, int32_t First, int32_t Last);

// Puts the marks of a new bookmark or hyperlink around R with one step (the field joins the
// field list). Each mark goes after the end marks and before the start marks that stand at
// its position: the new field encloses the fields that lie in R and touch its ends, and
// stays outside those that end where it starts or start where it ends.
TField* InsertEnclosingFieldMarks(TDoc& Doc, std::unique_ptr<TField> Field, const TDocRange& R);

// Methods of the opcodes (TDoc::PerformOperation).
bool OpInsertBookmark(TDoc& Doc, TOpCall& Call);
bool OpRemoveBookmark(TDoc& Doc, TOpCall& Call);
bool OpDeactivateHyperlink(TDoc& Doc, TOpCall& Call);
bool OpDeactivateHyperlinks(TDoc& Doc, TOpCall& Call);
bool OpInsertHyperlink(TDoc& Doc, TOpCall& Call);
bool OpShowHyperlinkAddresses(TDoc& Doc, TOpCall& Call);

} // namespace mv
