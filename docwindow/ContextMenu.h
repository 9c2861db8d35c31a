// The document window's context menus: which menu groups apply where the right button was
// pressed and how they join into one menu, the spelling menu of a flagged word, and the hint
// texts of hyperlinks and note references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {
class TPopupMenu;
}

namespace mv {

class TDoc;
class TField;
struct TWordCheck;

// The groups of the joined text menu, in their order in the menu.
enum TContextGroup : uint32_t {
    cgClipboard = 0x1,
    cgTextFormat = 0x2,
    cgObject = 0x4,
    cgField = 0x8,
    cgHyperlink = 0x10,
    cgToc = 0x20,
    cgNoteRef = 0x40,
    cgNote = 0x80,
    cgList = 0x100,
};
constexpr int ContextGroupCount = 9;
// The "_MENU" resource of each group, by bit.
extern const char* const ContextGroupMenus[ContextGroupCount];

// The menus of the groups in bit order, with an empty name for each separator: one between
// two groups, except before the hyperlink group after the field group and before the
// table-of-contents group after either (they describe the same field).
std::vector<std::string> JoinContextGroups(uint32_t Groups);

// The base resource of the spelling menu for a checked word.
const char* SpellingMenuResource(const TWordCheck& Check);
// The spelling menu built last (null before the first); the next one replaces it.
platform::TPopupMenu* SpellingMenu();
// Frees the spelling menu (at shutdown, before the toolkit goes).
void FreeSpellingMenu();

// How long a link or note hint stays before it is asked for again (milliseconds).
constexpr int32_t LinkHintReshowTime = 50;
// Hint texts are cut to these lengths (the note's with "..." appended).
constexpr size_t LinkHintMaxLength = 128;
constexpr size_t NoteHintMaxLength = 1024;

// The hint of a hyperlink (a HYPERLINK field or a field with the \h switch): its screen tip,
// else its address and location, or the text at the bookmark it points to; with
// CtrlClkToFollowHLink on, empty while something is selected and otherwise followed by how
// to follow the link.
WideString HyperlinkHintText(TDoc& Doc, TField* Field);
// The hint of a note reference mark: the text of its note, paragraphs joined by "\r".
WideString NoteHintText(TDoc& Doc, TField* NoteRef);

} // namespace mv
